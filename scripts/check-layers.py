#!/usr/bin/env python3
"""Checks that every include of the DLLs' code is written one way and points down.

Own headers are included with quotes and their path from the repository root
("morvane/core/GameVersion.h"); angle brackets are for outside headers only.
So an angle-bracket include of an own header, a relative include ("./", "../")
and a quoted include that is not a root path of an own folder are refused.

The game side is in layers, and a file may include headers of its own layer
and of the layers below it:

    platform < core < binding < shared < functions < rules < events < skills < client < top

The shared level (morvane/shared) holds the helpers every feature uses. The
feature folders are in one order too: a feature may include its own folder
and the features before it, never one after it.
The loader (loader/) and LootGlance (lootglance/) are DLLs of their own: each
may include the platform seam and itself, and neither may be included by the
game side or by the other. The one exception is by design: LootGlance
applies patch records of the same layout as Morvane's, so its record header
includes the game side's record header (SHARED below) instead of copying it.

Ids of the host's tables have one name each, in their family's header under
morvane/core/ids/ (IDS below). A numeric constant of a family (a name of the
family's form) defined anywhere else in the game's code (morvane/, simhost/) is
refused. Tests may pick rows of their own. And where the game's code calls a
host routine of the catalogue (morvane/binding/HostCatalogueRows.h) whose
typed row names a parameter stat, state or skill (statId, stateId, skillId),
that argument is a name, never a bare number (nor a choice between numbers,
nor a number in a cast). The same holds at a call of an own function whose
declaration in a header of morvane/ names such a parameter, and at the
outbound bridges of OUT_ID_ARGUMENTS. In an id table (an integer array named
as ids of a family, kTrackedStates, or an array of rows whose struct names a
field stat, state, skill or monsterClass) a number that its family's header
names is refused: the table writes the name. A number the header does not
name yet stays, until its meaning is known.

A constant name means one thing across the game side (morvane/): a name
defined with two values (kHandled = 1 in one file, kHandled = 0 in another,
or in two functions of one file) is refused at each definition that differs
from the first. Values are compared as numbers where they are integer
expressions (0x10 and 16 agree), else as their text; text constants (a
function's own name for its log lines, kName) may differ.

Every own function the host enters from a hook or entry row of
morvane/binding/Bridges.table is declared once, by the header the generator
writes from the row (HostEdges.h): a declaration of one written by hand in
morvane/ is refused (its types and convention would be a second copy of the
row's, free to disagree with it).

Usage: check-layers.py [ROOT]   (ROOT defaults to the repository)
Prints each refused include, id constant, bare id or hand declaration with its file and line,
and exits 1 when there is one.
"""
import os
import re
import sys

# Folders whose files are checked, and the first path part of every own header.
OWN = ("platform", "morvane", "loader", "lootglance")

# The game side's layers: (folder, level).
LEVELS = {
    "platform": 0,
    "morvane/core": 1,
    "morvane/binding": 2,
    "morvane/shared": 3,
    "morvane/functions": 4,
    "morvane/rules": 5,
    "morvane/events": 6,
    "morvane/skills": 7,
    "morvane/client": 8,
    "morvane/top": 9,
}

# The feature folders, whose order is their own rule (a backward include).
FEATURES = ("morvane/functions", "morvane/rules", "morvane/events", "morvane/skills", "morvane/client")

# The other DLLs: each may include these folders and nothing else of ours.
ALONE = {
    "loader": ("platform", "loader"),
    "lootglance": ("platform", "lootglance"),
}

# Includes across those boundaries that are shared by design: file -> header.
SHARED = {
    ("lootglance/PatchRecord.h", "morvane/binding/PatchRecords.h"),
}

