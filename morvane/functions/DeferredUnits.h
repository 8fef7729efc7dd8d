// Units that deferred work (timed events, delayed callbacks) names are kept
// by type and id, never by address: by the time the work runs the host may
// have freed the unit (a missile is removed on hit, a corpse or a summon
// goes) and handed its record to another. The work looks the unit up again
// with the host's look-up and does nothing when it is gone.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

struct UnitKey {
    int32_t type = -1;   // -1: no unit
    int32_t id = 0;
};

UnitKey KeyOfUnit(const Unit* unit);
// The unit of the game with the key's type and id, or null (also for no unit).
Unit* FindKeyedUnit(GameInstance* game, UnitKey key);

// A key with one more value, kept for a timed event whose two value words are
// both needed elsewhere: the event carries the handle. The keys live in a
// ring of fixed size (nothing is allocated); a handle whose slot was taken by
// a later key, or that was already taken, finds nothing.
inline constexpr int kKeptUnitSlots = 1024;
int32_t KeepUnitKey(UnitKey key);
bool TakeUnitKey(int32_t handle, UnitKey* key);

// A unit address the game record keeps across frames (the map state's
// guardian and barriers, whose slots hold addresses): the address when one of
// the game's monster or object hash chains still holds it, else null. Only
// addresses are compared, so a unit the host freed is never read through.
// A record the host reused for a new unit passes: read a slot through
// KeptUnitOfClass or the map state's own readers instead.
Unit* StillInGame(GameInstance* game, Unit* kept);
// The kept unit while the game still holds it (StillInGame) as a unit of
// this game, type and class, else null: a record the host reused for a unit
// of another type or class is not the one kept.
Unit* KeptUnitOfClass(GameInstance* game, Unit* kept, int32_t type, int32_t classId);

}   // namespace mrvn
