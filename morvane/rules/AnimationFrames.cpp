// Animation frames as timed events, the per-step advance, and the command-type
// rule by mode.
#include "morvane/rules/AnimationFrames.h"

#include <algorithm>
#include <limits>

#include <spdlog/spdlog.h>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/AsmRoutine.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

constexpr int64_t kLastDataFrame = kAnimationFrames - 1;
constexpr int32_t kFirstActionCode = 1;
constexpr int32_t kLastActionCode = 4;
constexpr int32_t kUncountedActionCode = 3;   // always carries 0 and leaves the counter
constexpr uint32_t kSequenceEventFlag = 0x4000;

constexpr uint32_t kChargingSkillFlag = 0x100;
constexpr int32_t kChargingFramePosition = 2048;

bool IsActionCode(int32_t code) { return code >= kFirstActionCode && code <= kLastActionCode; }

// The rate and length pair: the sequence's with a sequence record, else the
// animation's. Rates are unsigned, so a layout always moves forward.
struct RateAndLength {
    uint32_t rate;
    int64_t length;
};
RateAndLength RateAndLengthOf(const Unit* unit) {
    if (unit->sequence != nullptr)
        return {static_cast<uint32_t>(unit->sequenceRate), static_cast<int64_t>(unit->sequenceLength)};
    return {static_cast<uint16_t>(unit->animationRate), static_cast<int64_t>(unit->animationLength)};
}

// The action code of a frame: the host's answer for a sequence frame, else
// the animation-data byte; 0 for a frame that is not read (negative, or past
// the animation data).
int32_t ActionCodeOf(Unit* unit, int64_t frame) {
    if (frame < 0) return 0;
    if (unit->sequence != nullptr) {
        if (frame > std::numeric_limits<int32_t>::max() / 256) return 0;
        int32_t code = 0;
        D2COMMON_Ord10153(unit->sequence, static_cast<int32_t>(frame * 256), &code);
        return code;
    }
    if (frame > kLastDataFrame || unit->animationData == nullptr) return 0;
    return unit->animationData->frameActionCodes[static_cast<size_t>(frame)];
}

// How a routine lays its events out over the common steps.
struct Layout {
    int32_t start;          // s: the step positions start from s × 256
    int64_t firstScanned;   // i
    bool eventFrameBeforeScan;
    bool countActionCodes;   // codes 1, 2 and 4 carry a running count as value 2
    bool stopAt144;          // no frame from 144 on is scanned, from either source
};

void AddEndEvent(GameInstance* game, Unit* unit, uint32_t frame) {
    D2GAME_AddTimedEvent(game, unit, kTimedEventAnimationEnd, frame, nullptr, 0, 0);
}

// Steps of rate r from s × 256 + r while below the length; each step's event
// frame d moves by one and its scan covers the frames not scanned yet up to
// the step's position. The end event follows the last step.
void LayOutAnimation(GameInstance* game, Unit* unit, const Layout& layout) {
    const uint32_t now = game->frame;
    const RateAndLength pair = RateAndLengthOf(unit);
    if (pair.rate == 0) {
        AddEndEvent(game, unit, now + 1);
        return;
    }
    const int64_t rate = pair.rate;
    const int64_t lastReadable =
        layout.stopAt144 || unit->sequence == nullptr ? kLastDataFrame : std::numeric_limits<int64_t>::max();
    int64_t position = static_cast<int64_t>(layout.start) * 256 + rate;
    int64_t next = layout.firstScanned;
    uint32_t eventFrame = now;
    int32_t counted = 0;
    while (position < pair.length) {
        const int64_t reach = std::min(position >> 8, lastReadable);
        if (next < 0) next = std::min<int64_t>(0, reach + 1);   // negative frames carry nothing
        if (next > reach) {
            // Steps that scan nothing only move d: take them at once, up to
            // the step that reaches the next frame, or to the end.
            int64_t empty = (pair.length - position + rate - 1) / rate;
            if (next <= lastReadable) empty = std::min(empty, (next * 256 - position + rate - 1) / rate);
            if (empty < 1) {
                // A step count that moves nothing would hold the server thread for ever.
                if (auto* logger = spdlog::default_logger_raw())
                    logger->error("Animation layout made no progress at position {} of {}: its events end here",
                                  position, pair.length);
                break;
            }
            eventFrame += static_cast<uint32_t>(empty);
            position += empty * rate;
            continue;
        }
        if (layout.eventFrameBeforeScan) ++eventFrame;
        for (; next <= reach; ++next) {
            const int32_t code = ActionCodeOf(unit, next);
            if (!IsActionCode(code)) continue;
            int32_t value2 = 0;
            if (layout.countActionCodes && code != kUncountedActionCode) value2 = counted++;
            D2GAME_AddTimedEvent(game, unit, kTimedEventActionFrame, eventFrame, nullptr, code, value2);
        }
        if (!layout.eventFrameBeforeScan) ++eventFrame;
        position += rate;
    }
    AddEndEvent(game, unit, eventFrame == now ? now + 2 : eventFrame + 1);
}

