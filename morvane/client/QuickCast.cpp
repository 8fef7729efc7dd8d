#include "morvane/client/QuickCast.h"

#include <new>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/records/DataTables.h"
#include "morvane/binding/records/PlayerData.h"
#include "morvane/binding/records/Unit.h"
#include "morvane/client/KeyBindings.h"
#include "morvane/client/QuickCastSlots.h"
#include "morvane/core/Settings.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/shared/GameHelpers.h"
#include "platform/Platform.h"

namespace mrvn {

namespace {

constexpr uint32_t kNoQuickCastFlag = 0x20;   // of the skill record's flag byte at +4
constexpr int32_t kFramesBetweenStarts = 2;
constexpr uint32_t kPollMilliseconds = 40;
constexpr int32_t kFirstKeyboardKey = 1, kLastKeyboardKey = 255;
// Player modes in which the host's click walks the player towards its target.
constexpr int32_t kWalkModes[] = {2, 3, 6};
constexpr int32_t kItemUnit = 4, kObjectUnit = 2;
constexpr int32_t kDragStarted = 8;
constexpr int32_t kCastInProgress = 0x10000;
constexpr int32_t kMouseActionKind = 3;
constexpr int32_t kMouseActionFlags = 8;
constexpr int kRightButtonKey = 2;

// The loop's start values, handed to its thread, which frees them.
struct LoopStart {
    Unit* player;
    int32_t skill;
};

int32_t* SlotSkills() { return &MRVN_HOST_VARIABLE(D2CLIENT_Off119D30); }
int32_t* SlotOwners() { return &MRVN_HOST_VARIABLE(D2CLIENT_Off119DD0); }
int32_t* SlotLeftFlags() { return &MRVN_HOST_VARIABLE(D2CLIENT_Off119E20); }

// The weapon set, any value but 0 and 1 stored back as 0.
int32_t WeaponSet(PlayerData* data) {
    if (data->weaponSet != 0 && data->weaponSet != 1) data->weaponSet = 0;
    return data->weaponSet;
}

void Remember(PlayerData* data, int32_t skill, int32_t owner) {
    const int32_t set = WeaponSet(data);
    data->rightSkillPerSet[set] = static_cast<int16_t>(skill);
    data->rightSkillOwnerPerSet[set] = owner;
}

int32_t SkillIdOf(UnitSkill* skill) { return skill != nullptr && skill->record != nullptr ? skill->record->id : -1; }

bool WalksToTarget(const Unit* player) {
    for (int32_t mode : kWalkModes)
        if (player->mode == mode) return true;
    return false;
}

bool KeyHeld(int virtualKey) { return plat::GetAsyncKeyState(virtualKey) < 0; }

void RunLoop(void* argument) {
    LoopStart* start = static_cast<LoopStart*>(argument);
    const LoopStart values = *start;
    delete start;
    try {
        QuickCastLoop(values.player, values.skill);
    } catch (...) {   // own thread's entry, not the host's: nothing may escape into the system's thread start
    }
}

// True when the loop's thread runs; the values are freed otherwise.
bool StartLoop(Unit* player, int32_t skill) {
    auto* start = new (std::nothrow) LoopStart{player, skill};
    if (start == nullptr) return false;
    if (plat::StartDetachedThread(&RunLoop, start)) return true;
    delete start;
    return false;
}

}   // namespace

int32_t GetSkillHotkeyVirtualKey(int32_t slot) noexcept {
    const auto key = static_cast<int32_t>(GetBoundKey(SkillHotkeyCommand(slot), kPrimarySlot));
    // The binding's mouse codes: middle button and the two extra buttons.
    if (key >= 256 && key <= 258) return key - 252;
    return key;
}

void HandleSkillHotkey(int32_t slot) {
    Unit* player = MRVN_HOST_VARIABLE(D2CLIENT_PlayerUnit);
    if (player == nullptr) return;
    const bool quickCast = gSettings.mod.quick_cast.value != 0;
    PlayerData* data = PlayerDataOf(player);
    if (data != nullptr && data->rightSkillPerSet[WeaponSet(data)] == 0) {
        UnitSkill* right = D2COMMON_GetRightSkill(player);
        if (right != nullptr && right->record != nullptr) Remember(data, right->record->id, right->ownerId);
    }
    const int32_t key = GetSkillHotkeyVirtualKey(slot);
    gQuickCastKey = key;

    // The slot comes from the host's own call sites; it still indexes arrays.
    if (slot < 0 || slot >= kSkillHotkeySlots) return;
    const int32_t skillId = SlotSkills()[slot];
    if (skillId == -1) return;
    UnitSkill* skill = FindUnitSkillById(player, skillId);
    if (skill == nullptr) return;
    const int32_t owner = D2COMMON_Ord10304(skill);
    if (owner != SlotOwners()[slot]) SlotOwners()[slot] = owner;
    if (MrvnOut_D2CLIENT_Off3D110(static_cast<uint32_t>(slot)) == 0) return;

    const bool left = SlotLeftFlags()[slot] != 0;
    const SkillRecord* record = GetSkillRecord(skillId);
    if (quickCast && !left && key >= kFirstKeyboardKey && key <= kLastKeyboardKey &&
        (record == nullptr || (record->flags & kNoQuickCastFlag) == 0)) {
        if (gLastQuickCastFrame + kFramesBetweenStarts > gFrameCounter) return;
        gLastQuickCastFrame = gFrameCounter;
        // The loop only writes the shared atomics and the frame hook runs on
        // this thread, so the selection may follow the start. A loop that
        // cannot start leaves the press an ordinary selection.
        if (StartLoop(player, skillId)) {
            D2COMMON_SetRightSkill(player, skillId, owner);
            SendSelectSkill(skillId, false, owner);
            return;
        }
    }

    MRVN_HOST_VARIABLE(D2CLIENT_Off119D70) = slot;
    SendSelectSkill(skillId, left, owner);
    if (left) {
        D2COMMON_SetLeftSkill(player, skillId, owner);
        return;
    }
    D2COMMON_SetRightSkill(player, skillId, owner);
    if (data != nullptr) Remember(data, skillId, owner);
}

void QuickCastLoop(Unit* player, int32_t skill) {
    const int32_t myKey = gQuickCastKey;
    ++gQuickCastThreads;
    gQuickCastReleasePending = 0;
    std::lock_guard lock(gQuickCastMutex);
    for (;;) {
        const int32_t key = gQuickCastKey;
        if (key < 0 || key != myKey) break;
        // The player is read again each pass: a player that left the game is
        // never read after it.
        if (MRVN_HOST_VARIABLE(D2CLIENT_PlayerUnit) != player) break;
        Unit* hovered = D2CLIENT_Off51A80();
        const bool keepGoing = WalksToTarget(player) && MRVN_HOST_VARIABLE(D2CLIENT_Off11C2F8) == 1 &&
                               hovered != nullptr && (hovered->type == kUnitPlayer || hovered->type == kUnitMonster);
        if (!KeyHeld(myKey) && !keepGoing) break;
        if (CastInProgress() == 0) {
            int32_t value = MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState);
            ResetQuickCastState();
            if (skill != kMouseKeepingSkill && hovered != nullptr &&
                (hovered->type == kObjectUnit || hovered->type == kItemUnit))
                value = 0;
            gQuickCastMouseState = value;
            gQuickCastSkill = skill;
            gQuickCastStartPending = 1;
        }
        plat::SleepMilliseconds(kPollMilliseconds);
    }
    if (--gQuickCastThreads == 0) {
        gQuickCastKey = -1;
        gQuickCastReleasePending = 1;
    }
}

