// Player-versus-player damage scaling per attacker, skill and element.
#include "morvane/rules/PvpDamage.h"

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

// A factor equal to 0.0 is skipped by AddPvpSkillPercentages, so that key keeps the base or
// default.
constexpr double kNone = 0.0;   // a dash in the table: the row sets nothing
constexpr double kDefaultPercent = 100.0;
constexpr uint32_t kUnitFlagNegative = 0x80000000u;   // flag word +0xC4 read as negative
// Difficulty 2 selects factorHell, base 6 and the full base for the base-scaled monster class.
constexpr int32_t kHardestDifficulty = 2;

constexpr int32_t kCappedSkillLimit = 63;
// Byte offset 0x44 is word 17 of the damage record; smite hits cap it at 63.
constexpr int32_t kCappedSkillFieldAt = 0x44;

// Linear search over the seven keys; an unknown key gives -1, so Set ignores it, Has is false and
// Get returns its default.
int KeyIndex(int32_t key) {
    for (int i = 0; i < kPvpKeyCount; ++i)
        if (kPvpKeys[i] == key) return i;
    return -1;
}

bool FlagWordNegative(const Unit* unit) { return (unit->flags & kUnitFlagNegative) != 0; }
// The class range is inclusive at both ends.
bool IsMonsterOfClass(const Unit* unit, int32_t first, int32_t last) {
    return unit->type == kUnitMonster && unit->classId >= first && unit->classId <= last;
}

// The skill that hits a player: the one player data +0x194 names while a
// missile's damage applies, else the low 16 bits of the owner's active skill
// record's first field; 337 counts as 383.
int32_t SkillHittingPlayer(Unit* defender, Unit* owner) {
    int32_t skill = 0;
    // A non-zero hittingSkill in the defender's player data wins; 0 means none and falls back to
    // the owner's active skill.
    if (const PlayerData* data = PlayerDataOf(defender)) skill = data->hittingSkill;
    if (skill == 0) {
        UnitSkill* active = D2COMMON_GetUnitActiveSkill(owner);
        if (active != nullptr && active->record != nullptr)
            skill = static_cast<int16_t>(static_cast<uint16_t>(active->record->id));
    }
    // Mapping the skill to 383 makes it use row 383 of the skill table.
    return skill == kCountedAs383Skill ? 383 : skill;
}

// Every element of the host's table in use is scaled by its key's percentage
// or the default; an amount offset outside the record is skipped.
void ScaleElements(DamageRecord* damage, const PvpPercentages& percentages) {
    // Key 0 holds the value for every element without its own key, or 100 when unset; with key 0
    // at 16 and the fire key at 24, fire damage uses 24 and every other element 16.
    const double fallback = percentages.Get(0, kDefaultPercent);
    const DamageElementEntry* elements = CellTarget<DamageElementEntry>(D2GAME_DamageTypeTable);
    // Without the host's element table nothing is scaled, yet the hit still goes on with 100.
    if (elements == nullptr) return;
    for (int i = 0; i < kDamageElements; ++i) {
        const DamageElementEntry& element = elements[i];
        if (element.inUse == 0) continue;
        int32_t* amount = DamageAmountAt(damage, element.amountOffset);
        if (amount == nullptr) continue;
        *amount = ScalePercent(*amount, 100, percentages.Get(element.resistStat, fallback));
    }
}

// Leave lets the hit go on unscaled, Apply scales each element, and Cancel clears the damage
// record and returns 0.
enum class Decision { Leave, Apply, Cancel };

