#!/usr/bin/env python3
"""Checks that the game-side code's includes only point down its layers.

    platform < core < binding < rules, functions, events, skills, client < top

A file may include headers of its own layer and of the layers below it. The
feature layers (rules, functions, events, skills, client) share one level.
Usage: check-layers.py [ROOT]   (ROOT defaults to the repository)
Prints each include that points up, and exits 1 when there is one.
"""
import os
import re
import sys

LEVELS = {
    "platform": 0,
    "morvane/core": 1,
    "morvane/binding": 2,
    "morvane/rules": 3,
    "morvane/functions": 3,
    "morvane/events": 3,
    "morvane/skills": 3,
    "morvane/client": 3,
    "morvane/top": 4,
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def level_of(path):
    """The layer level of a repository path, or None outside the layers."""
    best = None
    for prefix, level in LEVELS.items():
        if path == prefix or path.startswith(prefix + "/"):
            if best is None or len(prefix) > len(best[0]):
                best = (prefix, level)
    return best


def violations(root):
    found = []
    for folder in ("platform", "morvane"):
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp", ".inc")):
                    continue
                full = os.path.join(directory, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                mine = level_of(rel)
                if mine is None:
                    continue
                with open(full, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        theirs = level_of(match.group(1))
                        if theirs is not None and theirs[1] > mine[1]:
                            found.append(f"{rel}:{number}: {mine[0]} includes {match.group(1)} of {theirs[0]}")
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = violations(root)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) point up a layer")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
