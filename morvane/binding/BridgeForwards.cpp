// Own routines that sit between an inbound and an outbound bridge and only
// hand the host's values on, unchanged.
#include "morvane/binding/BridgeForwards.h"

#include "morvane/binding/Bridges.h"

namespace mrvn {

uint32_t CallGameItemPropertyFunction(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5, uint32_t a6,
                                      uint32_t a7, uint32_t a8, uint32_t a9) {
    return MrvnOut_D2COMMON_ApplyItemPropertyStat(a9, a1, a2, a3, a4, a5, a6, a7, a8);
}

}   // namespace mrvn

// The host's call at D2Common+0x8605B goes to its routine at D2Common+0x42CE0
// (esi and four stack values) through the inbound bridge that reaches this.
extern "C" uint32_t MRVN_STDCALL ForwardD2CommonCall8605B(uint32_t esi, uint32_t s1, uint32_t s2, uint32_t s3,
                                                          uint32_t s4) {
    return MrvnOut_D2COMMON_Off42CE0(esi, s1, s2, s3, s4);
}
// Nine D2Common calls of its routine at +0x21640 (eax and ecx).
extern "C" uint32_t MRVN_STDCALL ForwardD2CommonCall21640(uint32_t eax, uint32_t ecx) {
    return MrvnOut_D2COMMON_Off21640(eax, ecx);
}
// Fourteen D2Common calls of its routine at +0x39F70 (eax, edi and two stack values).
extern "C" uint32_t MRVN_STDCALL ForwardGameCall2B914(uint32_t eax, uint32_t edi, uint32_t s1, uint32_t s2) {
    return MrvnOut_D2COMMON_Off39F70(eax, edi, s1, s2);
}
// D2Common's call at +0x2C973 of its routine at +0x2C630 (eax and two stack values).
extern "C" uint32_t MRVN_STDCALL ForwardGameCall2C973(uint32_t eax, uint32_t s1, uint32_t s2) {
    return MrvnOut_D2COMMON_Off2C630(eax, s1, s2);
}
// D2Game's call at +0x10C88 of its routine at +0xEBB0 (ebx and esi).
extern "C" uint32_t MRVN_STDCALL ForwardGameCall10C88(uint32_t ebx, uint32_t esi) {
    return MrvnOut_D2GAME_OffEBB0(ebx, esi);
}
extern "C" uint32_t MRVN_STDCALL ForwardGameCall2D28B(uint32_t esi, uint32_t s1, uint32_t s2) {
    return MrvnOut_D2GAME_Off2D090(esi, s1, s2);
}
extern "C" uint32_t MRVN_STDCALL ForwardGameCall2D07C(uint32_t eax, uint32_t s1, uint32_t s2) {
    return MrvnOut_D2GAME_Off4B7F0(eax, s1, s2);
}
extern "C" uint32_t MRVN_STDCALL ForwardGameCall2D92C(uint32_t eax) { return MrvnOut_D2GAME_Off2CE20(eax); }
extern "C" uint32_t MRVN_STDCALL ForwardGameCall2CF18(uint32_t esi, uint32_t s1) {
    return MrvnOut_D2GAME_Off209B0(esi, s1);
}
extern "C" uint32_t MRVN_STDCALL ForwardGameCallE1E7D(uint32_t edi, uint32_t esi) {
    return MrvnOut_D2GAME_OffE0110(edi, esi);
}
extern "C" uint32_t MRVN_STDCALL RedirectToD2GameOff9B630(uint32_t eax, uint32_t ecx, uint32_t s1) {
    return MrvnOut_D2GAME_Off9B630(eax, ecx, s1);
}
extern "C" uint32_t MRVN_STDCALL RedirectToD2ClientOff84080(uint32_t edi) { return MrvnOut_D2CLIENT_Off84080(edi); }
extern "C" uint32_t MRVN_STDCALL RedirectToD2ClientOff82660(uint32_t eax, uint32_t ecx, uint32_t s1, uint32_t s2,
                                                            uint32_t s3) {
    return MrvnOut_D2CLIENT_Off82660(eax, ecx, s1, s2, s3);
}