bool IsPlayerBusy(Unit* player) noexcept {
    return player != nullptr && ((player->mode >= 7 && player->mode <= 16) || player->mode == 18);
}

void FinishQuickCast(Unit* player) {
    if (gQuickCastReleasePending != 1) return;
    // A start that can still run goes first: the release follows the cast.
    if (gQuickCastStartPending == 1 && player != nullptr && PlayerDataOf(player) != nullptr &&
        SkillIdOf(D2COMMON_GetRightSkill(player)) == gQuickCastSkill)
        return;
    if (IsPlayerBusy(player)) return;
    gQuickCastReleasePending = 0;
    // The hold has ended: a start that could not run is dropped, never made later.
    gQuickCastStartPending = 0;
    if (!KeyHeld(kRightButtonKey)) {
        ResetQuickCastState();
        SetCastInProgress(0);
    }
    PlayerData* data = player != nullptr ? PlayerDataOf(player) : nullptr;
    if (data == nullptr) return;
    const int32_t set = WeaponSet(data);
    // 0 is no remembered skill: nothing to put back.
    const int32_t skill = static_cast<uint16_t>(data->rightSkillPerSet[set]);
    if (skill == 0) return;
    const int32_t owner = data->rightSkillOwnerPerSet[set];
    D2COMMON_SetRightSkill(player, skill, owner);
    SendSelectSkill(skill, false, owner);
}

void StartPendingQuickCast(Unit* player) {
    if (gQuickCastStartPending != 1 || player == nullptr || PlayerDataOf(player) == nullptr) return;
    if (SkillIdOf(D2COMMON_GetRightSkill(player)) != gQuickCastSkill) return;
    // A release that arrived while this start waited stays pending: it is
    // carried out once the cast has started.
    gQuickCastStartPending = 0;
    int32_t& state = MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState);
    state = gQuickCastMouseState;
    MRVN_HOST_VARIABLE(D2CLIENT_OffF46C8) = kDragStarted;
    SetCastInProgress(kCastInProgress);
    MRVN_HOST_VARIABLE(D2CLIENT_Off11C3FC) = 1;
    MRVN_HOST_VARIABLE(D2CLIENT_Off11C2F8) = 1;
    D2CLIENT_StartMouseAction(&state, kMouseActionKind, MRVN_HOST_VARIABLE(D2CLIENT_MouseX),
                              MRVN_HOST_VARIABLE(D2CLIENT_MouseY), kMouseActionFlags);
}

}   // namespace mrvn

void MRVN_STDCALL HandleSkillHotkey(int32_t slot) { mrvn::HandleSkillHotkey(slot); }
