// The transmutation recipe engine: which recipes a cube's items may make,
// their conditions and inputs, the matching through the host's per-input
// matcher, the outputs through the host's output routine, and what follows
// (chained transmutes, socket-filler properties, the guardians' portals, stack
// repair). Recipe records are the host's data: every field read from them is
// checked before it indexes anything.
#pragma once
#include <cstdint>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr int32_t kCubeRefusesCodesCi = 200;   // recipe +0x12: items "ci0 ".."ci3 " refused
inline constexpr int32_t kOperationNeverPerformed = 30;
inline constexpr int32_t kOperationQuestPortal = 28;
inline constexpr int32_t kRecipeKindChained = 2;
inline constexpr int32_t kRecipeKindExtraProperties = 3;
inline constexpr int32_t kRecipeKindPerClass = 4;
inline constexpr int32_t kChainedTransmuteLimit = 16;   // transmutes per button press
inline constexpr int32_t kTransmuteFrameGap = 10;

// The items in a cube, in inventory order. The cube holds 12 cells; more
// items than this are refused as a whole rather than half seen.
inline constexpr int32_t kMaxCubeItems = 40;
struct CubeItems {
    Unit* items[kMaxCubeItems];
    int32_t count;
};
// The inventory's items on the cube page (item data +0x45 = 3); false when
// there are more than kMaxCubeItems (nothing is then transmuted).
bool CollectCubeItems(Inventory* inventory, CubeItems* out);
// Some item is a socket filler ("wss ", "cwss") and none of them has stat 360.
bool HoldsFreshSocketFiller(const CubeItems& items);

// The input descriptor test (flags 0x1, 0x2, 0x4, 0x8, 0x10, 0x20 and the quality byte).
bool ItemMatchesCubeInput(Unit* item, uint32_t descriptor, uint32_t second);
// An input that demands nothing: its type-or-class word, its flag byte 1 and
// its second dword are all zero.
bool IsEmptyCubeInput(const CubeInput& input);
// Number of inputs the recipe states, at most the seven it has room for.
int32_t CubeInputTotal(const CubeRecipe* recipe);

struct CubeInputCount {
    int32_t counted;
    int32_t matched;
};
CubeInputCount CountCubeInputs(const CubeRecipe* recipe, const CubeItems& items);
// The recipe's condition operation for the player (the game is the player's).
bool CheckCubeCondition(const CubeRecipe* recipe, Unit* player);
// Indices of the recipes the items may make, in table order; empty when the
// cube's mix is refused.
std::vector<int32_t> ListCubeCandidates(GameInstance* game, Unit* player, const CubeItems& items);

// Non-zero when the host's matcher accepts every input and the items pay
// every input's quantity.
int32_t MatchCubeRecipe(CubeRecipe* recipe, Inventory* inventory, GameInstance* game, void* matchedSet,
                        const CubeItems& items);
// Consumes the inputs and creates the output through the host; the new item or null.
Unit* CreateCubeOutputs(GameInstance* game, Unit* player, CubeRecipe* recipe, void* matchedSet, const CubeItems& items);

// Armour carried over: the share q (0 and up) of an armour input's defence
// within its class's range, and the defence that share gives an armour of
// another class (its minimum + q x its range, truncated, at most its maximum).
double ArmourCarryOverShare(Unit* armour);
int32_t CarriedOverDefense(const ItemRecord* output, double share);

// 1 when a qualifying socket-filler recipe's properties were added to the item.
int32_t GiveSocketFillerProperty(Unit* item);
// Opens a portal beside the player to one of the guardian levels 133..135
// not opened yet; the level, or 0.
int32_t OpenGuardianPortal(GameInstance* game, Unit* player);
// Hands every stack of a kind the host keeps within its record's bounds, and
// out of them, to the host's item routine.
void RepairCubeStacks(GameInstance* game, Unit* player, const CubeItems& items);

}   // namespace mrvn

// Entered from host code through their edges, which catch what they throw. The transmute button (stdcall, two
// stack values, not confirmed against the host); the per-recipe matcher
// through its inbound bridge (recipe, inventory, game, matched set); the
// output step with the four values of the host's output routine (stdcall,
// not confirmed against the host), the new item or 0.
// TransmuteCube: declared from its row in Bridges.table (HostEdges.h).
// MatchCubeRecipe: declared from its bridge row in morvane/binding/Bridges.h.
// CreateCubeOutputs: declared from its row in Bridges.table (HostEdges.h).