# Id families: (header, what an id is, the form of a name of the family).
# kStatList... are flags of a list, kStatPoint... counts of points to spend,
# kStatOp... sizes of the host's op records, kStatEntry... sizes of entries.
IDS = [
    ("morvane/core/ids/StatIds.h", "stat id",
     re.compile(r"^kStat(?!List|Points?(?![a-z])|Ops?(?![a-z])|Entry)[A-Z0-9]|^k\w+Stat$")),
    # kStateFlag... are flags of the state table's records; a ...UiState is
    # a state of the interface, not of a unit.
    ("morvane/core/ids/StateIds.h", "state id", re.compile(r"^kState(?!Flag)[A-Z0-9]|^k\w*(?<!Ui)State$")),
    # A skill id's name ends in Skill (a stat id that holds a skill, kStat...Skill,
    # is a stat id); kSkill alone or with a number is one too.
    ("morvane/core/ids/SkillIds.h", "skill id", re.compile(r"^kSkill\d*$|^k(?!Stat[A-Z])\w*Skill$")),
    # kMonsterClassRefuses... is a flag of the monster table's records; the names
    # of object, hit and treasure classes are not refused.
    ("morvane/core/ids/MonsterClasses.h", "monster class",
     re.compile(r"^k(?:Monster|Hireling)Class(?!Refuses)[A-Z0-9]"
                r"|^k\w*(?:Monster|Npc|Pet|Hireling)Class(?:es)?(?:First|Last|Above)?$")),
    # kTimedEventHandler... and kTimedEventTypes name the host's handlers and
    # their count, not a kind.
    ("morvane/core/ids/TimedEventKinds.h", "timed-event kind",
     re.compile(r"^kTimedEvent(?!Handler|Types)[A-Z0-9]|^k\w*EventKind$")),
    ("morvane/core/ids/ItemQualities.h", "item quality", re.compile(r"^kItemQuality[A-Z0-9]|^k\w*Quality$")),
    # kStateFlag...ListFlag... is a flag of the state table's records (the one
    # that makes a timed list carry a list flag), not a flag of a list.
    ("morvane/core/ids/StatListFlags.h", "stat-list flag",
     re.compile(r"^kStatList[A-Z0-9]|^k(?!StateFlag)\w*ListFlags?\d*$")),
    # A unit-event type (the event nodes' +0x00, also the monster-modifier
    # events' index); kEventNode... are flags of a node, kModifierEventKinds
    # the modifier table's count of types.
    ("morvane/core/ids/UnitEventTypes.h", "unit-event type",
     re.compile(r"^kUnitEvent[A-Z0-9]|^kModifierEvent(?!Kinds)[A-Z0-9]|^k\w*(?:EventNode|UnitEvent)Type$")),
]
ID_FOLDERS = ("morvane", "simhost")
# A constant written as a number: each declarator of a constexpr or const line.
CONSTANT_LINE = re.compile(r"^\s*(?:(?:static|inline|extern)\s+)*(?:constexpr|const)\s")
DECLARATOR = re.compile(r"\b(k\w+)\s*=\s*-?(?:0[xX][0-9A-Fa-f]+|\d+)[uUlL]*\s*(?=[,;])")

# The host routines that take an id: the catalogue's typed rows, by the names
# of their parameters.
CATALOGUE = "morvane/binding/HostCatalogueRows.h"
CATALOGUE_ROW = re.compile(r"MRVN_THUNK\((\w+),[^\n]*?TYPED\([^\n]*?MRVN_\w+\(([^()]*)\)\)\)")
ID_PARAMETERS = {"stat": "stat id", "statId": "stat id", "state": "state id", "stateId": "state id",
                 "skill": "skill id", "skillId": "skill id"}
BARE_NUMBER = re.compile(r"-?(?:0[xX][0-9A-Fa-f]+|\d+)[uUlL]*")
LINE_COMMENT = re.compile(r"//[^\n]*")
BLOCK_COMMENT = re.compile(r"/\*.*?\*/", re.S)
# A value in a cast or in brackets: static_cast<uint32_t>(9), (9), int32_t{9}.
CAST = re.compile(r"(?:(?:static_cast|reinterpret_cast)\s*<[^<>]*>|u?int\d*_t|int)?\s*[({]")

# Own functions that take an id: any function a header of morvane/ declares
# with an integer parameter of one of these names.
OWN_DECLARATION = re.compile(r"\b([A-Z]\w*)\s*\(([^()]*)\)\s*(?:const\s*)?(?:noexcept\s*)?;")
INTEGER_TYPES = ("int", "int8_t", "int16_t", "int32_t", "uint8_t", "uint16_t", "uint32_t")
# Outbound bridges whose rows carry an id, which the rows' types (all plain
# words) do not show: name -> [(argument index, what an id there is)].
OUT_ID_ARGUMENTS = {
    "MrvnOut_D2CLIENT_GetSkillMissileId": [(0, "skill id")],
    "MrvnOut_D2CLIENT_GetSkillSound": [(1, "skill id")],
    "MrvnOut_D2GAME_AddSkillDamage": [(0, "skill id")],
    "MrvnOut_D2GAME_GetSkillSpawnClass": [(0, "skill id")],
    "MrvnOut_D2GAME_MonsterUseSkill": [(2, "skill id")],
    "MrvnOut_D2GAME_Off91240": [(1, "skill id")],
    "MrvnOut_D2GAME_SendUnitStatUpdate": [(4, "stat id")],
}

