#!/usr/bin/env bash
# Checks LootGlance.dll as built for Windows, then runs it under Wine.
#   tests/lootglance/windows-tests.sh [BUILD_FOLDER]   (default build/mingw-i686)
# - no export directory at all, imports from system libraries only, and the
#   version block's numbers and strings;
# - a stand-in game process without D2Client loads it (its entry returns
#   TRUE) and unloads it; with a stand-in D2Client of a recognised build it
#   must patch the client, run, and stay loaded.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$root/build/mingw-i686}")
dll=$build/lootglance/LootGlance.dll
objdump=i686-w64-mingw32-objdump
status=0
fail() { echo "lootglance: $*" >&2; status=1; }

headers=$($objdump -p "$dll")
grep -Eq '^Entry 0 0+ 0+ Export Directory' <<<"$headers" || fail "LootGlance.dll has an export directory"
grep -q 'There is an export table' <<<"$headers" && fail "LootGlance.dll has an export table"
while read -r import; do
  grep -qixE '(kernel32|advapi32|user32|msvcrt|shell32|version)\.dll' <<<"$import" \
    || fail "LootGlance.dll imports $import"
done < <(sed -n 's/^\s*DLL Name: //p' <<<"$headers")

python3 - "$dll" <<'PY' || status=1
import struct, sys
data = open(sys.argv[1], "rb").read()
fixed = data.find(struct.pack("<I", 0xFEEF04BD))
if fixed < 0:
    sys.exit("lootglance: no fixed version block")
file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<4I", data, fixed + 8)
if (file_ms, file_ls, product_ms, product_ls) != (0x10000, 2, 0x10000, 2):
    sys.exit("lootglance: fixed versions are not 1.0.0.2")
def value(key):
    k = key.encode("utf-16-le") + b"\0\0"
    at = data.find(k)
    if at < 0:
        return None
    at += len(k)
    at += (4 - at % 4) % 4          # values start on a 32-bit boundary
    end = data.find(b"\0\0", at)
    while (end - at) % 2:
        end = data.find(b"\0\0", end + 1)
    return data[at:end].decode("utf-16-le")
expected = {
    "FileDescription": "Show all items on the ground while holding down the 'Alt' key",
    "FileVersion": "1, 0, 0, 2",
    "ProductVersion": "1, 0, 0, 2",
}
bad = [f"{k}={value(k)!r}" for k, v in expected.items() if value(k) != v]
if bad:
    sys.exit("lootglance: version strings wrong: " + ", ".join(bad))
PY

standin=$build/lootglance/lootglance_standin.exe
bash "$root/scripts/wine-run.sh" "$standin" 2>&1 | grep -v '^qemu: ' || fail "without D2Client, under Wine"
bash "$root/scripts/wine-run.sh" "$standin" patched 2>&1 | grep -v '^qemu: ' || fail "with a stand-in D2Client, under Wine"
[ $status = 0 ] && echo "lootglance: Windows checks passed"
exit $status
