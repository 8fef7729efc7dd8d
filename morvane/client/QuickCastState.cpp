/*
 * Defines the quick-cast state shared by the press loop and the frame hook, the mouse-reset skill
 * test, and the routine that puts the host's click state at rest, clearing two further cells only
 * for a player unit in a town level.
 */
#include <cstring>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/Unit.h"
#include "morvane/client/QuickCast.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

std::atomic<int32_t> gQuickCastKey{-1};
std::atomic<int32_t> gQuickCastSkill{-1};
std::atomic<int32_t> gQuickCastThreads{0};
std::atomic<int32_t> gQuickCastStartPending{0};
std::atomic<int32_t> gQuickCastReleasePending{0};
std::atomic<int32_t> gQuickCastMouseState{0};
std::atomic<int32_t> gFrameCounter{0};
int32_t gLastQuickCastFrame = 0;
std::mutex gQuickCastMutex;

namespace {

constexpr int32_t kDragRest = 16;
constexpr int32_t kPlayerType = 0;

}   // namespace

// A linear search of the six entries of gMouseResetSkills; any other id, negative ones included,
// gives false.
bool IsMouseResetSkill(int32_t skill) noexcept {
    for (int32_t reset : gMouseResetSkills)
        if (reset == skill) return true;
    return false;
}

void MRVN_STDCALL ResetQuickCastState() {
    MRVN_HOST_VARIABLE(D2CLIENT_OffF46C4) = kDragRest;
    MRVN_HOST_VARIABLE(D2CLIENT_OffF46C8) = kDragRest;
    MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState) = 0;
    MRVN_HOST_VARIABLE(D2CLIENT_Off11C2F8) = 0;
    // Cleared everywhere: a quick-cast start sets +0x11C3FC outside town too.
    MRVN_HOST_VARIABLE(D2CLIENT_Off11C3F8) = 0;
    MRVN_HOST_VARIABLE(D2CLIENT_Off11C3FC) = 0;
    Unit* player = MRVN_HOST_VARIABLE(D2CLIENT_PlayerUnit);
    // With no player unit, a non-player unit or a level outside town, the function stops here and
    // the cells from +0x11C3DC keep their values.
    if (player == nullptr || player->type != kPlayerType || !IsTownLevel(UnitLevelId(player))) return;
    // Two overlapping whole stores, as the host makes them: six bytes cleared.
    const int32_t zero = 0;
    std::memcpy(&MRVN_HOST_VARIABLE(D2CLIENT_Off11C3DC), &zero, sizeof zero);
    SetCastInProgress(0);
}

}   // namespace mrvn