// Pending events of the given kinds, in one pass; the next node is taken
// before the host unlinks and frees a node.
void RemoveEventsOfKinds(GameInstance* game, Unit* unit, int16_t kindA, int16_t kindB) {
    for (TimedEvent* event = unit->timedEvents; event != nullptr;) {
        TimedEvent* next = event->next;
        if (event->kind == kindA || event->kind == kindB) MrvnOut_D2GAME_RemoveTimedEvent(event, game);
        event = next;
    }
}
void RemoveActionAndEndEvents(GameInstance* game, Unit* unit) {
    RemoveEventsOfKinds(game, unit, kTimedEventActionFrame, kTimedEventAnimationEnd);
}

void NoteFrames(Unit* unit, int64_t from, int64_t to) {
    for (int64_t frame = std::max<int64_t>(from, 0), last = std::min(to, kLastDataFrame); frame <= last; ++frame)
        NoteFrameEventCode(unit, frame);
}

uint32_t AdvanceSequence(Unit* unit) {
    const int32_t old = unit->sequencePosition;
    const int64_t length = unit->sequenceLength;
    unit->flags &= ~kSequenceEventFlag;
    int64_t position = static_cast<int64_t>(old) + unit->sequenceRate;
    if (position >= length) position -= length;
    unit->sequencePosition = static_cast<int32_t>(static_cast<uint32_t>(position));
    unit->animationLength =
        static_cast<int32_t>(static_cast<uint32_t>(unit->animationLength) - static_cast<uint32_t>(unit->sequenceRate));
    const uint32_t answer = MrvnOut_D2COMMON_Off2F100(unit, static_cast<uint32_t>(old));
    if (answer != 0) unit->flags |= kSequenceEventFlag;
    return answer;
}

void AdvanceAnimation(Unit* unit) {
    uint32_t clock = GetUnitAnimationClock(unit);
    const uint32_t rate = static_cast<uint16_t>(unit->animationRate);
    int64_t next = (clock >> 8) + (rate >= 256 ? 1 : 0);
    clock += rate;
    SetUnitAnimationClock(unit, clock);
    for (bool firstPass = true;; firstPass = false) {
        const uint32_t length = static_cast<uint32_t>(unit->animationLength);
        if (clock < length) break;
        NoteFrames(unit, next, static_cast<int64_t>(length >> 8) - 1);
        const uint32_t loopStart = static_cast<uint32_t>(D2COMMON_Ord10031(unit)) * 256u;
        next = 0;
        if (length <= loopStart) {
            // A loop that would never end: wrap once onto the first frame.
            clock = loopStart;
            SetUnitAnimationClock(unit, clock);
            break;
        }
        clock = clock - length + loopStart;
        if (!firstPass && clock >= length) {
            // Every further pass notes frames 0 to the end again, which leaves
            // the same code: take the remaining passes at once.
            const uint32_t span = length - loopStart;
            clock -= ((clock - length) / span + 1) * span;
        }
        SetUnitAnimationClock(unit, clock);
    }
    NoteFrames(unit, next, static_cast<int64_t>(clock >> 8));
}

