"""The layer check: the real tree passes; a small tree of allowed includes and
id constants passes; each planted fault in a copy of it is found, with its
file and line."""
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
checker = os.path.join(here, "..", "..", "..", "scripts", "check-layers.py")

# Includes the check must let through: down, onto the shared level, forward
# in the feature order, outside headers in angle brackets, the shared record
# header. Id constants in their family header, and constants whose names only
# look like ids. Calls of the catalogue's id-taking routines with names for
# the ids (numbers elsewhere among their arguments), and the id tables below.
ALLOWED = {
    "platform/Platform.h": '#include <cstdint>\n',
    "morvane/core/Low.h": '#include "platform/Platform.h"\n',
    "morvane/binding/PatchRecords.h": '#include "morvane/core/Low.h"\n',
    "morvane/shared/Common.h": '#include "morvane/binding/PatchRecords.h"\n',
    "morvane/functions/First.h": '#include "morvane/shared/Common.h"\n',
    "morvane/rules/Beside.h": '#include "morvane/functions/First.h"\n#include "morvane/shared/Common.h"\n',
    "morvane/events/Middle.h": '#include "morvane/rules/Beside.h"\n',
    "morvane/skills/Later.h": '#include "morvane/events/Middle.h"\n#include "morvane/functions/First.h"\n',
    "morvane/client/High.h": '#include <vector>\n#include "morvane/core/Low.h"\n#include "morvane/skills/Later.h"\n',
    "morvane/top/Root.cpp": '#include "morvane/client/High.h"\n#include "platform/Platform.h"\n',
    "loader/Boot.cpp": '#include <windows.h>\n#include "loader/Boot.h"\n#include "platform/Platform.h"\n',
    "loader/Boot.h": '#pragma once\n',
    "lootglance/PatchRecord.h": '#include "morvane/binding/PatchRecords.h"\n',
    "lootglance/Apply.cpp": '#include "lootglance/PatchRecord.h"\n',
    "morvane/core/ids/StatIds.h": ('inline constexpr int32_t kNoStat = -1;\ninline constexpr int32_t kStatLife = 6;\n'
                                   'inline constexpr int32_t kStatSingleSkill = 107;   // a stat id, not a skill id\n'),
    "morvane/rules/Flags.h": ('constexpr int32_t kStatPointsPerMessage = 99, kStatOps = 16;\n'
                              'constexpr int kStatEntryCapacity = 64, kStatus = 3, kStats = 2;\n'
                              'int32_t Life(Unit* u) { return GetStat(u, kStatLife); }\n'),
    "morvane/core/ids/StateIds.h": 'inline constexpr int32_t kStateMoving = 18;\n',
    "morvane/binding/HostCatalogueRows.h": (
        "MRVN_THUNK(D2COMMON_SetUnitStat, D2COMMON, -10887, -10550, "
        "TYPED(void MRVN_STDCALL(Unit* unit, int32_t stat, int32_t value, int32_t layer)))\n"
        "MRVN_THUNK(D2COMMON_GetUnitState, D2COMMON, -10494, -10706, "
        "TYPED(int32_t MRVN_STDCALL(Unit* unit, int32_t state)))\n"
        "MRVN_THUNK(D2COMMON_AssignSkill, D2COMMON, -10302, 0, TYPED(UnitSkill* MRVN_STDCALL(Unit* unit, "
        "int32_t skillId, int32_t level, int32_t flag, const char* file, int32_t line)))\n"
        "MRVN_THUNK(D2COMMON_GetSkillFlags, D2COMMON, -10, 0, TYPED(uint32_t MRVN_STDCALL(UnitSkill* skill)))\n"),
    "morvane/rules/Calls.cpp": ('void Rule(Unit* u, bool on) {\n'
                                '    D2COMMON_SetUnitStat(u, kStatLife, 0, 0);   // D2COMMON_SetUnitStat(u, 6, 0, 0) in words\n'
                                '    D2COMMON_GetUnitState(u, on ? kStateMoving : Other(0));\n'
                                '    D2COMMON_AssignSkill(u, Skills()[0], 1, 0, nullptr, 0);\n'
                                '}\n'),
    "morvane/client/Panel.cpp": ('constexpr int32_t kAltarUiState = 10, kStateFlagListFlag8 = 16;\n'
                                 'constexpr uint8_t kTimedStateTimerType = 1;\n'
                                 'constexpr int32_t kStates = 3, kClientStateInGame = 4;\n'
                                 # One name, one value: the same value again (spelled otherwise), and
                                 # text constants, which may differ.
                                 'constexpr int32_t kPortalClass = 0x3C;\n'
                                 'void F() {\n    constexpr const char* kName = "F";\n}\n'
                                 'void G() {\n    constexpr const char* kName = "G";\n}\n'),
    "morvane/core/ids/SkillIds.h": 'inline constexpr int32_t kNoSkill = -1;\ninline constexpr int32_t kSmiteSkill = 97;\n',
    "morvane/client/Bar.cpp": ('constexpr int32_t kSkillLevelCap = 99, kSkillIdLine = 3259, kSkillIconSkills = 558;\n'
                               'constexpr int16_t kBossNameWithFixedSkillId = 37;\n'
                               'bool Smites(int32_t skill) { return skill == kSmiteSkill; }\n'),
    "morvane/core/ids/MonsterClasses.h": 'inline constexpr int32_t kMonsterClassGambler = 147;\n',
    "morvane/core/ids/TimedEventKinds.h": 'inline constexpr int32_t kTimedEventStateEnd = 12;\n',
    "morvane/core/ids/ItemQualities.h": 'inline constexpr int32_t kItemQualityUnique = 7;\n',
    "morvane/binding/Events.h": ('inline constexpr int kTimedEventTypes = 16;   // a count\n'
                                 'constexpr int32_t kTimedEventHandlerFirst = 0;\n'),
    "morvane/core/ids/StatListFlags.h": ('inline constexpr uint32_t kStatListFlag8 = 0x8;\n'
                                         'inline constexpr uint32_t kStatListMain = 0x80000000;   // not a stat id\n'),
    "morvane/core/ids/UnitEventTypes.h": 'inline constexpr int32_t kUnitEventHit = 5;\n',
    "morvane/events/Nodes.cpp": ('constexpr uint16_t kEventNodeRunning = 0x1;   // a flag of a node\n'
                                 'constexpr int32_t kModifierEventKinds = 6, kListTop = 40;\n'
                                 'constexpr uint8_t kTimerTypeUnitEvent = 4;   // a message timer type\n'),
    "morvane/binding/Tables.h": ('inline constexpr uint8_t kMonsterClassRefusesTimedStates = 0x10;   // a record flag\n'
                                 'constexpr int32_t kPortalClass = 60, kTreasureBurstClass = 949, kHitClass = 3;\n'),
    # Id tables: names for the ids the family names, numbers for the others
    # (13 has no name here); object classes are not monster classes, and a
    # row's other fields may hold any number. Own functions whose headers name
    # an id parameter, and an outbound bridge of the check's list, with names.
    "morvane/client/Timers.cpp": ('constexpr int32_t kShownStates[] = {13, kStateMoving};\n'
                                  'constexpr int32_t kSpecialObjectClasses[] = {147};\n'
                                  'struct AuraRow {\n    uint32_t bit;\n    int32_t state;\n};\n'
                                  'constexpr AuraRow kAuraRows[] = {{0x12, 13}, {18, kStateMoving}};\n'),
    "morvane/shared/Helpers.h": ('int32_t GetUnitStatValue(Unit* unit, int32_t stat, int32_t layer = 0);\n'
                                 'int32_t SkillFlags(UnitSkill* skill, int32_t mask);\n'),
    "morvane/skills/Uses.cpp": ('void F(Unit* u, UnitSkill* s, DamageRecord* d) {\n'
                                '    GetUnitStatValue(u, kStatLife, 0);\n'
                                '    SkillFlags(s, 4);\n'
                                '    MrvnOut_D2GAME_AddSkillDamage(static_cast<uint32_t>(kSmiteSkill), u, d, 1);\n'
                                '}\n'),
    # Own functions the host enters: their rows, a header that names them in
    # a comment, calls, a definition and a declaration of another function.
    "morvane/binding/Bridges.table": ("hook RuleHook stdcall sig=int32_t(Unit*) fallback=0   # a hook\n"
                                      "entry HandleThing GameMessageHandler fallback=none\n"),
    "morvane/client/Thing.h": ('#pragma once\n#include "morvane/binding/HostEdges.h"\n'
                               '// HandleThing: declared from its row (HostEdges.h).\n'
                               'void MRVN_STDCALL HandleOther(GameMessage* message);\n'),
    "morvane/client/Thing.cpp": ('void MRVN_STDCALL HandleThing(GameMessage* message) { HandleOther(message); }\n'
                                 'int32_t F(Unit* u) {\n    if (u) RuleHook(u);\n    return RuleHook(u);\n}\n'),
    "tests/morvane/rules/Fixture.cpp": ('constexpr int32_t kStatDodge = 338;   // a test picks its own rows\n'
                                        'constexpr int32_t kStateMoving = 18;\n'),
}

