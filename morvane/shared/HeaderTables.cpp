/*
 * Builds the fixed id tables at compile time and serves them through bounds-checked lookups. Ids
 * expands each list of runs and single ids into a std::array and checks its size during constant
 * evaluation. Static_asserts then confirm ascending order wherever a binary search or lower_bound
 * depends on it. Arrays of spans map set, list and group numbers to those arrays. An out-of-range
 * number gives an empty span, the empty text or nullopt rather than a read outside them. Set 7
 * keeps its stored order and is scanned linearly, and skill lists are handed out as stored and
 * never searched.
 */
#include "morvane/shared/HeaderTables.h"

#include "morvane/core/Random.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>

namespace mrvn {
// clang-format off
namespace {

// A run of consecutive ids ("970 to 986"), or a single id.
struct IdRun {
    // Implicit, so a plain number such as 916 in a run list converts to the one-id run 916 to 916.
    constexpr IdRun(int32_t id) : first(id), last(id) {}
    constexpr IdRun(int32_t firstId, int32_t lastId) : first(firstId), last(lastId) {}
    // Both ends are inclusive; a run whose last is below its first adds no ids, since the inner
    // loop never runs.
    int32_t first, last;
};

// The ids of the runs, in the order given. The declared count must match: a
// mismatch is a compile-time error, so each table states its size.
template <size_t N>
consteval std::array<int32_t, N> Ids(std::initializer_list<IdRun> runs) {
    // Starts zeroed, but the count check below guarantees that every slot is overwritten before
    // return.
    std::array<int32_t, N> ids{};
    size_t count = 0;
    for (const IdRun& run : runs) {
        for (int32_t id = run.first; id <= run.last; ++id) {
            // Checked before the write so the array is never indexed past N; a throw reached
            // during consteval evaluation makes the call ill-formed, which stops the build.
            if (count == N) throw "more ids than declared";
            ids[count++] = id;
        }
    }
    // Catches runs that together yield fewer ids than N, which would otherwise leave trailing
    // zeros that read as id 0.
    if (count != N) throw "fewer ids than declared";
    return ids;
}

template <size_t N>
constexpr bool StrictlyAscending(const std::array<int32_t, N>& ids) {
    // adjacent_find with greater_equal stops at the first pair where an element is not below its
    // successor, so equal neighbours fail too; empty and one-element arrays pass.
    return std::ranges::adjacent_find(ids, std::greater_equal<>{}) == ids.end();
}

// ---- header sets 1 to 32 ------------------------------------------------------

constexpr std::array<int32_t, 0> kSet1{};
// The runs expand to 3 + 3 + 1 + 8 + 2 + 4 + 2 + 17 = 40 ids, matching the declared size.
constexpr auto kSet2 = Ids<40>({{247, 249}, {540, 542}, 824, {845, 852}, 916, 917, {940, 943}, 946, 959, {970, 986}});
constexpr auto kSet3 = Ids<5>({6, 66, 76, 106, 132});
constexpr auto kSet4 = Ids<5>({0, 255, 260, 270, 275});
constexpr auto kSet5 = Ids<9>({242, 251, 256, 261, 262, 272, 276, 313, 392});
constexpr auto kSet6 = Ids<8>({57, 217, 218, 219, 220, 277, 513, 514});
// 416 falls between 474 and 476, so a binary search would miss it; this set is left out of the
// order check and IsInHeaderSet scans it linearly.
constexpr auto kSet7 = Ids<8>({472, 473, 474, 416, 476, 477, 478, 479});   // a list: stored order
constexpr auto kSet9 = Ids<6>({107, 121, 132, 143, 151, 273});
constexpr auto kSet10 = Ids<7>({139, 141, 142, 148, 155, 169, 170});
constexpr auto kSet11 = Ids<7>({800, 879, 883, 884, 893, 996, 998});
constexpr auto kSet12 = Ids<8>({143, 144, 146, 149, 151, 158, 190, 191});
constexpr auto kSet13 = Ids<8>({750, 755, 809, 861, 870, 915, 1121, 1122});
constexpr auto kSet14 = Ids<9>({145, 147, 150, 154, 156, 160, 167, 174, 175});
constexpr auto kSet15 = Ids<10>({746, 826, 882, 894, 963, 964, 997, 1025, 1026, 1044});
constexpr auto kSet16 = Ids<8>({152, 153, 164, 165, 171, 172, 186, 187});
constexpr auto kSet17 = Ids<3>({747, 1000, 1103});
constexpr auto kSet18 = Ids<3>({743, 1104, 1105});
constexpr auto kSet19 = Ids<8>({176, 177, 178, 179, 181, 182, 183, 184});
constexpr auto kSet20 = Ids<7>({1058, 1060, 1061, 1062, 1063, 1094, 1096});
constexpr auto kSet21 = Ids<2>({157, 159});
// Holds exactly the members of sets 19, 23 and 24 together (8 + 9 + 3 = 20); the arrays are
// independent, so editing one of those sets leaves this one unchanged.
constexpr auto kSet22 = Ids<20>({133, 134, 135, 136, 137, 161, 162, 163, 168, 176, 177, 178, 179, 181, 182, 183, 184,
                                 185, 188, 189});
constexpr auto kSet23 = Ids<9>({136, 137, 161, 162, 163, 168, 185, 188, 189});
constexpr auto kSet24 = Ids<3>({133, 134, 135});
constexpr auto kSet25 = Ids<5>({156, 211, 242, 243, 544});
constexpr auto kSet26 = Ids<19>({6, 11, 12, 15, 18, 20, 21, 23, 24, 36, 37, 38, 39, 42, 49, 52, 65, 256, 267});
// The three long runs give 6 + 6 + 7 ids and the rest 3 + 2 + 4 + 2, 30 in all.
constexpr auto kSet27 = Ids<30>({{789, 794}, {886, 891}, {933, 939}, 966, 968, 969, 1106, 1107, {1112, 1115}, 1140, 1141});
constexpr auto kSet28 = Ids<6>({725, 726, 727, 728, 729, 730});
constexpr auto kSet29 = Ids<1>({712});
constexpr auto kSet30 = Ids<2>({731, 732});
constexpr auto kSet31 = Ids<16>({119, 145, 156, 157, 237, 238, 288, 323, 324, 398, 402, 429, 494, 496, 511, 539});
constexpr auto kSet32 = Ids<21>({430, 431, 432, 442, 443, 444, 454, 455, 456, 466, 467, 468, 478, 479, 480, 490, 491,
                                 492, 502, 503, 504});

// Membership and k-th draws rely on ascending order; set 7 is the one list.
static_assert(StrictlyAscending(kSet2) && StrictlyAscending(kSet3) && StrictlyAscending(kSet4) &&
              StrictlyAscending(kSet5) && StrictlyAscending(kSet6) && StrictlyAscending(kSet9) &&
              StrictlyAscending(kSet10) && StrictlyAscending(kSet11) && StrictlyAscending(kSet12) &&
              StrictlyAscending(kSet13) && StrictlyAscending(kSet14) && StrictlyAscending(kSet15) &&
              StrictlyAscending(kSet16) && StrictlyAscending(kSet17) && StrictlyAscending(kSet18) &&
              StrictlyAscending(kSet19) && StrictlyAscending(kSet20) && StrictlyAscending(kSet21) &&
              StrictlyAscending(kSet22) && StrictlyAscending(kSet23) && StrictlyAscending(kSet24) &&
              StrictlyAscending(kSet25) && StrictlyAscending(kSet26) && StrictlyAscending(kSet27) &&
              StrictlyAscending(kSet28) && StrictlyAscending(kSet29) && StrictlyAscending(kSet30) &&
              StrictlyAscending(kSet31) && StrictlyAscending(kSet32));

// IsInHeaderSet compares against this number to choose a linear scan; it has to name the one set
// missing from the order check above.
constexpr int kStoredOrderSet = 7;

// Indexed by set number; 0 and 8 name no set.
constexpr std::array<std::span<const int32_t>, kHeaderSetCount + 1> kHeaderSets = {
    std::span<const int32_t>{}, kSet1, kSet2, kSet3, kSet4, kSet5, kSet6, kSet7, std::span<const int32_t>{},
    kSet9, kSet10, kSet11, kSet12, kSet13, kSet14, kSet15, kSet16, kSet17, kSet18, kSet19, kSet20,
    kSet21, kSet22, kSet23, kSet24, kSet25, kSet26, kSet27, kSet28, kSet29, kSet30, kSet31, kSet32,
};

// ---- table 33: class skill lists ----------------------------------------------

constexpr auto kSkillList0 = Ids<30>({{6, 35}});
// The run 36 to 65 gives 30 ids and the three extras make 33.
constexpr auto kSkillList1 = Ids<33>({{36, 65}, 369, 376, 383});
constexpr auto kSkillList2 = Ids<32>({{66, 95}, 367, 381});
constexpr auto kSkillList3 = Ids<33>({{96, 125}, 364, 371, 378});
// Eight single ids, the 19 ids of 137 to 155 and 368 give 28; 127, 129 and 136 are not in the
// list.
constexpr auto kSkillList4 = Ids<28>({126, 128, 130, 131, 132, 133, 134, 135, {137, 155}, 368});
constexpr auto kSkillList5 = Ids<31>({{221, 250}, 370});
constexpr auto kSkillList6 = Ids<31>({{251, 280}, 366});
// Lists 7 and 8 are in no ascending order and have no order check; ClassSkillList hands them out
// as stored, so this order is what callers see.
constexpr auto kSkillList7 = Ids<13>({73, 254, 274, 259, 269, 265, 280, 255, 270, 275, 257, 266, 277});
// Every id here also appears in list 1 (36 to 65 plus 369, 376 and 383).
constexpr auto kSkillList8 = Ids<20>({39, 45, 44, 55, 59, 369, 64, 38, 49, 48, 53, 43, 36, 47, 46, 51, 56, 383, 62, 376});

// Indexed by list number; the size is kClassSkillLists, so the nine initializers fill it exactly.
constexpr std::array<std::span<const int32_t>, kClassSkillLists> kSkillLists = {
    kSkillList0, kSkillList1, kSkillList2, kSkillList3, kSkillList4,
    kSkillList5, kSkillList6, kSkillList7, kSkillList8,
};

// ---- tables 34 and 35: level groups -------------------------------------------

struct LevelGroup {
    // Ascending, as checked below, because IsLevelInGroup binary-searches it.
    std::span<const int32_t> levels;
    // A string literal, so the pointer LevelGroupText returns stays valid for the whole run.
    const char* text;
};

// Group 0 has no levels, so IsLevelInGroup(0, level) is false for every level.
constexpr std::array<int32_t, 0> kGroup0{};
constexpr auto kGroup1 = Ids<2>({2, 8});
constexpr auto kGroup2 = Ids<3>({3, 9, 13});
constexpr auto kGroup3 = Ids<2>({4, 38});
constexpr auto kGroup4 = Ids<3>({5, 10, 14});
constexpr auto kGroup5 = Ids<3>({6, 11, 15});
constexpr auto kGroup6 = Ids<3>({7, 12, 16});
constexpr auto kGroup7 = Ids<3>({17, 18, 19});
constexpr auto kGroup8 = Ids<5>({{21, 25}});
constexpr auto kGroup9 = Ids<3>({26, 27, 28});
constexpr auto kGroup10 = Ids<5>({{29, 33}});
constexpr auto kGroup11 = Ids<4>({{34, 37}});
constexpr auto kGroup12 = Ids<1>({39});
constexpr auto kGroup13 = Ids<3>({41, 55, 59});
constexpr auto kGroup14 = Ids<4>({42, 56, 57, 60});
constexpr auto kGroup15 = Ids<4>({43, 62, 63, 64});
constexpr auto kGroup16 = Ids<4>({44, 58, 61, 65});
// Level 46 plus the seven levels 66 to 72.
constexpr auto kGroup17 = Ids<8>({46, {66, 72}});
constexpr auto kGroup18 = Ids<7>({47, 48, 49, 51, 52, 53, 54});
constexpr auto kGroup19 = Ids<1>({74});
constexpr auto kGroup20 = Ids<3>({76, 84, 85});
constexpr auto kGroup21 = Ids<4>({77, 86, 87, 90});
constexpr auto kGroup22 = Ids<4>({78, 88, 89, 91});
constexpr auto kGroup23 = Ids<3>({79, 92, 93});
constexpr auto kGroup24 = Ids<3>({80, 94, 95});
constexpr auto kGroup25 = Ids<3>({81, 96, 97});
constexpr auto kGroup26 = Ids<4>({82, 83, 98, 99});
constexpr auto kGroup27 = Ids<3>({100, 101, 102});
constexpr auto kGroup28 = Ids<2>({104, 105});
constexpr auto kGroup29 = Ids<2>({106, 107});
constexpr auto kGroup30 = Ids<1>({108});
constexpr auto kGroup31 = Ids<2>({110, 111});
constexpr auto kGroup32 = Ids<3>({112, 113, 114});
constexpr auto kGroup33 = Ids<3>({115, 116, 117});
constexpr auto kGroup34 = Ids<2>({118, 119});
constexpr auto kGroup35 = Ids<4>({{121, 124}});
constexpr auto kGroup36 = Ids<3>({125, 126, 127});
constexpr auto kGroup37 = Ids<4>({{128, 131}});

// Group 0 is not listed; being empty, it would pass anyway.
static_assert(StrictlyAscending(kGroup1) && StrictlyAscending(kGroup2) && StrictlyAscending(kGroup3) &&
              StrictlyAscending(kGroup4) && StrictlyAscending(kGroup5) && StrictlyAscending(kGroup6) &&
              StrictlyAscending(kGroup7) && StrictlyAscending(kGroup8) && StrictlyAscending(kGroup9) &&
              StrictlyAscending(kGroup10) && StrictlyAscending(kGroup11) && StrictlyAscending(kGroup12) &&
              StrictlyAscending(kGroup13) && StrictlyAscending(kGroup14) && StrictlyAscending(kGroup15) &&
              StrictlyAscending(kGroup16) && StrictlyAscending(kGroup17) && StrictlyAscending(kGroup18) &&
              StrictlyAscending(kGroup19) && StrictlyAscending(kGroup20) && StrictlyAscending(kGroup21) &&
              StrictlyAscending(kGroup22) && StrictlyAscending(kGroup23) && StrictlyAscending(kGroup24) &&
              StrictlyAscending(kGroup25) && StrictlyAscending(kGroup26) && StrictlyAscending(kGroup27) &&
              StrictlyAscending(kGroup28) && StrictlyAscending(kGroup29) && StrictlyAscending(kGroup30) &&
              StrictlyAscending(kGroup31) && StrictlyAscending(kGroup32) && StrictlyAscending(kGroup33) &&
              StrictlyAscending(kGroup34) && StrictlyAscending(kGroup35) && StrictlyAscending(kGroup36) &&
              StrictlyAscending(kGroup37));

// Row n is group n, pairing kGroup n with its text; group 0 pairs no levels with the empty text.
constexpr std::array<LevelGroup, kLevelGroups> kLevelGroupTable = {{
    {kGroup0, ""},
    {kGroup1, "the Blood Moor and Den of Evil"},
    {kGroup2, "the Cold Plains and the Cave"},
    {kGroup3, "the Stony Field and Tristram"},
    {kGroup4, "the Dark Wood and the Underground Passage"},
    {kGroup5, "the Black Marsh and the Hole"},
    {kGroup6, "the Tamoe Highland and the Pit"},
    {kGroup7, "the Burial Ground and Mausoleum"},
    {kGroup8, "the Forgotten Tower"},
    {kGroup9, "the Outer Cloister and Barracks"},
    {kGroup10, "the Jail, Inner Cloister, and Cathedral"},
    {kGroup11, "the Catacombs"},
    {kGroup12, "the Cow Level"},
    {kGroup13, "the Rocky Waste and the Stony Tomb"},
    {kGroup14, "the Dry Hills and the Halls of the Dead"},
    {kGroup15, "the Far Oasis and the Maggot Lair"},
    {kGroup16, "the Lost City, Ancient Tunnels, and Claw Viper Temple"},
    {kGroup17, "the Canyon of the Magi and Tal Rasha's Tomb"},
    {kGroup18, "the Lut Gholein Sewers and the Palace Cellars"},
    {kGroup19, "the Arcane Sanctuary"},
    {kGroup20, "the Spider Forest, Arachnid Lair, and Spider Cavern"},
    {kGroup21, "the Great Marsh and the Swampy Pit"},
    {kGroup22, "the Flayer Jungle and the Flayer Dungeon"},
    {kGroup23, "Lower Kurast and the Kurast Sewers"},
    {kGroup24, "the Kurast Bazaar, Ruined Temple, and Disused Fane"},
    {kGroup25, "Upper Kurast, the Forgotten Reliquary, and Forgotten Temple"},
    {kGroup26, "Travincal, the Ruined Fane, and Disused Reliquary"},
    {kGroup27, "the Durance of Hate"},
    {kGroup28, "the Outer Steppes and the Plains of Despair"},
    {kGroup29, "the City of the Damned and the River of Flame"},
    {kGroup30, "Chaos Sanctuary"},
    {kGroup31, "the Bloody Foothills and the Frigid Highlands"},
    {kGroup32, "the Arreat Plateau, Crystalline Passage, and Frozen River"},
    {kGroup33, "the Glacial Trail, Drifter Cavern, and Frozen Tundra"},
    {kGroup34, "the Ancients' Way and the Icy Cellar"},
    {kGroup35, "Nihlathak's Temple"},
    {kGroup36, "Abaddon, the Pit of Acheron, and the Infernal Pit"},
    {kGroup37, "the Worldstone Keep and Throne of Destruction"},
}};

// ---- tables 36 and 37: cast rates ----------------------------------------------

struct CastRateRow {
    // The lookup key; keys must stay unique and ascending for the lower_bound in FindCastRate,
    // which the check below enforces.
    int32_t key;
    std::span<const int32_t> breakpoints;   // table 36, ascending
    int32_t baseFrames;                     // table 37
};

constexpr auto kBreakpoints0 = Ids<8>({7, 14, 22, 32, 48, 68, 99, 152});
constexpr auto kBreakpoints1 = Ids<6>({9, 20, 37, 63, 105, 200});
constexpr auto kBreakpoints2 = Ids<6>({9, 18, 30, 48, 75, 125});
constexpr auto kBreakpoints3 = Ids<6>({9, 18, 30, 48, 75, 125});
constexpr auto kBreakpoints4 = Ids<6>({9, 20, 37, 63, 105, 200});
constexpr auto kBreakpoints5 = Ids<8>({4, 10, 19, 30, 46, 68, 99, 163});
constexpr auto kBreakpoints6 = Ids<7>({8, 16, 27, 42, 65, 102, 174});
constexpr auto kBreakpoints139 = Ids<5>({9, 20, 42, 86, 280});
constexpr auto kBreakpoints140 = Ids<9>({5, 10, 16, 24, 37, 54, 86, 152, 360});
constexpr auto kBreakpoints143 = Ids<8>({7, 15, 23, 35, 52, 78, 117, 194});
static_assert(StrictlyAscending(kBreakpoints0) && StrictlyAscending(kBreakpoints1) &&
              StrictlyAscending(kBreakpoints2) && StrictlyAscending(kBreakpoints3) &&
              StrictlyAscending(kBreakpoints4) && StrictlyAscending(kBreakpoints5) &&
              StrictlyAscending(kBreakpoints6) && StrictlyAscending(kBreakpoints139) &&
              StrictlyAscending(kBreakpoints140) && StrictlyAscending(kBreakpoints143));

// Ordered by key, as the map they stand for.
constexpr std::array<CastRateRow, 10> kCastRates = {{
    {0, kBreakpoints0, 19},
    {1, kBreakpoints1, 13},
    {2, kBreakpoints2, 15},
    {3, kBreakpoints3, 15},
    {4, kBreakpoints4, 13},
    {5, kBreakpoints5, 18},
    {6, kBreakpoints6, 16},
    {139, kBreakpoints139, 16},
    {140, kBreakpoints140, 16},
    {143, kBreakpoints143, 19},
}};
// Projects each row to its key and rejects any pair not strictly ascending, so at most one row can
// match a key.
static_assert(std::ranges::adjacent_find(kCastRates, std::greater_equal<>{}, &CastRateRow::key) == kCastRates.end());

const CastRateRow* FindCastRate(int32_t key) {
    // lower_bound finds the first row whose key is not below the request: key 141 lands on the row
    // for 143, which fails the equality test, and key 200 lands past the end; both give null.
    const auto row = std::ranges::lower_bound(kCastRates, key, std::less<>{}, &CastRateRow::key);
    return row != kCastRates.end() && row->key == key ? &*row : nullptr;
}

// ---- quest items --------------------------------------------------------------------

constexpr std::array<std::array<char, 4>, kQuestItemCodeCount> kQuestItemCodes = {{
    {'b', 'k', 's', ' '}, {'b', 'k', 'd', ' '}, {'h', 'd', 'm', ' '}, {'t', 'r', '1', ' '},
    {'a', 's', 's', ' '}, {'b', 'o', 'x', ' '}, {'m', 's', 'f', ' '}, {'v', 'i', 'p', ' '},
    {'h', 's', 't', ' '}, {'j', '3', '4', ' '}, {'q', '3', '4', ' '}, {'x', 'y', 'z', ' '},
    {'q', 'e', 'y', ' '}, {'q', 'h', 'r', ' '}, {'q', 'b', 'r', ' '}, {'q', 'f', '1', ' '},
    {'q', 'f', '2', ' '}, {'b', 'b', 'b', ' '}, {'m', 's', 's', ' '}, {'h', 'f', 'h', ' '},
    {'i', 'c', 'e', ' '}, {'t', 'r', '2', ' '}, {' ', ' ', ' ', ' '},
}};

// binary_search needs ascending input, so only spans with a passing order check may come here; an
// empty span gives false.
bool IsInAscending(std::span<const int32_t> members, int32_t id) {
    return std::ranges::binary_search(members, id);
}

}  // namespace

std::span<const int32_t> HeaderSet(int set) {
    // Sets 0 and 8 pass this check but hold empty spans, so they behave like unknown numbers; 33
    // or -1 return empty here.
    if (set < 0 || set > kHeaderSetCount) return {};
    return kHeaderSets[set];
}

bool IsInHeaderSet(int set, int32_t id) {
    const std::span<const int32_t> members = HeaderSet(set);
    // Set 7 is not sorted, so std::ranges::find walks it; every other set is binary-searched.
    if (set == kStoredOrderSet) return std::ranges::find(members, id) != members.end();
    return IsInAscending(members, id);
}

int32_t DrawFromSet(std::span<const int32_t> members) {
    if (members.empty()) return -1;   // a draw % 0 would be undefined
    // Each call uses one random number; with set 3 (five members) a draw of 12 picks index 2, id
    // 76.
    return members[static_cast<size_t>(NextRandom()) % members.size()];
}

std::span<const int32_t> ClassSkillList(int list) {
    // Lists 0 to 8 are valid; any other number gives an empty list.
    if (list < 0 || list >= kClassSkillLists) return {};
    return kSkillLists[list];
}

std::span<const int32_t> LevelGroupLevels(int group) {
    // Groups 0 to 37 are valid; the same bound guards LevelGroupText.
    if (group < 0 || group >= kLevelGroups) return {};
    return kLevelGroupTable[group].levels;
}

const char* LevelGroupText(int group) {
    // An unknown group gets an empty literal, so the result is never null.
    if (group < 0 || group >= kLevelGroups) return "";
    return kLevelGroupTable[group].text;
}

// An unknown group yields an empty span, so the search returns false.
bool IsLevelInGroup(int group, int32_t level) { return IsInAscending(LevelGroupLevels(group), level); }

// Breakpoints and base frames come from the same row, so for any key both are present or both are
// nullopt.
std::optional<std::span<const int32_t>> CastRateBreakpoints(int32_t key) {
    const CastRateRow* row = FindCastRate(key);
    if (row == nullptr) return std::nullopt;
    return row->breakpoints;
}

std::optional<int32_t> CastRateBaseFrames(int32_t key) {
    const CastRateRow* row = FindCastRate(key);
    if (row == nullptr) return std::nullopt;
    return row->baseFrames;
}

// -1 at position 0 is the smallest value, so the first array still passes the ascending check.
static_assert(StrictlyAscending(gWaveMonsterClasses) && StrictlyAscending(gWaveMonsterClassesAlt));

// The only mutable object in this file; it starts empty.
std::map<int32_t, int32_t> gRememberedPlayerCount;

// Exposes all 23 codes, the all-space one included.
std::span<const std::array<char, 4>> QuestItemCodes() { return kQuestItemCodes; }

bool IsQuestItemCode(const char* code) {
    if (code == nullptr) return false;
    // memcmp reads four bytes from code, so code must point to at least four readable bytes; the C
    // string "bks" compares its terminating zero against the table's trailing space and does not
    // match, while "bks " does.
    return std::ranges::any_of(kQuestItemCodes,
                               [code](const std::array<char, 4>& known) { return std::memcmp(known.data(), code, 4) == 0; });
}

// clang-format on
}   // namespace mrvn
