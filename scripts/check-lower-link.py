#!/usr/bin/env python3
"""Checks that every level of the game side links without the levels above it.

The game side is in levels (scripts/check-layers.py):

    platform < core < binding < shared < functions < rules < events < skills < client < top

A file may include only its own level and those below it, and that check
reads includes. This one reads what the objects name and define, which an
include does not show, and refuses two things:

- a call from a lower folder into a higher one: a symbol that an object of a
  level leaves undefined and that only an object of a higher level defines
  (linking the levels up to the lower one alone would fail on exactly these
  names). The wiring that puts feature functions into host tables lives at
  the top (morvane/top), which hands it down;
- a definition in a later folder than its declaration: a function declared
  in a header of one level and defined in an object of a higher one. Code of
  the header's level may call it through the header, and the link would then
  climb the levels.

Objects whose source is not in the tree (the bridges generated from their
table) are neither: they are derived from rows and checked by their own tests.

Usage: check-lower-link.py NM LIBRARY ROOT
Prints each such symbol with the objects (and the header) concerned, and exits
1 when there is one.
"""
import importlib.util
import os
import re
import subprocess
import sys

# The levels, in order: (folder, level), as the include check has them; a
# folder below another takes the longest match.
_spec = importlib.util.spec_from_file_location(
    "check_layers", os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-layers.py"))
_layers = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_layers)
LEVELS = _layers.LEVELS
STRONG = set("TDBRG")   # defined here, not weak, not local
MEMBER = re.compile(r"^[^\[]*\[([^\]]+)\]: (\S+) (\S)")


def level_of(folder):
    """The level of a folder of the tree (its longest listed prefix), or None."""
    best = None
    for prefix in LEVELS:
        if folder == prefix or folder.startswith(prefix + "/"):
            if best is None or len(prefix) > len(best):
                best = prefix
    return None if best is None else (best, LEVELS[best])


def sources_by_object(root):
    """Object name (Foo.cpp.o) -> the source's folders, from the tree."""
    found = {}
    for top in ("platform", "morvane"):
        for directory, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if name.endswith((".cpp", ".c")):
                    folder = os.path.relpath(directory, root).replace(os.sep, "/")
                    found.setdefault(name + ".o", []).append(folder)
    return found


def symbols(nm, library):
    run = subprocess.run([nm, "-A", "-P", library], capture_output=True, text=True, check=True)
    for line in run.stdout.splitlines():
        match = MEMBER.match(line)
        if match:
            yield match.group(1), match.group(2), match.group(3)


def demangle(names):
    try:
        run = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True, check=True)
        return run.stdout.splitlines()
    except (OSError, subprocess.CalledProcessError):
        return names


# ---- declarations in headers -------------------------------------------------------

COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
LITERAL = re.compile(r'"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'')
DIRECTIVE = re.compile(r"^\s*#(?:[^\n]*\\\n)*[^\n]*", re.M)
# A block that stays at namespace scope: a namespace or a C-linkage block.
SCOPE_OPENER = re.compile(r'(?:\binline\s+)?\bnamespace\b\s*([\w:]*)\s*$|\bextern\s+"C"\s*$')
NOT_A_FUNCTION = re.compile(r"^\s*(?:using|typedef|friend|static_assert|template|return|struct|class|enum|union)\b")
DECLARED_NAME = re.compile(r"(?:^|[\s\*&:>])((?:\w+::)*~?\w+)\s*\($")


def arity(parameters):
    """How many parameters a parameter list (without its parentheses) holds."""
    depth, count, seen = 0, 0, False
    for ch in parameters:
        depth += ch in "(<[{"
        depth -= ch in ")>]}"
        if ch == "," and depth == 0:
            count += 1
        elif not ch.isspace():
            seen = True
    text = parameters.strip()
    return 0 if not seen or text == "void" else count + 1


def parameter_list(text):
    """The text between the first top-level '(' and its ')'."""
    start = text.index("(")
    depth = 0
    for i in range(start, len(text)):
        depth += text[i] == "("
        depth -= text[i] == ")"
        if depth == 0:
            return text[start + 1:i]
    return text[start + 1:]


def declarations(text):
    """The free functions a header declares at namespace scope (without a body),
    as (qualified name, number of parameters): extern "C" functions without a
    namespace."""
    keep_c_linkage = '"C"'
    text = COMMENT.sub(" ", text)
    text = DIRECTIVE.sub(" ", text)
    text = LITERAL.sub(lambda m: keep_c_linkage if m.group(0) == '"C"' else '""', text)
    found = set()
    scopes = []          # per open brace: the namespace it adds, or None for a body
    statement = ""
    depth_of_body = 0    # braces inside a body (class, function, initializer)
    parentheses = 0      # a default argument's braces are no body
    for ch in text:
        if depth_of_body:
            if ch == "{":
                depth_of_body += 1
            elif ch == "}":
                depth_of_body -= 1
            continue
        if ch in "()":
            parentheses = max(0, parentheses + (1 if ch == "(" else -1))
        if parentheses:
            statement += ch
            continue
        if ch == "{":
            opener = SCOPE_OPENER.search(statement)
            if opener and not statement[:opener.start()].strip(" \t\n;"):
                name = opener.group(1) if opener.group(0).lstrip().startswith(("namespace", "inline")) else ""
                scopes.append("C" if name == "" and "extern" in opener.group(0) else (name or "(anonymous)"))
            else:
                depth_of_body = 1
            statement = ""
        elif ch == "}":
            if scopes:
                scopes.pop()
            statement = ""
        elif ch == ";":
            name = declared_function(statement)
            if name and "(anonymous)" not in scopes:
                namespaces = [s for s in scopes if s != "C"]
                c_linkage = "C" in scopes or re.search(r'\bextern\s+"C"', statement)
                qualified = name if c_linkage and "::" not in name else "::".join(namespaces + [name])
                found.add((qualified, arity(parameter_list(statement))))
            statement = ""
        else:
            statement += ch
    return found


def declared_function(statement):
    """The name a namespace-scope statement declares as a function, or None."""
    s = " ".join(statement.split())
    if not s or NOT_A_FUNCTION.match(s) or "=" in s.split("(", 1)[0]:
        return None
    if "(" not in s:
        return None
    head = s.split("(", 1)[0] + "("
    # A function's name directly precedes its first parenthesis, after its type.
    match = DECLARED_NAME.search(head)
    if not match or not re.search(r"\w[\s\*&>]", head[:match.start(1)] + " "):
        return None
    name = match.group(1)
    base = name.rsplit("::", 1)[-1]
    if base.startswith("operator") or base in ("MRVN_STDCALL", "MRVN_FASTCALL", "MRVN_HOST_RECORD"):
        return None
    if head[:match.start(1)].strip() in ("", "extern \"C\"", "static", "inline"):
        return None   # no type before the name: a macro's use, not a declaration
    return name


def header_declarations(root):
    """Qualified name -> the headers (path from the root) that declare it."""
    found = {}
    for top in ("platform", "morvane"):
        for directory, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith(".h"):
                    continue
                full = os.path.join(directory, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                with open(full, encoding="utf-8", errors="replace") as f:
                    for declared in declarations(f.read()):
                        found.setdefault(declared, []).append(rel)
    return found


def function_key(symbol, demangled):
    """(qualified name, number of parameters) of a function symbol; None for what
    is no plain function (a template, a guard variable, a datum). An extern "C"
    symbol (not mangled) gives its name and no count."""
    if demangled == symbol:
        return (symbol, None) if re.fullmatch(r"\w+", symbol) and not symbol.startswith("_Z") else None
    if "(" not in demangled or "<" in demangled.split("(", 1)[0]:
        return None
    name = demangled.split("(", 1)[0]
    if not re.fullmatch(r"(?:\w+::)*\w+", name):
        return None
    return (name, arity(parameter_list(demangled)))


# ---- the two refusals ----------------------------------------------------------------

def refusals(nm, library, root):
    folders = sources_by_object(root)
    undefined = {}   # symbol -> [(level, object naming it)]
    defined = {}     # symbol -> [(level, object defining it)], strong definitions
    weak = {}        # symbol -> lowest level with a weak or local copy
    for member, symbol, kind in symbols(nm, library):
        places = folders.get(member, [])
        if len(places) > 1:
            raise SystemExit(f"{member}: more than one source of this name ({', '.join(places)})")
        where = level_of(places[0]) if places else None
        if where is None:
            continue
        level = where[1]
        obj = f"{places[0]}/{member[:-2]}"
        if kind == "U":
            undefined.setdefault(symbol, []).append((level, obj))
        elif kind in STRONG:
            defined.setdefault(symbol, []).append((level, obj))
        else:
            weak[symbol] = min(weak.get(symbol, level), level)

    calls = []
    for symbol, users in undefined.items():
        owners = defined.get(symbol)
        if not owners:
            continue
        lowest = min(level for level, _ in owners)
        for level, user in users:
            if lowest > level and weak.get(symbol, 99) > level:
                owner = min(owners)[1]
                calls.append((user, symbol, owner))

    declared = header_declarations(root)
    by_name = {}
    for name, count in declared:
        by_name.setdefault(name, []).extend(declared[(name, count)])
    strong_functions = sorted(defined)
    readable = dict(zip(strong_functions, demangle(strong_functions)))
    later = []
    for symbol in strong_functions:
        key = function_key(symbol, readable[symbol])
        if key is None:
            continue
        # A C-linkage function has no overloads: its name is its key.
        headers = by_name.get(key[0]) if key[1] is None else declared.get(key)
        if not headers:
            continue
        lowest_header = min(headers, key=lambda h: level_of(os.path.dirname(h))[1])
        header_level = level_of(os.path.dirname(lowest_header))[1]
        for level, owner in defined[symbol]:
            if level > header_level:
                later.append((owner, readable[symbol], lowest_header))

    named = sorted({s for _, s, _ in calls})
    names = dict(zip(named, demangle(named)))
    return (sorted((u, names[s], o) for u, s, o in calls), sorted(later))


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    nm, library, root = sys.argv[1:]
    calls, later = refusals(nm, library, root)
    for user, name, owner in calls:
        print(f"{user} names {name}, defined in {owner} of a higher level")
    for owner, name, header in later:
        print(f"{owner} defines {name}, declared in {header} of a lower level")
    if calls or later:
        print(f"{len(calls)} call(s) into a higher level, {len(later)} definition(s) above their declaration")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
