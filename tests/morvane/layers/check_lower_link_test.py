"""The level link check: the game side's library passes; in the fixture
library each planted fault is found (the binding and a rule naming the
client's handler, a rule naming a skill file's function, the skill file
defining what a shared header declares), and what goes down the levels (the
client calling the sender, the sender calling the shared level and the core,
the binding naming an inline helper) is not."""
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
checker = os.path.join(here, "..", "..", "..", "scripts", "check-lower-link.py")
nm, library, root, fixture_library, fixture_root = sys.argv[1:]


def check(lib, tree):
    run = subprocess.run([sys.executable, checker, nm, lib, tree], capture_output=True, text=True)
    return run.returncode, [line for line in run.stdout.splitlines() if line]


code, lines = check(fixture_library, fixture_root)
assert code == 1 and lines == [
    "morvane/binding/Wiring.cpp names ScreenHandler(int), defined in morvane/client/Screen.cpp of a higher level",
    "morvane/rules/Rule.cpp names ScreenHandler(int), defined in morvane/client/Screen.cpp of a higher level",
    "morvane/rules/Rule.cpp names SendNote(int), defined in morvane/skills/Sender.cpp of a higher level",
    "morvane/skills/Sender.cpp defines SendNote(int), declared in morvane/shared/Notes.h of a lower level",
    "3 call(s) into a higher level, 1 definition(s) above their declaration",
], lines

code, lines = check(library, root)
assert code == 0, "\n".join(lines)
print("ok")