// The active skill's flags when the unit is a class-991 monster charging with
// skill 143 (flag 0x100), else nothing.
bool IsChargingChargerClass(Unit* unit, uint32_t* flags) {
    if (unit == nullptr || unit->type != kUnitMonster || unit->classId != kMonsterClassCharger) return false;
    UnitSkill* skill = D2COMMON_GetUnitActiveSkill(unit);
    if (skill == nullptr || skill->record == nullptr || skill->record->id != kChargeSkill) return false;
    *flags = D2COMMON_GetSkillFlags(skill);
    return (*flags & kChargingSkillFlag) != 0;
}

// The frame of the unit's pending end event, as the host finds it.
uint32_t PendingEndFrame(Unit* unit) { return MrvnOut_D2GAME_Off8E490(unit, kTimedEventAnimationEnd); }
bool EndIsWithin(Unit* unit, GameInstance* game, uint32_t frames) {
    return static_cast<uint64_t>(game->frame) + frames >= PendingEndFrame(unit);
}
bool HostModeRule77E00(Unit* unit, GameInstance* game) { return MrvnOut_D2GAME_Off77E00(unit, game) != 0; }

}   // namespace

uint32_t GetUnitAnimationClock(Unit* unit) {
    if (const PlayerData* data = PlayerDataOf(unit); data != nullptr && data->animationClock != 0)
        return static_cast<uint32_t>(data->animationClock);
    return static_cast<uint32_t>(unit->animationClock);
}

void SetUnitAnimationClock(Unit* unit, uint32_t value) {
    if (PlayerData* data = PlayerDataOf(unit))
        data->animationClock = static_cast<int32_t>(value);
    else
        unit->animationClock = static_cast<int32_t>(value);
}

void UpdateUnitAnimationFrames(Unit* unit, GameInstance* game) {
    if (unit == nullptr || game == nullptr) return;
    const int32_t first = D2COMMON_Ord10031(unit);
    LayOutAnimation(game, unit, {first, first, true, true, true});
    if (RateAndLengthOf(unit).rate != 0) SetUnitAnimationClock(unit, game->frame * 256u);
}

void SetUnitAnimationStart(GameInstance* game, Unit* unit, int32_t n) {
    if (unit == nullptr || game == nullptr) return;
    RemoveActionAndEndEvents(game, unit);
    SetUnitAnimationClock(unit, (game->frame - static_cast<uint32_t>(n)) * 256u);
    LayOutAnimation(game, unit, {n, static_cast<int64_t>(n) - 1, false, false, false});
}

void ScanAnimationEvents(GameInstance* game, Unit* unit) {
    if (unit == nullptr || game == nullptr) return;
    RemoveActionAndEndEvents(game, unit);
    const uint32_t elapsedFrom = GetUnitAnimationClock(unit) / 256;
    const int32_t m = static_cast<int32_t>(game->frame - elapsedFrom - 1);
    SetUnitAnimationClock(unit, (elapsedFrom + 1) * 256u);
    LayOutAnimation(game, unit, {m, static_cast<int64_t>(m) - 1, true, false, false});
}

void ShortenUnitAnimation(Unit* unit, GameInstance* game, int32_t percent) {
    if (unit == nullptr || game == nullptr) return;
    RemoveActionAndEndEvents(game, unit);
    const uint32_t kept = static_cast<uint32_t>(100 - std::clamp(percent, 0, 100));
    const uint32_t startFrame = GetUnitAnimationClock(unit) / 256;
    const uint32_t elapsed = game->frame >= startFrame ? game->frame - startFrame : 0;
    const uint32_t k = static_cast<uint32_t>(static_cast<uint64_t>(elapsed) * kept / 100);
    SetUnitAnimationClock(unit, (game->frame - k) * 256u);
    LayOutAnimation(game, unit, {static_cast<int32_t>(k), static_cast<int64_t>(k) - 1, true, false, false});
}

uint32_t MRVN_STDCALL AdvanceUnitAnimationFrame(Unit* unit) {
    if (unit == nullptr) return 0;
    unit->frameActionCode = 0;
    if (unit->sequence != nullptr) return AdvanceSequence(unit);
    AdvanceAnimation(unit);
    return 0;
}

