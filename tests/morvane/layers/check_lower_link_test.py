"""The lower layers' link check: the game side's library passes; in the
fixture library the binding's one name of a feature function is found, and
its names of the core and of an inline helper are not."""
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
    "morvane/binding/Wiring.cpp names ScreenHandler(int), defined in morvane/client/Screen.cpp",
    "1 name(s) of the features or the top in the lower layers",
], lines

code, lines = check(library, root)
assert code == 0, "\n".join(lines)
print("ok")