// Who hits whom decides the percentages; a hit between players takes the
// skill table.
Decision Decide(PvpHitContext* context, Unit* attacker, Unit* defender, PvpPercentages* percentages) {
    GameInstance* game = context->game;
    // For a non-player defender the percentages depend only on the Ord11104, Ord10064 and Ord10278
    // tests, the flag word and the areas.
    if (defender->type != kUnitPlayer) {
        if (D2COMMON_Ord11104(attacker) != 0) {
            if (D2COMMON_Ord11104(defender) != 0) {
                // When both units pass Ord11104, every element is scaled to 25.
                percentages->Set(0, 25.0);
                return Decision::Apply;
            }
            // The row takes the unit alone; this rule names a leading 0 as well
            // (not confirmed against the host, see the row).
            if (D2COMMON_Ord10064(defender) == 0 || context->source == nullptr) return Decision::Leave;
            // The source's percent applies to every element.
            percentages->Set(0, static_cast<double>(context->source->percent));
            return Decision::Apply;
        }
        if (D2COMMON_Ord10278(attacker) != 0 && FlagWordNegative(defender)) {
            // Defenders passing Ord11104 keep 100; others take 300.
            percentages->Set(0, D2COMMON_Ord11104(defender) != 0 ? 100.0 : 300.0);
            return Decision::Apply;
        }
        if (D2COMMON_Ord11104(defender) == 0 && FlagWordNegative(defender) && IsUnitInLevelWithTownArea(attacker) &&
            IsEitherUnitInProtectedArea(attacker, defender, game)) {
            return Decision::Cancel;
        }
        return Decision::Leave;
    }

    // A player defender: the attacker's owner decides; a monster owner gives 100 for a plain
    // attacker and 50 otherwise.
    Unit* owner = GetOwnerUnit(attacker, true);
    if (owner == nullptr) return Decision::Leave;
    if (owner->type == kUnitMonster) {
        const bool plain = D2COMMON_Ord11104(attacker) == 0 && !FlagWordNegative(attacker);
        percentages->Set(0, plain ? 100.0 : 50.0);
        return Decision::Apply;
    }
    // An owner that is not a player (an object): the hit goes on as it is.
    if (owner->type != kUnitPlayer) return Decision::Leave;
    // Any player-owned hit in a protected area is cancelled before any skill lookup.
    if (IsEitherUnitInProtectedArea(owner, defender, game)) return Decision::Cancel;

    int32_t skill = SkillHittingPlayer(defender, owner);
    // A minion-class attacker always uses the minion skill's rows, whatever skill its owner has
    // active.
    if (IsMonsterOfClass(attacker, kMonsterClassMinionFirst, kMonsterClassMinionLast)) skill = kMinionHitSkill;
    const double base = PvpBasePercent(game, attacker);
    const int32_t difficulty = game != nullptr ? game->difficulty : 0;
    if (IsMonsterOfClass(attacker, kMonsterClassScaledByBase, kMonsterClassScaledByBase)) {
        // At base 16 in normal this is 16 × 0.7 = 11.2; in hell the base of 6 stands.
        percentages->Set(0, difficulty == kHardestDifficulty ? base : base * 0.7);
        return Decision::Apply;
    }
    if (IsMonsterOfClass(attacker, kMonsterClassPoisonKey, kMonsterClassPoisonKey)) {
        percentages->Set(0, base);
        // Base 16 gives key 45 a value of 2.4.
        percentages->Set(45, base * 0.15);
        return Decision::Apply;
    }
    percentages->Set(0, base);
    // Base first, then the skill's rows override their keys: skill 7 at base 16 makes fire 24 and
    // leaves the rest at 16; in hell it is 6 × 1.25 = 7.5.
    AddPvpSkillPercentages(skill, difficulty, base, percentages);
    // Smite hits also cap word 17 of the damage at 63 and set kHit8.
    if (skill == kSmiteSkill) {
        DamageRecord* damage = context->damage;
        if (damage != nullptr) {
            int32_t& capped = damage->words[kCappedSkillFieldAt / 4];
            if (capped > kCappedSkillLimit) capped = kCappedSkillLimit;
            damage->hitFlags |= kHit8;
        }
    }
    return Decision::Apply;
}

}   // namespace

