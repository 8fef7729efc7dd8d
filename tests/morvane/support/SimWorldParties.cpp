// Parties and the host's walk of the members that share a kill's experience.
#include <algorithm>

#include "morvane/binding/records/RuleRecords.h"
#include "tests/morvane/support/SimWorld.h"

namespace mrvn::testing {

// The id read as "no party": GetUnitPartyId answers it for units that never joined.
inline constexpr uint16_t kNoParty = 0xFFFF;

// Rejoining replaces the id and moves the unit to the end of the walk, so the walk keeps join
// order with no duplicates. Joining kNoParty records that id but leaves the unit out of the walk.
void World::JoinParty(Unit* unit, uint16_t party) {
    parties_[unit] = party;
    partyMembers_.erase(std::remove(partyMembers_.begin(), partyMembers_.end(), unit), partyMembers_.end());
    if (party != kNoParty) partyMembers_.push_back(unit);
}

void World::InstallPartyDefaults() {
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_GetUnitPartyId, [this](Unit* unit) -> uint32_t {
        auto found = parties_.find(unit);
        return found == parties_.end() ? kNoParty : found->second;
    });
    // An earner with no recorded party, or a null record, answers 0 and leaves the record
    // untouched. Otherwise count and sum are reset and rebuilt from the walk.
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_Off9C070,
                          [this](GameInstance*, Unit* earner, void*, PartyShareRecord* record) -> uint32_t {
                              auto party = parties_.find(earner);
                              if (party == parties_.end() || record == nullptr) return 0;
                              record->count = 0;
                              record->levelSum = 0;
                              for (Unit* member : partyMembers_) {
                                  auto found = parties_.find(member);
                                  // Members of other parties, and any past kPartyShareMembers, are
                                  // skipped. For example, two members at 10 and 20 give count 2
                                  // and levelSum 30.
                                  if (found->second != party->second || record->count >= kPartyShareMembers) continue;
                                  // The value each member adds is its stat 12, read through
                                  // StatOf.
                                  const int32_t level = StatOf(member, 12);
                                  record->members[record->count] = member;
                                  record->levels[record->count] = level;
                                  ++record->count;
                                  record->levelSum += level;
                              }
                              return 1;
                          });
}

}   // namespace mrvn::testing
