/*
 * Keeps at most 36 timers, one per tracked state, in a fixed array guarded by gBuffLock.
 * SetBuffTimer adds a timer at the end or renews one in place. RemoveBuffTimer closes the gap so
 * that creation order is kept. CountDownBuffTimers ticks the timers, and CopyBuffTimers hands the
 * drawing code a snapshot taken under the same lock. FindLocked is the shared lookup and assumes
 * the lock is held.
 */
#include "morvane/client/BuffTimers.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "morvane/client/SkillIconFrames.h"
#include "morvane/core/ids/StateIds.h"

namespace mrvn {

namespace {

// clang-format off
constexpr int32_t kTrackedStates[] = {kState13, kState14, kStateAddedFireDamage, 20, 26, kStateGatingItemUse, 31, 32,
                                      38, 51, 88, 94, 95, 101, 117, 120, kStateFirstOfSix, 123, 124, 125, 126,
                                      kStateLastOfSix, 144, kState145, kState151, 157, 158, 159, 186, 187,
                                      kStateAddedColdDamage, 197, 200, kStateTownCap, kStateBlocksAsGuard, 238};
// clang-format on
static_assert(std::size(kTrackedStates) == kMaxBuffTimers, "one timer per tracked state fits the list");

// A new timer shorter than this is shown without shading or countdown.
constexpr uint32_t kShortestTimed = 8;

std::mutex gBuffLock;
BuffTimer gBuffTimers[kMaxBuffTimers];
size_t gBuffTimerCount = 0;   // guarded by gBuffLock, like the records

// Keeps an unsigned duration within int32: for example 0xFFFFFFFF becomes INT32_MAX.
int32_t HeldDuration(uint32_t duration) {
    return static_cast<int32_t>(std::min<uint32_t>(duration, std::numeric_limits<int32_t>::max()));
}

// The caller must hold gBuffLock; the answer points into gBuffTimers and is valid only while that
// lock is held.
BuffTimer* FindLocked(int32_t stateId) {
    for (size_t i = 0; i < gBuffTimerCount; ++i)
        if (gBuffTimers[i].stateId == stateId) return &gBuffTimers[i];
    return nullptr;
}

}   // namespace

bool IsTrackedBuffState(int32_t stateId) noexcept {
    return std::find(std::begin(kTrackedStates), std::end(kTrackedStates), stateId) != std::end(kTrackedStates);
}

void SetBuffTimer(int32_t stateId, int32_t skillId, int32_t skillLevel, uint32_t duration, int32_t valueA,
                  int32_t valueB, int32_t timerType) noexcept {
    // Untracked states are dropped before the lock is taken.
    if (!IsTrackedBuffState(stateId)) return;
    const int32_t frames = HeldDuration(duration);
    std::lock_guard guard(gBuffLock);
    if (BuffTimer* t = FindLocked(stateId)) {
        // A renewed value keeps its larger total, so the shading shows how far it fell.
        t->type = timerType;
        // For type 4, the total only grows. For example total 50 and remaining 30 renewed with 40
        // keep a total of 50 and a remaining of 40; every other type resets the total.
        if (timerType != kBuffTimerTypeValue || frames > t->remaining) t->total = frames;
        t->remaining = frames;
        // A renewal keeps the icon frame chosen at creation, and it sets the type without the
        // short-duration rule.
        t->skillLevel = skillLevel, t->valueA = valueA, t->skillId = skillId, t->valueB = valueB;
        return;
    }
    if (gBuffTimerCount == kMaxBuffTimers) return;   // cannot happen: one timer per tracked state
    // The check against 8 uses the raw duration, before it is held. Any timer shorter than 8 is
    // stored as type 0, so it is never shaded or counted down.
    gBuffTimers[gBuffTimerCount++] = {stateId,
                                      skillId,
                                      skillLevel,
                                      frames,
                                      frames,
                                      valueA,
                                      valueB,
                                      GetSkillIconFrame(skillId),
                                      duration >= kShortestTimed ? timerType : 0};
}

void RemoveBuffTimer(int32_t stateId) noexcept {
    std::lock_guard guard(gBuffLock);
    BuffTimer* t = FindLocked(stateId);
    if (t == nullptr) return;
    // Moving later entries down keeps the list in creation order with no gaps.
    std::copy(t + 1, gBuffTimers + gBuffTimerCount, t);
    --gBuffTimerCount;
}

void ClearBuffTimers() noexcept {
    std::lock_guard guard(gBuffLock);
    gBuffTimerCount = 0;
}

void CountDownBuffTimers() noexcept {
    std::lock_guard guard(gBuffLock);
    for (size_t i = 0; i < gBuffTimerCount; ++i) {
        BuffTimer& t = gBuffTimers[i];
        // The countdown stops at 1, so a timed entry never reaches 0 on its own; types 0 and 4
        // never change.
        if (t.remaining > 1 && t.type >= 1 && t.type <= 3) --t.remaining;
    }
}

int32_t BuffTimerCount() noexcept {
    std::lock_guard guard(gBuffLock);
    return static_cast<int32_t>(gBuffTimerCount);
}

size_t CopyBuffTimers(BuffTimer (&out)[kMaxBuffTimers]) noexcept {
    std::lock_guard guard(gBuffLock);
    // The count is read under the same lock as the copy, so the two always agree.
    std::copy(gBuffTimers, gBuffTimers + gBuffTimerCount, out);
    return gBuffTimerCount;
}

}   // namespace mrvn