// clang-format off
const PvpSkillRow kPvpSkillRows[] = {
    {2, kStatDamageResist, 1, 1},                         {4, kStatDamageResist, 1, 1},
    {kStoppedUnderGuardSkill, kStatDamageResist, 1, 1},   {6, kStatMagicResist, kNone, 1.3},
    {7, kStatFireResist, 1.5, 1.25},                      {10, kStatDamageResist, 0.8, 0.8},
    {11, kStatColdResist, 1.5, 1.25},                     {14, kStatLightningResist, 0.17, kNone},
    {15, kStatPoisonResist, 0.85, 0.8},                   {20, kStatLightningResist, 0.8, 1},
    {21, kStatColdResist, 2, 1.5},                        {22, 0, 1.15, 1.2},
    {24, kStatLightningResist, 1.3, kNone},               {25, kStatPoisonResist, 0.9, 0.55},
    {26, kStatDamageResist, 0.65, kNone},                 {27, kStatFireResist, 2, 1.55},
    {31, kStatColdResist, 2, 1.6},                        {32, 0, 0.7, 1},
    {35, kStatDamageResist, 1, kNone},                    {36, kStatFireResist, 0.75, 1.35},
    {38, kStatLightningResist, 1.7, 0.75},                {39, kStatColdResist, 1.1, 1.45},
    {41, kStatFireResist, 1.25, 1},                       {kMouseKeepingSkill, kStatLightningResist, 0.1, 0.1},
    {44, kStatColdResist, 1.85, 1.4},                     {45, kStatColdResist, 1.5, 1.45},
    {55, kStatColdResist, 1.5, 1.45},                     {46, kStatFireResist, 1.3, 1},
    {47, kStatFireResist, 0.9, 1.3},                      {48, kStatLightningResist, 1.75, 1.5},
    {49, kStatLightningResist, 1.8, 2},                   {51, kStatFireResist, 0.9, 1.2},
    {53, kStatLightningResist, 1.2, 1},                   {56, 0, 0.65, 0.9},
    {57, kStatLightningResist, 0.3, 0.35},                {59, kStatColdResist, 1, 1.3},
    {kMinionHitSkill, kStatFireResist, 0.3, 0.8},         {64, kStatColdResist, 1.5, 1.3},
    {67, kStatMagicResist, 0.4, 0.35},                    {73, kStatPoisonResist, 1.5, 1.25},
    {92, kStatPoisonResist, 1.5, 1.25},                   {238, kStatPoisonResist, 1.5, 1.25},
    {74, 0, 0.65, 1},                                     {83, kStatPoisonResist, 0.85, 0.6},
    {84, kStatMagicResist, 0.55, 0.45},                   {93, kStatMagicResist, 0.3, 0.15},
    {kSmiteSkill, kStatDamageResist, 0.85, 0.75},         {101, kStatMagicResist, 0.65, 0.65},
    {kMissileHitSkill, kStatFireResist, 1.25, 0.5},       {106, kStatDamageResist, 0.75, 0.85},
    {107, kStatDamageResist, 0.7, 0.7},                   {kChainedBurstSkill, kStatDamageResist, 1, kNone},
    {kChainedBurstSkill, kStatFireResist, 2, kNone},      {kChainedBurstSkill, kStatColdResist, 2, kNone},
    {kChainedBurstSkill, kStatLightningResist, 2, kNone}, {112, kStatMagicResist, 0.6, 0.4},
    {121, 0, 0.55, 0.65},                                 {133, kStatDamageResist, 2, kNone},
    {140, kStatDamageResist, 1.15, 1.15},                 {144, kStatMagicResist, 0.5, kNone},
    {147, kStatDamageResist, 2, 1.25},                    {151, kStatDamageResist, 0.7, 0.95},
    {152, kStatDamageResist, 1.25, kNone},                {154, kStatDamageResist, 1.35, 1.25},
    {221, 0, 0.6, 1},                                     {222, kStatPoisonResist, 0.15, 0.15},
    {225, kStatFireResist, 1.5, 1.2},                     {229, 0, 0.9, 0.8},
    {230, kStatColdResist, 2, kNone},                     {233, kStatDamageResist, 1.5, kNone},
    {239, kStatFireResist, 3, kNone},                     {243, kStatDamageResist, 1.75, kNone},
    {244, 0, 0.45, 0.45},                                 {245, kStatDamageResist, 0.55, 0.4},
    {249, kStatDamageResist, 0.3, 0.35},                  {kStunSkill, kStatDamageResist, 0.3, 0.35},
    {250, kStatColdResist, 1.5, kNone},                   {253, kStatMagicResist, 0.2, 0.1},
    {257, kStatDamageResist, 0.85, 0.75},                 {266, kStatDamageResist, 1, 0.75},
    {281, kStatFireResist, 0.6, kNone},                   {313, kStatLightningResist, 0.35, 0.4},
    {392, kStatLightningResist, 0.35, 0.4},               {364, kStatMagicResist, 0.5, 0.5},
    {381, kStatMagicResist, 0.5, 0.5},                    {369, kStatColdResist, 1.9, 1.4},
    {371, kStatMagicResist, 0.15, 0.15},                  {376, kStatFireResist, 0.5, 0.9},
    {378, 0, 0.2, 0.2},                                   {383, kStatFireResist, 0.4, 0.8},
    {488, kStatDamageResist, 0.5, 1},
};
// clang-format on
const int kPvpSkillRowCount = sizeof kPvpSkillRows / sizeof kPvpSkillRows[0];

