// The world's journals of what rules ask the host to do: the steps of the
// damage road, each with a copy of its damage record, and the orders given
// to each unit (AI delays, moves, skills, idling, teleports).
#include <cstdio>

#include "morvane/binding/HostCatalogue.h"
#include "tests/morvane/support/SimWorld.h"

namespace mrvn::testing {

namespace {

// Formats a point as "(x, y)". For example, Point(3, -1) gives "(3, -1)". It is the form shared by
// the MoveTo, UseSkill, OffF2120 and Teleport orders, so tests can match one spelling.
std::string Point(int32_t x, int32_t y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }
// Formats a value as upper-case hex with a 0x prefix, so a mask of 256 reads "0x100". The 16-char
// buffer holds the longest 32-bit case, "0xFFFFFFFF" plus its terminator.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

}   // namespace

// ---- the damage road ---------------------------------------------------------------

void World::Journal(const char* step, std::vector<uint32_t> args, DamageRecord* record) {
    // Viewing the record as raw bytes lets the step keep a copy of the first kDamageRecordSize
    // bytes as they were at the moment of the call. Later steps that change the live record then
    // leave this step's snapshot as it was.
    const auto* bytes = reinterpret_cast<const uint8_t*>(record);
    // Each entry keeps the step name, its argument words, the live record pointer and the
    // snapshot. A null record gets an empty snapshot rather than a read through null.
    damageSteps_.push_back({step, std::move(args), record,
                            record ? std::vector<uint8_t>(bytes, bytes + kDamageRecordSize) : std::vector<uint8_t>{}});
    // A test may register an effect under a step's name. It runs only after the entry is pushed,
    // so the step's snapshot shows the record before the effect changed it.
    auto effect = damageEffects_.find(step);
    // ApplySkillHit takes no record: its effect runs with null (what the hit changes lies elsewhere).
    if (effect != damageEffects_.end()) effect->second(record);
}

// Gives the step names in call order, repeats kept. A road that prepared, added skill damage and
// dealt it reads {"PrepareSkillDamage", "AddSkillDamage", "DealDamage"}.
std::vector<std::string> World::DamageStepNames() const {
    std::vector<std::string> names;
    for (const DamageStep& step : damageSteps_) names.push_back(step.step);
    return names;
}

// Results are not confirmed against the host: the adding steps answer 1, the others 0.
void World::InstallDamageDefaults() {
    // Arguments are journaled in each handler's own parameter order, so the record word's index
    // differs by step. It sits at index 2 here (caster, weight, record, ...).
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_PrepareSkillDamage,
                          [this](Unit* caster, int32_t weight, DamageRecord* record, GameInstance* game, Unit* target) {
                              Journal("PrepareSkillDamage",
                                      {ToWord(caster), ToWord(weight), ToWord(record), ToWord(game), ToWord(target)},
                                      record);
                              return 0;
                          });
    // The record word is at index 2 here as well, after the skill and the caster.
    MRVN_STAND_IN_BRIDGED(
        *this, D2GAME_AddSkillDamage, [this](int32_t skill, Unit* caster, DamageRecord* record, int32_t level) {
            Journal("AddSkillDamage", {ToWord(skill), ToWord(caster), ToWord(record), ToWord(level)}, record);
            return 1;
        });
    // This handler returns nothing, so it only journals. Its record word is at index 3, after
    // game, attacker and target.
    MRVN_STAND_IN(
        *this, D2GAME_AddWeaponDamage,
        [this](GameInstance* game, Unit* attacker, Unit* target, DamageRecord* record, int32_t flag, int32_t weight) {
            Journal("AddWeaponDamage",
                    {ToWord(game), ToWord(attacker), ToWord(target), ToWord(record), ToWord(flag), ToWord(weight)},
                    record);
        });
    // Here the record comes last, at index 4 of the journaled words.
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_PreApplyDamage,
                          [this](Unit* target, GameInstance* game, Unit* owner, int32_t flag, DamageRecord* record) {
                              Journal("PreApplyDamage",
                                      {ToWord(target), ToWord(game), ToWord(owner), ToWord(flag), ToWord(record)},
                                      record);
                              return 0;
                          });
    // Only game, caster and target are journaled, so this step's snapshot is always empty.
    MRVN_STAND_IN(*this, D2GAME_ApplySkillHit, [this](GameInstance* game, Unit* caster, Unit* target) {
        Journal("ApplySkillHit", {ToWord(game), ToWord(caster), ToWord(target)}, nullptr);
        return 0;
    });
    // DealDamage puts the record at index 1, right after the caster.
    MRVN_STAND_IN_BRIDGED(
        *this, D2GAME_DealDamage, [this](Unit* caster, DamageRecord* record, GameInstance* game, Unit* unit) {
            Journal("DealDamage", {ToWord(caster), ToWord(record), ToWord(game), ToWord(unit)}, record);
            return 0;
        });
}

