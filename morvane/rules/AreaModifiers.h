// The area modifiers of a game: three tables in the game record (A for the
// monsters of map levels, B for the players of map levels and special areas,
// C for the levels themselves). A map item rewrites them from their first
// entries; everything else only appends. Their appends, their look-ups, and
// the level side (the host's monster-region record of a level). Server thread
// only.
#pragma once
#include <cstdint>
#include <span>

#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

enum class AreaModifierTable { A, B, C };

// Table-C kinds.
inline constexpr uint16_t kAreaKindDensity = 0;
inline constexpr uint16_t kAreaKindMonsterLevel = 1;
inline constexpr uint16_t kAreaKindGroupSize = 2;
inline constexpr uint16_t kAreaKindAddMonster = 3;
inline constexpr uint16_t kAreaKindScaleAndStrengthen = 4;
inline constexpr uint16_t kAreaKindSpecialTwice = 5;
inline constexpr uint16_t kAreaKindResistanceCap = 10;

// The table's entries up to its count, the count read as 0..capacity (a
// stored count outside that range is never trusted). Empty for no game.
std::span<AreaModifier> AreaModifierEntries(GameInstance* game, AreaModifierTable table);
std::span<const AreaModifier> AreaModifierEntries(const GameInstance* game, AreaModifierTable table);

// Appends one entry and raises the count; an entry that does not fit is
// dropped (false), so the count and the fields behind the table stay intact.
bool AppendAreaModifier(GameInstance* game, AreaModifierTable table, uint16_t parameter, uint16_t kind, int32_t value);

// Empties the three tables (their counts 0), so that the next appends write
// from the first entries; the entries themselves are left as they are.
void ClearAreaModifiers(GameInstance* game);

// The index of the first table-C entry of the kind, or -1 (also for no game).
int32_t FindAreaModifier(const GameInstance* game, int32_t kind);
// The value of that entry, or 0 when there is none.
int32_t GetAreaModifierParam(const GameInstance* game, int32_t kind);

// Applies table C's kinds 0 to 4 to the level's monster region, in table
// order; with `store`, kind 4 also appends its eight monster stats to table
// A. Nothing happens without a level record or a region.
void ApplyAreaModifiers(GameInstance* game, int32_t levelId, bool store);

}   // namespace mrvn