void NoteFrameEventCode(Unit* unit, int64_t frame) {
    if (unit == nullptr || unit->animationData == nullptr || frame < 0 || frame > kLastDataFrame) return;
    const uint8_t code = unit->animationData->frameActionCodes[static_cast<size_t>(frame)];
    if (IsActionCode(code)) unit->frameActionCode = code;
}

void RemovePendingAnimationEvents(GameInstance* game, Unit* unit) {
    if (game == nullptr || unit == nullptr) return;
    RemoveEventsOfKinds(game, unit, kTimedEventActionFrame, kTimedEventActionFrame);
    RemoveEventsOfKinds(game, unit, kTimedEventAnimationEnd, kTimedEventAnimationEnd);
}

uint32_t TargetTypeRuleHook(Unit* unit, GameInstance* game, uint32_t commandType) {
    if (unit == nullptr || game == nullptr) return 0;
    if (unit->type != kUnitPlayer) return MrvnOut_D2GAME_Off78340(unit, game, commandType);
    const uint32_t t = commandType;
    if (unit->inventory != nullptr && D2COMMON_Ord11017(unit->inventory) != nullptr) return t == 0 || t == 17;
    if (t == 0 || t == 1 || t == 5 || t == 17) return 1;
    // Modes are compared unsigned: a negative mode counts as above 18 (not
    // confirmed against the host).
    switch (static_cast<uint32_t>(unit->mode)) {
        case 0:
        case 17: return 0;
        case 4:
        case 9: return EndIsWithin(unit, game, 2);
        case 7:
        case 8:
        case 10:
        case 11: return HostModeRule77E00(unit, game) || t == 4 || t == 9;
        case 12: return MrvnOut_D2GAME_Off77E00(unit, game);
        case 13: return unit->classId != 0;
        case 15: return unit->classId != 5;
        case 18: {
            UnitSkill* skill = D2COMMON_GetUnitActiveSkill(unit);
            const SkillRecord* record =
                skill != nullptr && skill->record != nullptr ? GetSkillRecord(skill->record->id) : nullptr;
            if (record != nullptr && record->field16 != 0) return 1;
            return EndIsWithin(unit, game, 8);
        }
        default: return 1;   // 1, 2, 3, 5, 6, 14, 16 and above 18
    }
}

int32_t MRVN_STDCALL ChargerSkillModeHook(Unit* unit) {
    uint32_t flags = 0;
    if (IsChargingChargerClass(unit, &flags)) return 0;
    return D2COMMON_Ord10426(unit);
}

uint32_t MRVN_STDCALL ChargerFrameHook(Unit* unit) {
    uint32_t flags = 0;
    if (IsChargingChargerClass(unit, &flags) && unit->sequencePosition == kChargingFramePosition) return flags;
    return AdvanceUnitAnimationFrame(unit);
}

}   // namespace mrvn

extern "C" void MRVN_STDCALL UpdateUnitAnimationFrames(mrvn::Unit* unit, mrvn::GameInstance* game) {
    mrvn::UpdateUnitAnimationFrames(unit, game);
}

extern "C" void MRVN_STDCALL ShortenUnitAnimation(mrvn::Unit* unit, mrvn::GameInstance* game, int32_t percent) {
    mrvn::ShortenUnitAnimation(unit, game, percent);
}

extern "C" void MRVN_STDCALL RemovePendingAnimationEvents(mrvn::GameInstance* game, mrvn::Unit* unit) {
    mrvn::RemovePendingAnimationEvents(game, unit);
}

extern "C" uint32_t MRVN_STDCALL TargetTypeRuleHook(mrvn::Unit* unit, mrvn::GameInstance* game, uint32_t commandType) {
    return mrvn::TargetTypeRuleHook(unit, game, commandType);
}

// s1 is at esp+4 behind the return address; s2 and s3 are zeroed with moves,
// which leave the flags, and the jump reaches the host routine's thunk with
// the caller's return address on top. Top-level asm (morvane/core/AsmRoutine.h).
asm(MRVN_ASM_ROUTINE_BEGIN("ForwardOff782F0Hook")
    "    movl $0, 8(%esp)\n"
    "    movl $0, 12(%esp)\n"
    "    jmp D2GAME_Off782F0\n" MRVN_ASM_ROUTINE_END("ForwardOff782F0Hook"));