# Id tables: an integer array whose name holds the family's plural word, or
# an array of rows whose struct has a field of one of FIELD_IDS. Object, hit
# and treasure classes are not monster classes.
TABLE_NAMES = [
    ("morvane/core/ids/StatIds.h", "stat id", re.compile(r"^k\w*Stats(?:[A-Z]\w*)?$")),
    ("morvane/core/ids/StateIds.h", "state id", re.compile(r"^k\w*(?<!Ui)States(?:[A-Z]\w*)?$")),
    ("morvane/core/ids/SkillIds.h", "skill id", re.compile(r"^k\w*Skills(?:[A-Z]\w*)?$")),
    ("morvane/core/ids/MonsterClasses.h", "monster class",
     re.compile(r"^k\w*(?<!Object)(?<!Hit)(?<!Treasure)Classes(?:[A-Z]\w*)?$")),
]
FIELD_IDS = {"stat": "morvane/core/ids/StatIds.h", "statId": "morvane/core/ids/StatIds.h",
             "state": "morvane/core/ids/StateIds.h", "stateId": "morvane/core/ids/StateIds.h",
             "skill": "morvane/core/ids/SkillIds.h", "skillId": "morvane/core/ids/SkillIds.h",
             "monsterClass": "morvane/core/ids/MonsterClasses.h"}
WHAT_OF_HEADER = {header: what for header, what, _ in IDS}
STRUCT = re.compile(r"\bstruct\s+(\w+)\s*\{([^{}]*)\}\s*;")
TABLE = re.compile(r"\b(?:constexpr|const)\s+(?:std::)?(\w+)\s+(k\w+)\s*(?:\[[^\]]*\]\s*)+=\s*\{")
FAMILY_VALUE = re.compile(r"\b(k\w+)\s*=\s*(-?(?:0[xX][0-9A-Fa-f]+|\d+))[uUlL]*\s*;")

# A constant's definition: a const or constexpr declaration, each of its
# declarators with its value (= VALUE or {VALUE}).
CONSTANT_DECLARATION = re.compile(r"\b(?:constexpr|const)\b[^;(){}]*?;", re.S)
NAMED_VALUE = re.compile(r"\b(k[A-Z]\w*)\s*(?:=\s*([^,;{}]+?)|\{([^{};]*)\})\s*(?=[,;])")
TEXT_VALUE = re.compile(r'^(?:u8|u|U|L)?"')
INTEGER_EXPRESSION = re.compile(r"^[\s()~+\-*/%|&^<>0-9a-fA-FxXuUlL]+$")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCES = (".h", ".cpp", ".inc", ".c")


def area_of(path, areas):
    """The longest folder of `areas` that holds `path`, or None."""
    best = None
    for prefix in areas:
        if path == prefix or path.startswith(prefix + "/"):
            if best is None or len(prefix) > len(best):
                best = prefix
    return best


def is_own_path(path):
    return path.split("/", 1)[0] in OWN


def refusal(root, rel, kind, target):
    """Why the include of `target` in the file `rel` is refused, or None."""
    parts = target.split("/")
    directory = os.path.dirname(os.path.join(root, rel))
    if kind == "<":
        if is_own_path(target) or os.path.isfile(os.path.join(root, target)):
            return f"includes the own header {target} with angle brackets"
        return None
    if "." in parts or ".." in parts:
        return f"includes {target} by a relative path"
    if not is_own_path(target):
        if os.path.isfile(os.path.join(directory, target)):
            return f"includes {target} from its own folder, not from the root"
        return f"includes {target} with quotes, which are for own headers from the root"
    if (rel, target) in SHARED:
        return None
    alone = area_of(rel, ALONE)
    if alone is not None:
        if area_of(target, ALONE[alone]) is None:
            return f"{alone} includes {target}, outside its own DLL"
        return None
    if area_of(target, ALONE) is not None:
        return f"the game side includes {target} of another DLL"
    mine = area_of(rel, LEVELS)
    theirs = area_of(target, LEVELS)
    if mine is not None and theirs is not None and LEVELS[theirs] > LEVELS[mine]:
        if mine in FEATURES and theirs in FEATURES:
            return f"{mine} includes {target} of {theirs}, a feature after it"
        return f"{mine} includes {target} of {theirs}"
    return None


