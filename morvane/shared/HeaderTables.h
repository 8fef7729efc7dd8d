// The shared id tables of the game-side rules, numbered 1 to 37: id sets 1 to
// 32 (header set n), the class skill lists (33), the level groups and their
// names (34, 35) and the cast rates (36, 37), plus a few process-wide objects
// of the same kind. The data is constant and lives in the module image, so it
// exists before any hook runs and every reader sees the same values.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>

namespace mrvn {

inline constexpr int kHeaderSetCount = 32;            // sets 1..32; there is no set 8
inline constexpr int kClassSkillLists = 9;            // table 33
inline constexpr int kCharacterClassSkillLists = 7;   // lists 0..6 of table 33, by character class
inline constexpr int kLevelGroups = 38;               // tables 34 and 35, groups 0..37

// The members of header set n in ascending order (set 7: its stored order);
// empty for a number that names no set.
std::span<const int32_t> HeaderSet(int set);
// Membership by lookup; no for any id outside the members, negative ids included.
bool IsInHeaderSet(int set, int32_t id);

// The member at position rand() % size (ascending order) of a set, or -1 for an
// empty set, which draws nothing.
int32_t DrawFromSet(std::span<const int32_t> members);
inline int32_t DrawFromHeaderSet(int set) { return DrawFromSet(HeaderSet(set)); }

// Table 33: skill list 0..8 in stored order (0..6 indexed by character class).
std::span<const int32_t> ClassSkillList(int list);

// Tables 34 and 35: the levels of group 0..37 (ascending) and its text. An
// unknown group has no levels and the empty text.
std::span<const int32_t> LevelGroupLevels(int group);
const char* LevelGroupText(int group);
bool IsLevelInGroup(int group, int32_t level);

// Tables 36 and 37, keyed by character class (0..6) or by state 139, 140, 143.
// A key without a row gives nullopt: there is no default row.
std::optional<std::span<const int32_t>> CastRateBreakpoints(int32_t key);
std::optional<int32_t> CastRateBaseFrames(int32_t key);

// The wave monster classes of the monster AI: a draw of -1 (position 0) goes
// on to the alternative set.
inline constexpr std::array<int32_t, 5> gWaveMonsterClasses = {-1, 923, 924, 926, 927};
inline constexpr std::array<int32_t, 4> gWaveMonsterClassesAlt = {928, 929, 930, 931};

// Player counts remembered by the monster AI, by a unit's initial seed. Empty
// at load; used on the game server's thread only.
extern std::map<int32_t, int32_t> gRememberedPlayerCount;

// The quest items' four-character codes ("    " included).
inline constexpr int kQuestItemCodeCount = 23;
std::span<const std::array<char, 4>> QuestItemCodes();
bool IsQuestItemCode(const char* code);   // compares the first four characters

}   // namespace mrvn
