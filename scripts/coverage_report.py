#!/usr/bin/env python3
"""Reads the gcov counters of a coverage build (scripts/coverage.sh) and prints
line and function coverage per source folder of the game side, and the largest
functions that no test runs.

A line or function compiled into several objects (a header's inline code, a
source in two test programs) counts once: run when any object ran it.

  coverage_report.py ROOT BUILD [N]    N: how many unrun functions to list
"""
import json
import os
import subprocess
import sys
from collections import defaultdict

# The folders reported, in order; a file belongs to the longest that holds it.
FOLDERS = [
    "morvane/core", "morvane/binding", "morvane/functions", "morvane/events", "morvane/rules",
    "morvane/skills", "morvane/client", "morvane/top", "loader", "lootglance", "platform", "simhost",
]


def folder_of(path):
    best = None
    for folder in FOLDERS:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def gcov_documents(build):
    """The JSON document of every object that wrote counters."""
    objects = []
    for here, dirs, files in os.walk(build):
        if "googletest" in here.split(os.sep):
            continue
        objects += [os.path.join(here, f) for f in files if f.endswith(".gcda")]
    # gcov reads each object's .gcda beside its .gcno; many per call.
    for start in range(0, len(objects), 64):
        batch = objects[start:start + 64]
        out = subprocess.run(["gcov", "--json-format", "--stdout", *batch], cwd=build,
                             capture_output=True, text=True, check=False)
        if out.returncode != 0 and not out.stdout:
            sys.exit("coverage: gcov failed: " + out.stderr.strip()[:500])
        for line in out.stdout.splitlines():
            line = line.strip()
            if line.startswith("{"):
                yield json.loads(line)


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    root = os.path.realpath(argv[1])
    build = argv[2]
    unrun_count = int(argv[3]) if len(argv) > 3 else 40
    if not os.path.isdir(build):
        sys.exit(f"coverage: no build folder {build}: run scripts/coverage.sh first")

    lines = defaultdict(int)        # (file, line) -> count
    functions = {}                  # (file, start line, name) -> [count, end line, demangled]
    documents = 0
    for doc in gcov_documents(build):
        documents += 1
        cwd = doc.get("current_working_directory", build)
        for entry in doc.get("files", []):
            path = os.path.realpath(os.path.join(cwd, entry["file"]))
            if not path.startswith(root + os.sep):
                continue
            rel = os.path.relpath(path, root)
            if folder_of(rel) is None:
                continue
            for line in entry.get("lines", []):
                lines[(rel, line["line_number"])] += line["count"]
            for fn in entry.get("functions", []):
                key = (rel, fn["start_line"], fn["name"])
                known = functions.setdefault(key, [0, fn["end_line"], fn.get("demangled_name", fn["name"])])
                known[0] += fn["execution_count"]
    if documents == 0:
        sys.exit("coverage: no counters found: did the tests run?")

    per_folder = {f: [0, 0, 0, 0] for f in FOLDERS}    # lines run, lines, functions run, functions
    for (rel, _), count in lines.items():
        row = per_folder[folder_of(rel)]
        row[1] += 1
        row[0] += count > 0
    # A function counts once per start line (constructor and destructor
    # variants of one definition share it).
    by_definition = {}
    for (rel, start, _), (count, end, name) in functions.items():
        known = by_definition.setdefault((rel, start), [0, end, name])
        known[0] += count
    for (rel, _), (count, _, _) in by_definition.items():
        row = per_folder[folder_of(rel)]
        row[3] += 1
        row[2] += count > 0

    def pct(a, b):
        return f"{100.0 * a / b:5.1f}%" if b else "    -"

    print(f"{'folder':<20} {'lines run':>16} {'':>6}  {'functions run':>14} {'':>6}")
    total = [0, 0, 0, 0]
    for folder in FOLDERS:
        row = per_folder[folder]
        if row[1] == 0 and row[3] == 0:
            continue
        total = [a + b for a, b in zip(total, row)]
        print(f"{folder:<20} {row[0]:>7} of {row[1]:<6} {pct(row[0], row[1])}  {row[2]:>5} of {row[3]:<6} {pct(row[2], row[3])}")
    print(f"{'all':<20} {total[0]:>7} of {total[1]:<6} {pct(total[0], total[1])}  {total[2]:>5} of {total[3]:<6} {pct(total[2], total[3])}")

    unrun = [(end - start + 1, rel, start, name) for (rel, start), (count, end, name) in by_definition.items()
             if count == 0 and folder_of(rel) != "simhost"]
    unrun.sort(key=lambda u: (-u[0], u[1], u[2]))
    print(f"\nThe {min(unrun_count, len(unrun))} largest functions of the game side that no test runs "
          f"(of {len(unrun)}; lines from start to end):")
    for size, rel, start, name in unrun[:unrun_count]:
        print(f"{size:>5}  {rel}:{start}  {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
