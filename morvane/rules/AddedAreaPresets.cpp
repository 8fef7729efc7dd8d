// Presets of the added levels; see AddedAreaPresets.h.
#include "morvane/rules/AddedAreaPresets.h"

#include <array>
#include <utility>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/Random.h"
#include "morvane/functions/ClassPredicates.h"
#include "morvane/functions/Portals.h"
#include "morvane/functions/UnitSpawns.h"
#include "morvane/rules/AreaModifiers.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/MapTypes.h"

namespace mrvn {

namespace {

// The preset classes that SubstitutePresetMonster rewrites or drops. Object presets of classes 601
// to 610 that the mod does not consume are dropped in map levels and never reach the host.
constexpr int32_t kPlaceholderBoss = 738;
constexpr int32_t kPlaceholderBoss739 = 739;
constexpr int32_t kPlaceholderBoss740 = 740;
constexpr int32_t kPlaceholderBoss891 = 891;
constexpr int32_t kFirstPlaceholderObject = 601;
constexpr int32_t kLastPlaceholderObject = 610;

// The level's own boss for a class-738 preset, {level, class}.
// clang-format off
constexpr std::array<std::pair<int16_t, int16_t>, 35> kBossOfLevel = {{
    {139, 883}, {141, 884}, {142, 800}, {143, 750}, {144, 755}, {145, 746}, {146, 861}, {147, 964}, {148, 879},
    {149, 809}, {150, 882}, {151, 870}, {152, 743}, {153, 747}, {154, 826}, {155, 893}, {156, 894}, {158, 915},
    {160, 963}, {165, 747}, {167, 997}, {169, 996}, {170, 998}, {172, 1000}, {174, 1026}, {175, 1025},
    {176, 1058}, {177, 1062}, {178, 1063}, {179, 1061}, {181, 1092}, {182, 1060}, {183, 1096}, {184, 1094},
    {187, 1103},
}};
// clang-format on

constexpr int32_t kGuardianLevel = 185;
// A level-185 guardian's class, with the bit of game->mapEventState that records it as placed, so
// each one is placed at most once per game.
struct Guardian {
    int32_t classId, placedBit;
};
constexpr std::array<Guardian, 3> kGuardiansOf185 = {{
    {704, kGuardian704Placed},
    {705, kGuardian705Placed},
    {709, kGuardian709Placed},
}};
// With a draw, each unplaced guardian in table order gets its own one-in-20 roll, so the first one
// listed is the most likely to be picked.
constexpr int kGuardianChance = 20;   // one in 20 per draw

// The boss map and its three side levels.
constexpr int32_t kBossMap = 176;
// The side levels are consecutive, so a side level minus kFirstSideLevel indexes kWayBackOffsets,
// and the seed modulo kSideLevelCount picks one of them.
constexpr int32_t kFirstSideLevel = 177;
constexpr int32_t kLastSideLevel = 179;
constexpr int32_t kSideLevelCount = 3;
constexpr int32_t kSidePortal = 598;
constexpr int32_t kDirectWayBack = 599;
constexpr int32_t kSideLevelObject = 600;
constexpr int32_t kBossMapArrival = 587;
constexpr int32_t kBossMapEntrancePreset = 0;
constexpr int32_t kBossMapPortalPreset = 11;
constexpr int32_t kSidePortalPreset = 11;
// A preset of this class on the boss map is consumed without placing anything.
constexpr int32_t kPlacesNothing = 604;
// Where the way back from side level 177, 178 and 179 arrives, from preset 11 of the boss map.
constexpr std::array<std::pair<int32_t, int32_t>, kSideLevelCount> kWayBackOffsets = {
    {{-25, 15}, {-25, -25}, {15, -25}}};

constexpr int32_t kTownAreaObject = 620;
constexpr int32_t kLevel183 = 183;
constexpr int32_t kLevel183Object = 612;
constexpr int32_t kLevel152 = 152;
constexpr int32_t kLevel152Barrier = 617;
constexpr int32_t kLevel152Guardian = 826;
// These values are both the preset classes that mark barrier spots and classes of placed objects;
// kBarrierRow equals kLevel152Barrier.
constexpr int32_t kBarrierRow = 617;
constexpr int32_t kBarrierColumn = 616;
constexpr int32_t kLevel186Barrier = 618;

// Modes passed to D2COMMON_SetUnitMode: side portals are opened, and the one-way door stays in
// mode 0.
constexpr int32_t kModeOpen = 2;
constexpr int32_t kModeIdle = 0;
// The link kind passed to LinkPortalPair.
constexpr int32_t kLinkOneWay = 1;
constexpr int32_t kLinkBothWays = 2;

// Returns 1 after giving the preset the first guardian that is unplaced and passes its draw, and
// sets that guardian's bit. It returns 0 when the game is null, the map type differs, every
// guardian is placed, or every draw fails; the caller then drops the preset. Without a draw, the
// first unplaced guardian is always taken.
int32_t GuardianOf185(GameInstance* game, PresetUnit* preset, bool draw) {
    if (game == nullptr || game->mapType != kMapTypeLevel185Guardians) return 0;
    for (const Guardian& guardian : kGuardiansOf185) {
        if ((game->mapEventState & guardian.placedBit) != 0) continue;
        if (draw && NextRandom() % kGuardianChance != 0) continue;
        preset->classId = guardian.classId;
        game->mapEventState |= guardian.placedBit;
        return 1;
    }
    return 0;
}

// Every object the mod places here goes through the hook, so it gets the mod's creation rules.
Unit* PlaceObject(GameInstance* game, int32_t levelId, int32_t x, int32_t y, int32_t classId) {
    return SpawnUnitAt(game, levelId, x, y, classId, kUnitObject, true);
}

// Tolerates a failed placement, so callers can pass a spawn's result straight in.
void SetMode(Unit* unit, int32_t mode) {
    if (unit != nullptr) D2COMMON_SetUnitMode(unit, mode);
}

// A portal of the boss map and its partner at preset 11 of the side level, linked both ways.
void PlaceSidePortal(GameInstance* game, int32_t x, int32_t y, int32_t sideLevel) {
    // Both ends are created before they are linked. Side level 177 + k pairs with placeholder
    // class 601 + k on the boss map.
    Unit* portal = PlaceObject(game, kBossMap, x, y, kSidePortal);
    Unit* partner = SpawnUnitInLevel(game, sideLevel, kSidePortalPreset, kSidePortal, 0, 0, 0);
    LinkPortalPair(game, portal, partner, kLinkBothWays);
    SetMode(portal, kModeOpen);
    SetMode(partner, kModeOpen);
}

// The way back from a side level: the direct one to the boss map's entrance
// in the side level the seed picks, a portal near preset 11 in the others.
void PlaceWayBack(GameInstance* game, int32_t sideLevel, int32_t x, int32_t y) {
    // Unsigned, so that a negative seed still picks one of the three.
    const auto picked = static_cast<int32_t>(static_cast<uint32_t>(game->seed) % kSideLevelCount);
    Unit* door = nullptr;
    Unit* arrival = nullptr;
    // The seed picks one side level for the direct way back. For example, seed 7 gives 7 % 3 = 1,
    // which is level 178. Seed -1 becomes 4294967295 as unsigned, and 4294967295 % 3 = 0, which is
    // level 177.
    if (sideLevel == kFirstSideLevel + picked) {
        door = PlaceObject(game, sideLevel, x, y, kDirectWayBack);
        arrival = SpawnUnitInLevel(game, kBossMap, kBossMapEntrancePreset, kBossMapArrival, 0, 0, 0);
    } else {
        // For example, level 179 takes index 2, so its arrival is placed at preset 11 moved by
        // (15, -25).
        const auto [dx, dy] = kWayBackOffsets[static_cast<size_t>(sideLevel - kFirstSideLevel)];
        door = PlaceObject(game, sideLevel, x, y, kSidePortal);
        arrival = SpawnUnitInLevel(game, kBossMap, kBossMapPortalPreset, kBossMapArrival, 0, dx, dy);
    }
    // The way back is linked one way only and left in mode 0, unlike the side portals, which are
    // opened.
    LinkPortalPair(game, door, arrival, kLinkOneWay);
    SetMode(door, kModeIdle);
}

// The object presets the mod places itself; true when the preset is done.
bool PlaceOwnObject(GameInstance* game, int32_t levelId, int32_t classId, int32_t x, int32_t y) {
    // The checks run in order: levels with a town area, then the boss map, then the side levels,
    // then class 601 in levels 183 and 152. A false result lets PopulateAddedArea try the guarded
    // areas and then the placeholder drop.
    if (IsLevelWithTownArea(levelId)) {
        if (classId != kFirstPlaceholderObject) return false;
        PlaceObject(game, levelId, x, y, kTownAreaObject);
        return true;
    }
    if (levelId == kBossMap) {
        // Classes 601, 602 and 603 map to side levels 177, 178 and 179. For example, 602 gives 177
        // + 602 − 601 = 178.
        if (classId >= kFirstPlaceholderObject && classId < kFirstPlaceholderObject + kSideLevelCount) {
            PlaceSidePortal(game, x, y, kFirstSideLevel + classId - kFirstPlaceholderObject);
            return true;
        }
        return classId == kPlacesNothing;
    }
    if (levelId >= kFirstSideLevel && levelId <= kLastSideLevel) {
        if (classId == kFirstPlaceholderObject) {
            PlaceWayBack(game, levelId, x, y);
            return true;
        }
        // On a side level, class 602 places kSideLevelObject and class 601 places the way back.
        if (classId != kFirstPlaceholderObject + 1) return false;
        PlaceObject(game, levelId, x, y, kSideLevelObject);
        return true;
    }
    if (classId != kFirstPlaceholderObject) return false;
    if (levelId == kLevel183) {
        SetMode(PlaceObject(game, levelId, x, y, kLevel183Object), kModeOpen);
        return true;
    }
    if (levelId == kLevel152) {
        Unit* barrier = PlaceObject(game, levelId, x, y, kLevel152Barrier);
        // The guardian is spawned without force at the barrier's point. The game records the pair
        // only when both exist, but the preset counts as done either way.
        Unit* guardian = SpawnUnitAtCheckedPosition(game, levelId, x, y, kLevel152Guardian, false);
        if (barrier != nullptr && guardian != nullptr) {
            game->guardian = guardian;
            game->barriers[0] = barrier;
        }
        return true;
    }
    return false;
}

// The preset's class is rewritten before the spawn and stays rewritten even if the spawn fails.
// With force, SpawnUnitAtCheckedPosition also goes through the hook.
void PlaceGuardian(GameInstance* game, int32_t levelId, PresetUnit* preset, int32_t x, int32_t y, int32_t classId) {
    preset->classId = classId;
    if (Unit* guardian = SpawnUnitAtCheckedPosition(game, levelId, x, y, classId, true); guardian != nullptr)
        game->guardian = guardian;
}

// The slot changes only on success, so a failed placement leaves any earlier barrier in it.
void PlaceBarrier(GameInstance* game, int32_t levelId, int32_t slot, int32_t x, int32_t y, int32_t classId) {
    if (Unit* barrier = PlaceObject(game, levelId, x, y, classId); barrier != nullptr) game->barriers[slot] = barrier;
}

// The guardians and barriers of levels 186, 171 and 164; true when the preset is done.
bool PlaceGuardedArea(GameInstance* game, int32_t levelId, PresetUnit* preset, int32_t x, int32_t y) {
    // The class is read once, before PlaceGuardian rewrites preset->classId.
    const int32_t classId = preset->classId;
    constexpr int32_t kStep = 4;
    switch (levelId) {
        case 186:
            if (classId == kPlaceholderBoss)
                PlaceGuardian(game, levelId, preset, x, y, 1105);
            else if (classId == kBarrierColumn)
                PlaceBarrier(game, levelId, 0, x, y, kLevel186Barrier);
            else
                return false;
            return true;
        case 171:
            if (classId == kPlaceholderBoss) {
                PlaceGuardian(game, levelId, preset, x, y, 1104);
            } else if (classId == kBarrierRow) {
                // Two barriers of the same class, five units either side of the preset and one
                // unit lower.
                PlaceBarrier(game, levelId, 0, x - 5, y + 1, kBarrierRow);
                PlaceBarrier(game, levelId, 1, x + 5, y + 1, kBarrierRow);
            } else {
                return false;
            }
            return true;
        case 164:
            if (classId == kPlaceholderBoss) {
                PlaceGuardian(game, levelId, preset, x, y, 743);
            } else if (classId == kBarrierRow || classId == kBarrierColumn) {
                // Seven in a row or a column, centred on the preset; a later set overwrites the slots.
                for (int32_t i = 0; i < kGameBarrierSlots; ++i) {
                    // With seven slots, i from 0 to 6 gives the offsets −12, −8, −4, 0, 4, 8 and
                    // 12.
                    const int32_t step = (i - kGameBarrierSlots / 2) * kStep;
                    if (classId == kBarrierRow)
                        PlaceBarrier(game, levelId, i, x + step, y, kBarrierRow);
                    else
                        PlaceBarrier(game, levelId, i, x, y + step, kBarrierColumn);
                }
            } else {
                return false;
            }
            return true;
        // Any other level leaves the preset to the rest of PopulateAddedArea.
        default: return false;
    }
}

// The host's own preset placement, given the preset with any class the mod rewrote.
uint32_t PlaceThroughHost(GameInstance* game, Room* room, PresetUnit* preset) {
    return MrvnOut_D2GAME_OffE13B0(game, room, preset);
}

// Adds in unsigned arithmetic so that an overflow wraps instead of being signed overflow. For
// example, a room x of 100 with offset −3 gives 97.
int32_t Offset(int32_t origin, int32_t offset) {
    return static_cast<int32_t>(static_cast<uint32_t>(origin) + static_cast<uint32_t>(offset));
}

}   // namespace

// A 738 preset in a level missing from kBossOfLevel keeps class 738. For example, level 186 is
// missing, so PlaceGuardedArea later turns that preset into 1105. Only level 185's guardian cases
// and class 891 in level 183 can return 0 for a non-null preset.
int32_t SubstitutePresetMonster(GameInstance* game, int32_t levelId, PresetUnit* preset) {
    if (preset == nullptr) return 0;
    switch (preset->classId) {
        case kPlaceholderBoss:
            if (levelId == kGuardianLevel) return GuardianOf185(game, preset, true);
            for (const auto& [level, boss] : kBossOfLevel)
                if (level == levelId) preset->classId = boss;
            return 1;
        case kPlaceholderBoss739:
            if (levelId == kGuardianLevel) return GuardianOf185(game, preset, false);
            if (levelId == 144) preset->classId = 753;
            if (levelId == 182) preset->classId = 1057;
            return 1;
        case kPlaceholderBoss740:
            if (levelId == 182) preset->classId = 1093;
            return 1;
        // Class 891 is dropped only in level 183.
        case kPlaceholderBoss891: return levelId == kLevel183 ? 0 : 1;
        default: return 1;
    }
}

// The order matters. Monster classes are rewritten first, so the later checks and the host see the
// new class. Coordinates are made absolute from the room's corner. The mod's own objects come
// next, then the guarded areas, which apply to any unit type, then the drop of leftover
// placeholders. Levels that are not map levels go straight to the host.
uint32_t PopulateAddedArea(GameInstance* game, Room* room, PresetUnit* preset) {
    if (game == nullptr || room == nullptr || preset == nullptr) return 0;
    const int32_t levelId = D2COMMON_GetLevelIdFromRoom(room);
    const bool mapLevel = IsMapLevel(levelId);
    if (mapLevel) {
        // A return of 0 tells the host that nothing was placed through it for this preset.
        if (preset->unitType == kUnitMonster && SubstitutePresetMonster(game, levelId, preset) == 0) return 0;
        const int32_t x = Offset(room->rectX, preset->offsetX);
        const int32_t y = Offset(room->rectY, preset->offsetY);
        if (preset->unitType == kUnitObject && PlaceOwnObject(game, levelId, preset->classId, x, y)) return 0;
        if (PlaceGuardedArea(game, levelId, preset, x, y)) return 0;
        // Leftover placeholders of any unit type in 601 to 610 are dropped here.
        if (preset->classId >= kFirstPlaceholderObject && preset->classId <= kLastPlaceholderObject) return 0;
    }
    const uint32_t result = PlaceThroughHost(game, room, preset);
    // The second placement's result is discarded; the caller gets only the first one.
    if (mapLevel && preset->unitType == kUnitMonster && IsSpecialMonsterClass(preset->classId) &&
        GetAreaModifierParam(game, kAreaKindSpecialTwice) > 0)
        PlaceThroughHost(game, room, preset);
    return result;
}

}   // namespace mrvn

// The C-linkage stdcall entry that the inbound bridge calls; it forwards unchanged to the
// namespaced routine.
extern "C" uint32_t MRVN_STDCALL PopulateAddedArea(mrvn::GameInstance* game, mrvn::Room* room,
                                                   mrvn::PresetUnit* preset) {
    return mrvn::PopulateAddedArea(game, room, preset);
}
