"""The include-layer check: the real tree passes, and an upward include in a
small fixture tree is found, with its file, line and the two layers."""
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
checker = os.path.join(here, "..", "..", "..", "scripts", "check-layers.py")

run = subprocess.run([sys.executable, checker, os.path.join(here, "fixture")],
                     capture_output=True, text=True)
lines = [line for line in run.stdout.splitlines() if line]
assert run.returncode == 1, run.stdout
assert lines[0] == ("morvane/core/Low.h:3: morvane/core includes morvane/client/High.h "
                    "of morvane/client"), lines
assert lines[1:] == ["1 include(s) point up a layer"], lines

run = subprocess.run([sys.executable, checker, os.path.join(here, "..", "..", "..")],
                     capture_output=True, text=True)
assert run.returncode == 0, run.stdout
print("ok")
