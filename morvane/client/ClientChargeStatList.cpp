// The end of the stat list that the client's charge and leap starts attach:
// the host's closing routine of a few skills, then, for a travel skill, the
// landing step of the travel entry from where the unit stands.
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/client/ClientMovementSkills.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/ClientSkillFunctions.h"
#include "morvane/skills/MissileSkillParts.h"

namespace mrvn {
namespace {

constexpr uint32_t kSkipHostClosing = 0x2;
constexpr int16_t kTravelDoFunction = 114;
constexpr uint32_t kTravelLanding = 0x101;
// Own source tag and line for the host's skill-id read; only the text's
// address goes to the host (not confirmed against the host).
constexpr char kSkillsSource[] = "ClientChargeStatList";
constexpr int32_t kSkillsSourceLine = 0;

void HostClosing(Unit* unit, int32_t id) {
    switch (id) {
        case 107:
        case 415: MrvnOut_D2CLIENT_Off2B4C0(unit, static_cast<uint32_t>(id)); break;
        case 132:
        case 143:
        case 412:
        case 440: MrvnOut_D2CLIENT_OffC7290(unit); break;
        case 151:
        case 425: MrvnOut_D2CLIENT_OffC6450(unit, static_cast<uint32_t>(id)); break;
        default: break;
    }
}

}   // namespace

void MRVN_THISCALL ClientChargeStatListCallback(Unit* unit, uint32_t) {
    if (unit == nullptr) return;
    UnitSkill* active = D2COMMON_GetUnitActiveSkill(unit);
    if (active == nullptr || D2COMMON_GetUnitState(unit, kStateMoving) != 0) return;
    const int32_t id = D2COMMON_GetSkillId(active, kSkillsSource, kSkillsSourceLine);
    const SkillRecord* record = GetSkillRecord(id);
    if ((D2COMMON_GetSkillFlags(active) & kSkipHostClosing) == 0) HostClosing(unit, id);
    if (record == nullptr || record->clientDoFunction != kTravelDoFunction) return;
    D2COMMON_SetSkillFlags(active, kTravelLanding);
    int32_t x = 0, y = 0;
    CasterPoint(unit, &x, &y);
    D2COMMON_SetSkillTargetX(active, x);
    D2COMMON_SetSkillTargetY(active, y);
    DoClientTravelSkill(unit, id, 0);
}

}   // namespace mrvn
