// Quick cast: a right-hand skill hotkey held down selects its skill and casts
// it at the mouse again and again, and the right-hand skill chosen before
// comes back when the key is let go. A press starts a short-lived loop on its
// own thread that only decides when a cast should start and when the hold
// ended; the frame hook on the window thread does every change of host state
// the loop asks for. Only the atomics below cross between the two.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/Forward.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// Virtual key of the hotkey that drives quick cast; -1 none. A press stores
// its key here, which also tells a running loop that another key took over.
extern std::atomic<int32_t> gQuickCastKey;
extern std::atomic<int32_t> gQuickCastSkill;            // the skill the loop asked to cast; -1 none
extern std::atomic<int32_t> gQuickCastThreads;          // loops started and not yet finished
extern std::atomic<int32_t> gQuickCastStartPending;     // 1: the frame hook must start a cast
extern std::atomic<int32_t> gQuickCastReleasePending;   // 1: the last loop ended, restore the skill
extern std::atomic<int32_t> gQuickCastMouseState;       // the mouse action value the cast starts with
extern std::atomic<int32_t> gFrameCounter;              // frames drawn since a player unit exists
extern int32_t gLastQuickCastFrame;                     // gFrameCounter at the last start (window thread)
// Held by a loop for its whole life: at most one loop polls at a time.
extern std::mutex gQuickCastMutex;

// Skills whose message from the server clears the host's mouse action state
// in the levels with a town area.
inline constexpr int32_t gMouseResetSkills[] = {107, 121, 132, 143, 151, 273};
bool IsMouseResetSkill(int32_t skill) noexcept;

// The host's cast-in-progress cell (D2Client+0x11C3DE, not aligned): read
// and written whole, non-zero while a cast is in progress.
inline int32_t CastInProgress() noexcept {
    int32_t value;
    std::memcpy(&value, &MRVN_HOST_VARIABLE(D2CLIENT_Off11C3DE), sizeof value);
    return value;
}
inline void SetCastInProgress(int32_t value) noexcept {
    std::memcpy(&MRVN_HOST_VARIABLE(D2CLIENT_Off11C3DE), &value, sizeof value);
}

// Puts the host's click state at rest: the drag states to 16, the mouse
// action and the click flag to 0, and in a town level the six bytes from
// D2Client+0x11C3DC and the two flags after them to 0. Called from the window
// thread and from the loop's.
// ResetQuickCastState: declared from its row in Bridges.table (HostEdges.h).

// The virtual key of the slot's command in the primary binding slot, the
// mouse codes 256-258 turned into the virtual keys 4-6; 0xFFFF when unbound.
int32_t GetSkillHotkeyVirtualKey(int32_t slot) noexcept;

// The host's 9-byte select-skill message: 0x3C, the skill id with bit 31 set
// for the left hand, the owner id.
void SendSelectSkill(int32_t skill, bool left, int32_t owner);

// A skill hotkey pressed (window thread): selects the slot's skill, or for a
// right-hand hotkey with quick cast on, selects it and starts a loop.
void HandleSkillHotkey(int32_t slot);

// The loop of one press, on its own thread: while the press's key is the
// driving key and held (or the player walks to a unit under the mouse), it asks
// the frame hook for a cast whenever none is in progress, every 40 ms. It ends
// when the local player is no longer `player`; it never reads a player that
// is not the current one.
void QuickCastLoop(Unit* player, int32_t skill);

// The frame's quick-cast steps (window thread).
bool IsPlayerBusy(Unit* player) noexcept;   // attacking or casting: mode 7-16 or 18
void FinishQuickCast(Unit* player);
void StartPendingQuickCast(Unit* player);
// The DPS line of the player data's meter, while its display switch is set.
void DrawDpsLine(Unit* player);

// The host's select-skill message on its way out: a right-hand selection is
// remembered for the current weapon set. Only messages of 9 bytes or more are
// read.
void RecordSelectedSkill(uint32_t size, const uint8_t* message);
// After the host's routine for a skill message: in a level with a town area, a
// skill of gMouseResetSkills clears the mouse action state and click flag.
void ResetQuickCastOnSkillMessage(SkillMessageRecord* record);

}   // namespace mrvn

// Entered from host code through their edges, which catch what they throw. Takes the place of the host's call
// at three D2Client sites, in the no-value form of the call it replaces
// (stdcall: not confirmed against the host).
// ResetQuickCastState: declared from its row in Bridges.table (HostEdges.h).

extern "C" {
// The sixteen skill-hotkey calls of the host (the slot in esi).
// HandleSkillHotkey: declared from its bridge row in morvane/binding/Bridges.h.
// The host's send of its select-skill message (size in ebx, message on the
// stack); the message is sent on unchanged and the send's result given back.
// RecordSelectedSkill: declared from its bridge row in morvane/binding/Bridges.h.
// The host's call of its skill-message routine (the record in eax); that
// routine runs first and its result is given back.
// ResetQuickCastOnSkillMessage: declared from its bridge row in morvane/binding/Bridges.h.
// The host's call once per drawn frame (stdcall without values: not confirmed
// against the host); the replaced routine runs last and its result is given back.
// GameFrameHook: declared from its row in Bridges.table (HostEdges.h).
}
