#!/usr/bin/env python3
"""Checks that the layers below the features link without them.

The code under morvane/core and morvane/binding (with platform/ below them)
must name no function or data of the shared level, the features or the top
(the shared level, morvane/shared, sits above the binding): the wiring that
puts feature functions into host tables lives at the top (morvane/top),
which hands it down. Given the static library of the game side, this lists
every symbol a lower layer's object leaves undefined that the link could only
take from a feature or top object, so linking the lower layers alone would
fail on exactly these names.

Objects whose source is not in the tree (the bridges generated from their
table) are neither: they are derived from rows and checked by their own tests.

Usage: check-lower-link.py NM LIBRARY ROOT
Prints each such symbol with the object that names it and the object that
defines it, and exits 1 when there is one.
"""
import os
import re
import subprocess
import sys

LOWER = ("platform", "morvane/core", "morvane/binding")
UPPER = ("morvane/shared", "morvane/rules", "morvane/functions", "morvane/events", "morvane/skills", "morvane/client", "morvane/top")
STRONG = set("TDBRG")   # defined here, not weak, not local
MEMBER = re.compile(r"^[^\[]*\[([^\]]+)\]: (\S+) (\S)")


def sources_by_object(root):
    """Object name (Foo.cpp.o) -> the source's folder, from the tree."""
    found = {}
    for top in ("platform", "morvane"):
        for directory, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if name.endswith((".cpp", ".c")):
                    folder = os.path.relpath(directory, root).replace(os.sep, "/")
                    found.setdefault(name + ".o", []).append(folder)
    return found


def layer(folder, layers):
    return any(folder == p or folder.startswith(p + "/") for p in layers)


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


def refusals(nm, library, root):
    folders = sources_by_object(root)
    undefined = {}   # symbol -> lower object naming it
    defined_lower = set()
    defined_upper = {}   # symbol -> upper object defining it
    for member, symbol, kind in symbols(nm, library):
        places = folders.get(member, [])
        if len(places) > 1:
            raise SystemExit(f"{member}: more than one source of this name ({', '.join(places)})")
        folder = places[0] if places else None
        if folder is not None and layer(folder, LOWER):
            if kind == "U":
                undefined.setdefault(symbol, f"{folder}/{member[:-2]}")
            elif kind != kind.lower() or kind in "uvw":
                defined_lower.add(symbol)
        elif folder is not None and layer(folder, UPPER) and kind in STRONG:
            defined_upper.setdefault(symbol, f"{folder}/{member[:-2]}")
    named = sorted(s for s in undefined if s in defined_upper and s not in defined_lower)
    return [(undefined[s], readable, defined_upper[s]) for s, readable in zip(named, demangle(named))]


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    nm, library, root = sys.argv[1:]
    found = refusals(nm, library, root)
    for user, name, owner in found:
        print(f"{user} names {name}, defined in {owner}")
    if found:
        print(f"{len(found)} name(s) of the features or the top in the lower layers")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