def source_lines(root, folders):
    """(path from the root, line number, line) of every source file under `folders`, in order."""
    for folder in folders:
        for directory, subfolders, files in os.walk(os.path.join(root, folder)):
            subfolders.sort()
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                full = os.path.join(directory, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                with open(full, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        yield rel, number, line


def violations(root):
    found = []
    for rel, number, line in source_lines(root, OWN):
        match = INCLUDE.match(line)
        if not match:
            continue
        why = refusal(root, rel, match.group(1), match.group(2))
        if why is not None:
            found.append(f"{rel}:{number}: {why}")
    return found


def id_violations(root):
    found = []
    for rel, number, line in source_lines(root, ID_FOLDERS):
        if not CONSTANT_LINE.match(line):
            continue
        for match in DECLARATOR.finditer(line):
            constant = match.group(1)
            for header, what, form in IDS:
                if rel != header and form.search(constant):
                    found.append(f"{rel}:{number}: defines the {what} {constant} outside {header}")
    return found


def id_routines(root):
    """Routine name -> [(argument index, what an id there is)], from the catalogue."""
    path = os.path.join(root, CATALOGUE)
    if not os.path.isfile(path):
        return {}
    routines = {}
    with open(path, encoding="utf-8", errors="replace") as rows:
        for match in CATALOGUE_ROW.finditer(rows.read()):
            for index, parameter in enumerate(match.group(2).split(",")):
                words = re.findall(r"\w+", parameter)
                if words and words[-1] in ID_PARAMETERS and "*" not in parameter:
                    routines.setdefault(match.group(1), []).append((index, ID_PARAMETERS[words[-1]]))
    return routines


def call_arguments(text, start):
    """The top-level arguments of the call whose '(' is at `start`, or None."""
    depth, arguments, current = 0, [], ""
    for ch in text[start:]:
        if ch in "([{":
            depth += 1
            if depth == 1:
                continue
        elif ch in ")]}":
            depth -= 1
            if depth == 0:
                return arguments + [current]
        elif ch == "," and depth == 1:
            arguments.append(current)
            current = ""
            continue
        current += ch
    return None


def top_level_split(text, mark):
    """`text` split at `mark` where it stands outside brackets."""
    depth, parts, current = 0, [], ""
    for ch in text:
        depth += ch in "([{"
        depth -= ch in ")]}"
        if ch == mark and depth == 0:
            parts.append(current)
            current = ""
        else:
            current += ch
    return parts + [current]


def unwrapped(value):
    """`value` without the casts and brackets that enclose all of it."""
    value = value.strip()
    while True:
        match = CAST.match(value)
        if not match:
            return value
        depth = 0
        for at in range(match.end() - 1, len(value)):
            depth += value[at] in "([{"
            depth -= value[at] in ")]}"
            if depth == 0:
                break
        if at != len(value) - 1:   # "(a) + (b)": the brackets do not enclose it all
            return value
        value = value[match.end():-1].strip()


def values_of(argument):
    """The values an argument can be: itself, or each branch of a choice (a ? b : c)."""
    argument = unwrapped(argument)
    condition = top_level_split(argument, "?")
    if len(condition) == 2:
        return [unwrapped(value) for value in top_level_split(condition[1], ":")]
    return [argument]


def source_texts(root, folders):
    """(path from the root, text without comments) of every source file under `folders`."""
    for folder in folders:
        for directory, subfolders, files in os.walk(os.path.join(root, folder)):
            subfolders.sort()
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                full = os.path.join(directory, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                with open(full, encoding="utf-8", errors="replace") as source:
                    text = source.read()
                text = BLOCK_COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), text)
                yield rel, LINE_COMMENT.sub("", text)


def own_id_routines(root):
    """Own function name -> [(argument index, what an id there is)], from the headers of morvane/."""
    routines = {}
    for rel, text in source_texts(root, ("morvane",)):
        if not rel.endswith(".h") or rel == CATALOGUE:
            continue
        for match in OWN_DECLARATION.finditer(text):
            for index, parameter in enumerate(top_level_split(match.group(2), ",")):
                words = re.findall(r"\w+", parameter.split("=")[0])
                if (len(words) >= 2 and words[-1] in ID_PARAMETERS and words[-2] in INTEGER_TYPES
                        and "*" not in parameter and "&" not in parameter):
                    found = routines.setdefault(match.group(1), [])
                    if (index, ID_PARAMETERS[words[-1]]) not in found:
                        found.append((index, ID_PARAMETERS[words[-1]]))
    return routines


def bare_id_violations(root):
    routines = own_id_routines(root)
    routines.update(OUT_ID_ARGUMENTS)
    routines.update(id_routines(root))
    call = re.compile(r"\b(" + "|".join(sorted(routines)) + r")\s*\(")
    found = []
    for rel, text in source_texts(root, ID_FOLDERS):
        if rel == CATALOGUE:
            continue
        for match in call.finditer(text):
            arguments = call_arguments(text, match.end() - 1)
            if arguments is None:
                continue
            for index, what in routines[match.group(1)]:
                if index >= len(arguments):
                    continue
                for value in values_of(arguments[index]):
                    if BARE_NUMBER.fullmatch(value):
                        line = text.count("\n", 0, match.start()) + 1
                        found.append(f"{rel}:{line}: passes the bare {what} {value} to "
                                     f"{match.group(1)}; its name is in morvane/core/ids/")
    return found


def family_names(root, header):
    """Value -> name of every id its family's header names (the first name of a value)."""
    path = os.path.join(root, header)
    if not os.path.isfile(path):
        return {}
    with open(path, encoding="utf-8", errors="replace") as source:
        text = LINE_COMMENT.sub("", source.read())
    names = {}
    for match in FAMILY_VALUE.finditer(text):
        names.setdefault(int(match.group(2), 0), match.group(1))
    return names


def rows_of(text):
    """The rows of a braced initializer: groups of bare values, each a list of its fields."""
    inner = text.strip()
    if not (inner.startswith("{") and inner.endswith("}")):
        return []
    parts = [part.strip() for part in top_level_split(inner[1:-1], ",") if part.strip()]
    if parts and all(part.startswith("{") for part in parts):
        return [row for part in parts for row in rows_of(part)]
    return [parts]


def table_violations(root):
    names = {header: family_names(root, header) for header, _, _ in TABLE_NAMES}
    structs = {}   # struct name -> [(field index, family header)]
    texts = list(source_texts(root, ID_FOLDERS))
    for _, text in texts:
        for match in STRUCT.finditer(text):
            fields = []
            for declaration in match.group(2).split(";"):
                declarators = top_level_split(re.sub(r"<[^<>]*>", "T", declaration), ",")
                for declarator in declarators:
                    words = re.findall(r"\w+", declarator.split("=")[0])
                    if words:
                        fields.append(FIELD_IDS.get(words[-1]))
            marked = [(index, header) for index, header in enumerate(fields) if header]
            if marked:
                structs[match.group(1)] = marked
    found = []
    for rel, text in texts:
        if rel.startswith("morvane/core/ids/"):
            continue
        for match in TABLE.finditer(text):
            element, table = match.group(1), match.group(2)
            initializer = call_arguments(text, match.end() - 1)
            if initializer is None:
                continue
            body = "{" + ",".join(initializer) + "}"
            checks = []   # (row field index or None for a plain array, family header)
            if element in INTEGER_TYPES:
                checks = [(None, header) for header, _, form in TABLE_NAMES if form.match(table)]
            elif element in structs:
                checks = structs[element]
            for index, header in checks:
                values = ([unwrapped(part) for part in initializer] if index is None else
                          [unwrapped(row[index]) for row in rows_of(body) if index < len(row)])
                for value in values:
                    if not BARE_NUMBER.fullmatch(value):
                        continue
                    name = names[header].get(int(value.rstrip("uUlL"), 0))
                    if name is not None:
                        line = text.count("\n", 0, match.start()) + 1
                        found.append(f"{rel}:{line}: {table} holds the bare {WHAT_OF_HEADER[header]} {value}; "
                                     f"its name is {name} in {header}")
    return found


def constant_value(text):
    """A constant's value to compare: its number where it is an integer expression, else its text."""
    text = " ".join(text.split())
    if INTEGER_EXPRESSION.match(text) and re.search(r"\d", text):
        python = re.sub(r"\b(0[xX][0-9A-Fa-f]+|\d+)[uUlL]+", r"\1", text).replace("/", "//")
        try:
            return eval(python, {"__builtins__": {}}, {})   # digits and operators only
        except (SyntaxError, ValueError, ZeroDivisionError, TypeError, NameError):
            pass
    return text


def name_violations(root):
    first = {}   # name -> (value, where)
    found = []
    for rel, text in source_texts(root, ("morvane",)):
        for declaration in CONSTANT_DECLARATION.finditer(text):
            for match in NAMED_VALUE.finditer(declaration.group(0)):
                written = (match.group(2) if match.group(2) is not None else match.group(3)).strip()
                if not written or TEXT_VALUE.match(written):
                    continue
                line = text.count("\n", 0, declaration.start() + match.start()) + 1
                name, value = match.group(1), constant_value(written)
                if name not in first:
                    first[name] = (value, f"{rel}:{line}", written)
                elif first[name][0] != value:
                    found.append(f"{rel}:{line}: defines {name} = {written}, but {first[name][1]} defines it = "
                                 f"{first[name][2]}; a name has one value across the game side")
    return found


# The rows whose own functions the generator declares (hook and entry rows).
EDGE_ROWS = "morvane/binding/Bridges.table"
# A function declaration: a return type, the convention, the name, the
# parameters and the end of the statement (no body).
DECLARATION = re.compile(
    r"(?:^|(?<=[;{}]))\s*((?:extern\s+\"C\"\s+)?(?:(?:static|inline|const)\s+)*"
    r"(?P<type>[\w:]+(?:<[^;{}()]*>)?)(?:\s*[*&]+\s*|\s+)(?:MRVN_\w+\s+)?(?:[\w:]*::)?(?P<name>\w+)\s*"
    r"\((?P<params>[^;{}]*?)\)\s*(?:noexcept\s*)?(?:asm\s*\([^;{}]*\)\s*)?;)", re.S)
NOT_TYPES = {"return", "else", "case", "throw", "delete", "new", "goto", "co_return", "typedef", "using"}


# An entry type of records/Forward.h: using NAME = RESULT MRVN_CONV(PARAMS);
ENTRY_TYPE = re.compile(r"^using (\w+) = [^;()]+? MRVN_\w+\(([^;]*?)\);", re.M | re.S)


def parameter_count(params):
    """The number of parameters of a list without its parentheses ("" and "void" have none)."""
    params = params.strip()
    if params in ("", "void"):
        return 0
    return len(top_level_split(params, ","))


def edge_row_names(root):
    """Name -> parameter count of the hook and entry rows, or none when the table is absent."""
    path = os.path.join(root, EDGE_ROWS)
    if not os.path.isfile(path):
        return {}
    types = {}
    forward = os.path.join(root, "morvane/binding/records/Forward.h")
    if os.path.isfile(forward):
        with open(forward) as header:
            types = {name: parameter_count(params) for name, params in ENTRY_TYPE.findall(header.read())}
    names = {}
    with open(path) as table:
        for line in table:
            fields = line.split("#", 1)[0].split()
            if len(fields) < 3 or fields[0] not in ("hook", "entry"):
                continue
            signature = re.search(r"\bsig=[^(]*\(([^)]*)\)", line)
            names[fields[1]] = (parameter_count(signature.group(1)) if signature and fields[0] == "hook"
                                else types.get(fields[2]))
    return names


def hand_declaration_violations(root):
    names = edge_row_names(root)
    found = []
    if not names:
        return found
    for rel, text in source_texts(root, ["morvane"]):
        for match in DECLARATION.finditer(text):
            name = match.group("name")
            if name not in names or match.group("type") in NOT_TYPES:
                continue
            # An overload of another parameter count is another function.
            if names[name] is not None and parameter_count(match.group("params")) != names[name]:
                continue
            line = text.count("\n", 0, match.start(1)) + 1
            found.append(f"{rel}:{line}: declares {name} by hand; the generated declaration "
                         f"of its row in {EDGE_ROWS} (HostEdges.h) is the only one")
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = (violations(root) + id_violations(root) + bare_id_violations(root) + table_violations(root)
             + name_violations(root) + hand_declaration_violations(root))
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} refused")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