// ---- orders -----------------------------------------------------------------------

std::string World::Who(const Unit* unit) {
    // The names are indexed by unit type, from 0 up to kUnitWarpTile. Any type outside that range
    // is named plain "unit".
    static const char* const kTypes[] = {"player", "monster", "object", "missile", "item", "tile"};
    if (unit == nullptr) return "none";
    const char* type = unit->type >= 0 && unit->type <= kUnitWarpTile ? kTypes[unit->type] : "unit";
    // For example, a unit of type 1 with id 7 reads "monster:7".
    return std::string(type) + ":" + std::to_string(unit->unitId);
}

// A unit with no orders gets one shared empty list. find, not operator[], keeps this const lookup
// from adding an entry to orders_.
const std::vector<std::string>& World::Orders(const Unit* unit) const {
    static const std::vector<std::string> kNone;
    auto found = orders_.find(unit);
    return found == orders_.end() ? kNone : found->second;
}

// Results are not confirmed against the host: a move or skill started is 1.
void World::InstallOrderDefaults() {
    // Orders are plain text on the monster's list. For example, a 25-frame delay journals
    // "SetAiDelay 25".
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_MonsterSetAiDelay, [this](GameInstance*, Unit* monster, int32_t frames) {
        Order(monster, "SetAiDelay " + std::to_string(frames));
        return 0;
    });
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_MonsterIdle, [this](GameInstance*, Unit* monster, int32_t frames) {
        Order(monster, "Idle " + std::to_string(frames));
        return 0;
    });
    // The text holds mode, point, target, value7 and flags in that order, e.g. "MoveTo 2 (10, 20)
    // player:1 0 0".
    MRVN_STAND_IN(*this, D2GAME_MonsterMoveTo,
                  [this](GameInstance*, Unit* monster, Unit* target, int32_t mode, int32_t x, int32_t y, int32_t value7,
                         int32_t flags) {
                      Order(monster, "MoveTo " + std::to_string(mode) + " " + Point(x, y) + " " + Who(target) + " " +
                                         std::to_string(value7) + " " + std::to_string(flags));
                      // Results queued by a test are handed out first in, first out, one per call.
                      // Once the queue is empty, every move reports 1.
                      if (moveResults_.empty()) return 1;
                      const int32_t result = moveResults_.front();
                      moveResults_.pop_front();
                      return result;
                  });
    // The target comes first in this text, unlike MoveTo, so "MoveToUnit player:1 3 0 0 0" has
    // mode 3.
    MRVN_STAND_IN_BRIDGED(
        *this, D2GAME_MoveUnitToUnit,
        [this](Unit* unit, GameInstance*, Unit* target, int32_t mode, int32_t a, int32_t b, int32_t c) {
            Order(unit, "MoveToUnit " + Who(target) + " " + std::to_string(mode) + " " + std::to_string(a) + " " +
                            std::to_string(b) + " " + std::to_string(c));
            return 1;
        });
    MRVN_STAND_IN_BRIDGED(
        *this, D2GAME_MonsterUseSkill,
        [this](GameInstance*, Unit* monster, int32_t skill, Unit* target, int32_t x, int32_t y, int32_t mode) {
            Order(monster, "UseSkill " + std::to_string(skill) + " " + Who(target) + " " + Point(x, y) + " " +
                               std::to_string(mode));
            return 1;
        });
    // The AI's requests to the host, as an order of the request's unit:
    // "Request 0 none" (removal), "Request 4 player:1 100" (act on a target).
    MRVN_STAND_IN(*this, D2COMMON_Ord11103, [](GameInstance*, Unit*, Unit*, int32_t) {});
    // A null request journals nothing. byte15 is appended only when non-zero, so a zero byte gives
    // the shorter form, e.g. "Request 0 none".
    MRVN_STAND_IN(*this, D2GAME_Off75E10, [this](GameInstance*, HostRequest* request, int32_t) {
        if (request == nullptr) return 0;
        Order(request->unit, "Request " + std::to_string(request->kind) + " " + Who(request->target) +
                                 (request->byte15 != 0 ? " " + std::to_string(request->byte15) : ""));
        return 0;
    });
    // The host's movement and behaviour routines of the AI, by their value.
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_OffF29B0, [this](int32_t value, GameInstance*, Unit* monster) {
        // These routines only journal their name and value and answer 0. No unit is moved and no
        // behaviour changes.
        Order(monster, "OffF29B0 " + std::to_string(value));
        return 0;
    });
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_OffF1B10, [this](int32_t value, GameInstance*, Unit* monster) {
        Order(monster, "OffF1B10 " + std::to_string(value));
        return 0;
    });
    MRVN_STAND_IN_BRIDGED(
        *this, D2GAME_OffF2D80, [this](Unit* target, GameInstance*, Unit* monster, int32_t a, int32_t b) {
            Order(monster, "OffF2D80 " + Who(target) + " " + std::to_string(a) + " " + std::to_string(b));
            return 0;
        });
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_OffF2220, [this](int32_t value, Unit* monster, GameInstance*, Unit* target) {
        Order(monster, "OffF2220 " + std::to_string(value) + " " + Who(target));
        return 0;
    });
    MRVN_STAND_IN_BRIDGED(
        *this, D2GAME_OffF2120, [this](int32_t skill, Unit* monster, GameInstance*, int32_t a, int32_t x, int32_t y) {
            Order(monster, "OffF2120 " + std::to_string(skill) + " " + std::to_string(a) + " " + Point(x, y));
            return 0;
        });
    // The path's target point, as the host's path routine keeps it.
    MRVN_STAND_IN(*this, D2COMMON_SetPathTargetPosition, [](Path* path, int32_t x, int32_t y) {
        // A null path is ignored. The point is narrowed to int16_t, so coordinates outside that
        // range wrap.
        if (path == nullptr) return;
        path->targetX = static_cast<int16_t>(x);
        path->targetY = static_cast<int16_t>(y);
    });
    // The path routines of a movement skill, journaled on the path's unit
    // ("PathMask 0", "Path11056 0", "PathType 9", "PathVelocity 2816", "PathStart 0").
    const auto onPath = [this](Path* path, const std::string& line) {
        // Counted units are searched first. pathOwners_ is used only if that unit still holds this
        // path, so a stale entry falls through. With no owner found, the line is journaled under
        // null. A null path never matches in the first loop.
        for (const auto& [key, unit] : units_)
            if (unit->path == path && path != nullptr) return Order(unit, line);
        // A unit the world did not count (the client's own units).
        if (const auto found = pathOwners_.find(path); found != pathOwners_.end() && found->second->path == path)
            return Order(found->second, line);
        Order(nullptr, line);
    };
    // Each handler copies onPath, which carries the World pointer. The handlers therefore depend
    // on this World outliving them, not on the local lambda.
    MRVN_STAND_IN(*this, D2COMMON_SetPathCollisionMask,
                  [onPath](Path* path, uint32_t mask) { onPath(path, "PathMask " + Hex(mask)); });
    MRVN_STAND_IN(*this, D2COMMON_Ord11056,
                  [onPath](Path* path, int32_t value) { onPath(path, "Path11056 " + std::to_string(value)); });
    MRVN_STAND_IN(*this, D2COMMON_SetPathType,
                  [onPath](Path* path, int32_t type) { onPath(path, "PathType " + std::to_string(type)); });
    // Only the speed is journaled. The text and the trailing integer are dropped.
    MRVN_STAND_IN(*this, D2COMMON_SetPathVelocity, [onPath](Path* path, int32_t speed, const char*, int32_t) {
        onPath(path, "PathVelocity " + std::to_string(speed));
    });
    MRVN_STAND_IN(*this, D2COMMON_Ord10334,
                  [onPath](Path* path, Unit*, int32_t flag) { onPath(path, "PathStart " + std::to_string(flag)); });
    // This one names its unit directly, so it journals without the path search.
    MRVN_STAND_IN(*this, D2COMMON_Ord10542,
                  [this](Unit* unit, int32_t mode) { Order(unit, "Ord10542 " + std::to_string(mode)); });
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_RefreshPathTarget, [this](Unit* unit, GameInstance*) {
        Order(unit, "RefreshPathTarget");
        return 0;
    });
    // A teleport moves the unit to the point, in the room given or the one there.
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_TeleportUnit,
                          [this](int32_t x, int32_t y, Room* room, GameInstance*, Unit* unit, int32_t a, int32_t b) {
                              // The order is journaled before the move, so it stays on record even
                              // when no room is found.
                              Order(unit,
                                    "Teleport " + Point(x, y) + " " + std::to_string(a) + " " + std::to_string(b));
                              // A room passed in wins. Otherwise the room at the point is used.
                              // With neither, or with a null unit, nothing moves, but the call
                              // still answers 1.
                              if (Room* at = room ? room : RoomAt(x, y); at != nullptr && unit != nullptr)
                                  Place(unit, at, x, y);
                              return 1;
                          });
}

}   // namespace mrvn::testing