# (what is planted, file, its text, the line the check must print)
PLANTED = [
    ("an upward include", "morvane/core/Up.h", '#pragma once\n#include "morvane/client/High.h"\n',
     "morvane/core/Up.h:2: morvane/core includes morvane/client/High.h of morvane/client"),
    # Core stays below the binding: not even the generated header of the
    # hooks' declarations, nor the record header LootGlance may share.
    ("a core header including the generated binding header", "morvane/core/RegistryEmulation.h",
     '#pragma once\n#include "morvane/binding/HostEdges.h"\n',
     "morvane/core/RegistryEmulation.h:2: morvane/core includes morvane/binding/HostEdges.h of morvane/binding"),
    ("a core header including a binding header", "morvane/core/Records.h",
     '#pragma once\n#include <cstdint>\n#include "morvane/binding/PatchRecords.h"\n',
     "morvane/core/Records.h:3: morvane/core includes morvane/binding/PatchRecords.h of morvane/binding"),
    ("a backward include between feature folders", "morvane/functions/Back.cpp",
     '#include "morvane/rules/Beside.h"\n',
     "morvane/functions/Back.cpp:1: morvane/functions includes morvane/rules/Beside.h of morvane/rules, a feature after it"),
    ("the skills including the client", "morvane/skills/Back.h", '#pragma once\n#include "morvane/client/High.h"\n',
     "morvane/skills/Back.h:2: morvane/skills includes morvane/client/High.h of morvane/client, a feature after it"),
    ("the events including the skills", "morvane/events/Back.cpp", '#include "morvane/skills/Later.h"\n',
     "morvane/events/Back.cpp:1: morvane/events includes morvane/skills/Later.h of morvane/skills, a feature after it"),
    ("the shared level including a feature", "morvane/shared/Up.cpp", '#include "morvane/functions/First.h"\n',
     "morvane/shared/Up.cpp:1: morvane/shared includes morvane/functions/First.h of morvane/functions"),
    ("the binding including the shared level", "morvane/binding/Up.cpp", '#include "morvane/shared/Common.h"\n',
     "morvane/binding/Up.cpp:1: morvane/binding includes morvane/shared/Common.h of morvane/shared"),
    ("an own header in angle brackets", "morvane/rules/Angle.cpp", '#include <morvane/core/Low.h>\n',
     "morvane/rules/Angle.cpp:1: includes the own header morvane/core/Low.h with angle brackets"),
    ("a relative include", "morvane/rules/Rel.cpp", '#include "../core/Low.h"\n',
     "morvane/rules/Rel.cpp:1: includes ../core/Low.h by a relative path"),
    ("a same-folder include", "morvane/client/Near.cpp", '#include "High.h"\n',
     "morvane/client/Near.cpp:1: includes High.h from its own folder, not from the root"),
    ("a quoted outside header", "loader/Quoted.cpp", '#include "vector"\n',
     "loader/Quoted.cpp:1: includes vector with quotes, which are for own headers from the root"),
    ("the loader reaching into the game side", "loader/Reach.cpp", '#include "morvane/core/Low.h"\n',
     "loader/Reach.cpp:1: loader includes morvane/core/Low.h, outside its own DLL"),
    ("LootGlance sharing more than the record header", "lootglance/More.cpp",
     '#include "morvane/binding/PatchRecords.h"\n',
     "lootglance/More.cpp:1: lootglance includes morvane/binding/PatchRecords.h, outside its own DLL"),
    ("the game side including another DLL", "morvane/top/Other.cpp", '#include "loader/Boot.h"\n',
     "morvane/top/Other.cpp:1: the game side includes loader/Boot.h of another DLL"),
    ("a stat id in a feature file", "morvane/rules/Hit.cpp", '#pragma once\nconstexpr int32_t kStatDodge = 338;\n',
     "morvane/rules/Hit.cpp:2: defines the stat id kStatDodge outside morvane/core/ids/StatIds.h"),
    ("a stat id named after its user", "morvane/skills/Vendor.h", 'inline constexpr int32_t kPriceReductionStat = 87;\n',
     "morvane/skills/Vendor.h:1: defines the stat id kPriceReductionStat outside morvane/core/ids/StatIds.h"),
    ("a stat id among other constants of a line", "morvane/client/Aura.cpp",
     'static constexpr int32_t kRadius = 3, kAuraStat = 0x15E;\n',
     "morvane/client/Aura.cpp:1: defines the stat id kAuraStat outside morvane/core/ids/StatIds.h"),
    ("a stat id inside a function", "morvane/rules/Cast.cpp", 'int F() {\n    const int kStatFasterCastRate = 105;\n}\n',
     "morvane/rules/Cast.cpp:2: defines the stat id kStatFasterCastRate outside morvane/core/ids/StatIds.h"),
    ("a state id in a feature file", "morvane/events/Bleed.cpp", 'constexpr int32_t kStateBleeding = 62;\n',
     "morvane/events/Bleed.cpp:1: defines the state id kStateBleeding outside morvane/core/ids/StateIds.h"),
    ("a state id named after its user", "morvane/rules/Lever.cpp", 'namespace {\nconstexpr int32_t kBusyState = 54;\n}\n',
     "morvane/rules/Lever.cpp:2: defines the state id kBusyState outside morvane/core/ids/StateIds.h"),
    ("a skill id named after its user", "morvane/rules/Frames.cpp", 'constexpr int32_t kChargingSkill = 143;\n',
     "morvane/rules/Frames.cpp:1: defines the skill id kChargingSkill outside morvane/core/ids/SkillIds.h"),
    ("a skill id named by its number", "morvane/rules/Stun.h", 'inline constexpr int32_t kSkill273 = 273;\n',
     "morvane/rules/Stun.h:1: defines the skill id kSkill273 outside morvane/core/ids/SkillIds.h"),
    ("a skill id inside a function", "morvane/rules/Death.cpp", 'void F() {\n    constexpr int32_t kSkill = 485;\n}\n',
     "morvane/rules/Death.cpp:2: defines the skill id kSkill outside morvane/core/ids/SkillIds.h"),
    ("a monster class named after its user", "morvane/client/Menus.h", 'inline constexpr int32_t kGambleMenuNpcClass = 147;\n',
     "morvane/client/Menus.h:1: defines the monster class kGambleMenuNpcClass outside morvane/core/ids/MonsterClasses.h"),
    ("a hireling's class", "morvane/rules/Pets.h", 'inline constexpr int32_t kHirelingClassLancer = 561;\n',
     "morvane/rules/Pets.h:1: defines the monster class kHirelingClassLancer outside morvane/core/ids/MonsterClasses.h"),
    ("a monster class among other constants", "morvane/client/Checks.cpp",
     'constexpr int32_t kRadius = 3, kSkippedMonsterClass = 1057;\n',
     "morvane/client/Checks.cpp:1: defines the monster class kSkippedMonsterClass outside morvane/core/ids/MonsterClasses.h"),
    ("a monster class of the family's own form", "morvane/rules/Tables.cpp", 'constexpr int32_t kMonsterClassTreasureBase = 967;\n',
     "morvane/rules/Tables.cpp:1: defines the monster class kMonsterClassTreasureBase outside morvane/core/ids/MonsterClasses.h"),
    ("a timed-event kind named after its user", "morvane/skills/Portal.cpp", 'constexpr int16_t kPortalEventKind = 7;\n',
     "morvane/skills/Portal.cpp:1: defines the timed-event kind kPortalEventKind outside morvane/core/ids/TimedEventKinds.h"),
    ("a timed-event kind of the family's own form", "morvane/rules/Ai.h",
     'inline constexpr int16_t kTimedEventKind2 = 2;\n',
     "morvane/rules/Ai.h:1: defines the timed-event kind kTimedEventKind2 outside morvane/core/ids/TimedEventKinds.h"),
    ("an item quality named after its user", "morvane/rules/Drops.cpp", 'constexpr int32_t kMapDropQuality = 7;\n',
     "morvane/rules/Drops.cpp:1: defines the item quality kMapDropQuality outside morvane/core/ids/ItemQualities.h"),
    ("an item quality of the family's own form", "morvane/skills/Chest.h",
     'inline constexpr uint32_t kItemQualityMagic = 4;\n',
     "morvane/skills/Chest.h:1: defines the item quality kItemQualityMagic outside morvane/core/ids/ItemQualities.h"),
    ("a stat-list flag named after its user", "morvane/rules/Links.cpp", 'constexpr uint32_t kStrengthListFlags = 8;\n',
     "morvane/rules/Links.cpp:1: defines the stat-list flag kStrengthListFlags outside morvane/core/ids/StatListFlags.h"),
    ("a stat-list flag of the family's own form", "morvane/binding/records/Lists.h",
     'inline constexpr uint32_t kStatList800 = 0x800;\n',
     "morvane/binding/records/Lists.h:1: defines the stat-list flag kStatList800 outside morvane/core/ids/StatListFlags.h"),
    ("a stat-list flag among other constants", "morvane/rules/Kills.h",
     'inline constexpr uint32_t kHirelingShare = 86, kSummonerListFlag = 0x800;\n',
     "morvane/rules/Kills.h:1: defines the stat-list flag kSummonerListFlag outside morvane/core/ids/StatListFlags.h"),
    ("a unit-event type named after its user", "morvane/skills/Checks.cpp",
     'constexpr uint32_t kSkillEventNodeType = 2;\n',
     "morvane/skills/Checks.cpp:1: defines the unit-event type kSkillEventNodeType outside morvane/core/ids/UnitEventTypes.h"),
    ("a unit-event type of the family's own form", "morvane/binding/records/Events.h",
     'inline constexpr uint16_t kUnitEventHit = 5;\n',
     "morvane/binding/records/Events.h:1: defines the unit-event type kUnitEventHit outside morvane/core/ids/UnitEventTypes.h"),
    ("a monster-modifier event type", "morvane/events/Mods.cpp", 'constexpr int32_t kModifierEventTimed = 4;\n',
     "morvane/events/Mods.cpp:1: defines the unit-event type kModifierEventTimed outside morvane/core/ids/UnitEventTypes.h"),
    ("a bare stat id at a host stat call", "morvane/rules/Mana.cpp",
     'void F(Unit* u) {\n    D2COMMON_SetUnitStat(u, 9, 51200, 0);\n}\n',
     "morvane/rules/Mana.cpp:2: passes the bare stat id 9 to D2COMMON_SetUnitStat; its name is in morvane/core/ids/"),
    ("a bare state id as a branch of a choice", "morvane/skills/Aura.cpp",
     'bool F(Unit* u, bool a) { return D2COMMON_GetUnitState(u, a ? kStateMoving : 0x3A) != 0; }\n',
     "morvane/skills/Aura.cpp:1: passes the bare state id 0x3A to D2COMMON_GetUnitState; its name is in morvane/core/ids/"),
    ("a bare skill id across lines", "morvane/client/Hands.cpp",
     'void F(Unit* u) {\n    D2COMMON_AssignSkill(u,\n                         0, 1, 0, nullptr, 0);\n}\n',
     "morvane/client/Hands.cpp:2: passes the bare skill id 0 to D2COMMON_AssignSkill; its name is in morvane/core/ids/"),
    ("a bare stat id at an own function that takes one", "morvane/rules/Regen.cpp",
     'int32_t F(Unit* u) {\n    return GetUnitStatValue(u, 9);\n}\n',
     "morvane/rules/Regen.cpp:2: passes the bare stat id 9 to GetUnitStatValue; its name is in morvane/core/ids/"),
    ("a bare skill id in a cast at an outbound bridge", "morvane/skills/Burst.cpp",
     'void F(Unit* u, DamageRecord* d) { MrvnOut_D2GAME_AddSkillDamage(static_cast<uint32_t>(96), u, d, 1); }\n',
     "morvane/skills/Burst.cpp:1: passes the bare skill id 96 to MrvnOut_D2GAME_AddSkillDamage; its name is in "
     "morvane/core/ids/"),
    ("a named state id as a number in an id table", "morvane/client/Buffs.cpp",
     'namespace {\nconstexpr int32_t kTrackedStates[] = {13,\n                                      18};\n}\n',
     "morvane/client/Buffs.cpp:2: kTrackedStates holds the bare state id 18; its name is kStateMoving in "
     "morvane/core/ids/StateIds.h"),
    ("a named monster class as a number in a table of classes", "morvane/rules/Guards.cpp",
     'constexpr int32_t kGuardianClasses[] = {743, 0x93};\n',
     "morvane/rules/Guards.cpp:1: kGuardianClasses holds the bare monster class 0x93; its name is "
     "kMonsterClassGambler in morvane/core/ids/MonsterClasses.h"),
    ("a named skill id as a number in a row's skill field", "morvane/rules/Pvp.cpp",
     'struct PvpRow {\n    int16_t skill;\n    int16_t key;\n};\nconst PvpRow kPvpRows[] = {{2, 97}, {97, 36}};\n',
     "morvane/rules/Pvp.cpp:5: kPvpRows holds the bare skill id 97; its name is kSmiteSkill in "
     "morvane/core/ids/SkillIds.h"),
    ("a name with a second value", "morvane/rules/Portals.cpp", 'void F() {\n    constexpr int32_t kPortalClass = 584;\n}\n',
     "morvane/rules/Portals.cpp:2: defines kPortalClass = 584, but morvane/binding/Tables.h:2 defines it = 60; "
     "a name has one value across the game side"),
    ("a name with two values in one file", "morvane/events/Rewards.cpp",
     'void F() {\n    constexpr uint32_t kTierAura = 0x8;\n}\nvoid G() {\n    constexpr uint32_t kTierAura = 0x10;\n}\n',
     "morvane/events/Rewards.cpp:5: defines kTierAura = 0x10, but morvane/events/Rewards.cpp:2 defines it = 0x8; "
     "a name has one value across the game side"),
    ("a hand declaration of an entry row's function", "morvane/client/Thing2.h",
     '#pragma once\nnamespace mrvn {\nvoid MRVN_STDCALL HandleThing(GameMessage* message);\n}\n',
     "morvane/client/Thing2.h:3: declares HandleThing by hand; the generated declaration of its row in "
     "morvane/binding/Bridges.table (HostEdges.h) is the only one"),
    ("a hook row's function declared by hand over two lines", "morvane/rules/Hooks.h",
     'int32_t MRVN_STDCALL RuleHook(\n    Unit* unit) noexcept;\nint32_t RuleHook(Unit* unit, int32_t value);   // an overload\n',
     "morvane/rules/Hooks.h:1: declares RuleHook by hand; the generated declaration of its row in "
     "morvane/binding/Bridges.table (HostEdges.h) is the only one"),
    ("a family name defined again in the simulated host", "simhost/Host.cpp", 'constexpr int32_t kNoStat = -1;\n',
     "simhost/Host.cpp:1: defines the stat id kNoStat outside morvane/core/ids/StatIds.h"),
]


def check(root):
    run = subprocess.run([sys.executable, checker, root], capture_output=True, text=True)
    return run.returncode, [line for line in run.stdout.splitlines() if line]


def tree(files):
    root = tempfile.mkdtemp()
    for path, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), "w") as out:
            out.write(text)
    return root


code, lines = check(tree(ALLOWED))
assert (code, lines) == (0, []), lines

for what, path, text, expected in PLANTED:
    code, lines = check(tree(dict(ALLOWED, **{path: text})))
    assert code == 1 and lines == [expected, "1 refused"], (what, lines)

code, lines = check(os.path.join(here, "..", "..", ".."))
assert code == 0, lines
print("ok")