// Unknown keys are dropped; a later Set of the same key overwrites the earlier one.
void PvpPercentages::Set(int32_t key, double percent) {
    const int i = KeyIndex(key);
    if (i < 0) return;
    value[i] = percent;
    set[i] = true;
}
bool PvpPercentages::Has(int32_t key) const {
    const int i = KeyIndex(key);
    return i >= 0 && set[i];
}
// Unset or unknown keys return the given default.
double PvpPercentages::Get(int32_t key, double otherwise) const {
    const int i = KeyIndex(key);
    return i >= 0 && set[i] ? value[i] : otherwise;
}

double PvpBasePercent(GameInstance* game, Unit* attacker) {
    const int32_t difficulty = game != nullptr ? game->difficulty : 0;
    // Difficulty 1 gives 12 and 2 gives 6; any other value, including 0, gives 16; level 166 takes
    // 2 off, so normal there is 14.
    double base = difficulty == 1 ? 12.0 : difficulty == kHardestDifficulty ? 6.0 : 16.0;
    if (IsUnitInLevel166(attacker)) base -= 2.0;
    return base;
}

void AddPvpSkillPercentages(int32_t skill, int32_t difficulty, double base, PvpPercentages* percentages) {
    // All rows are scanned, so a skill with several rows (skill 111 has four) sets each of its
    // keys; two rows with the same skill and key leave the later one's value.
    for (int i = 0; i < kPvpSkillRowCount; ++i) {
        const PvpSkillRow& row = kPvpSkillRows[i];
        if (row.skill != skill) continue;
        const double factor = difficulty == kHardestDifficulty ? row.factorHell : row.factorNormal;
        if (factor != kNone) percentages->Set(row.key, base * factor);
    }
}

void ClearPvpDamageRecord(DamageRecord* damage) {
    if (damage == nullptr) return;
    // Words 0 to 19 inclusive, since 0x4C / 4 is 19, covering offsets 0x00 to 0x4C.
    for (int word = 0; word <= 0x4C / 4; ++word) damage->words[word] = 0;
    damage->pierce = 0;
    damage->field58 = 0;
    damage->hitClass = 0;
}

int32_t ApplyPvpDamageModifiers(PvpHitContext* context) {
    if (context == nullptr) return kPvpHitGoesOn;
    Unit* attacker = context->attacker;
    Unit* defender = context->defender;
    // A missing unit or a unit hitting itself returns 100 with no change.
    if (attacker == nullptr || defender == nullptr || attacker == defender) return kPvpHitGoesOn;
    PvpPercentages percentages;
    switch (Decide(context, attacker, defender, &percentages)) {
        case Decision::Leave: return kPvpHitGoesOn;
        case Decision::Cancel: ClearPvpDamageRecord(context->damage); return kPvpHitCancelled;
        case Decision::Apply:
            if (context->damage != nullptr) ScaleElements(context->damage, percentages);
            return kPvpHitGoesOn;
    }
    // Reached only for a value outside the three enumerators.
    return kPvpHitGoesOn;
}

}   // namespace mrvn

// Stdcall entry: returns 100 or 0 as an unsigned word.
extern "C" uint32_t MRVN_STDCALL ApplyPvpDamageModifiers(mrvn::PvpHitContext* context) {
    return static_cast<uint32_t>(mrvn::ApplyPvpDamageModifiers(context));
}
