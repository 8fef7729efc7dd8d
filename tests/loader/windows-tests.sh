#!/usr/bin/env bash
# MRVN_EXT.dll as Windows sees it: its export and import tables, and, under
# Wine, the loader inside a stand-in game process (Game.exe, Fog.dll and
# Morvane.dll built from tests/loader/wine).
#   tests/loader/windows-tests.sh [BUILD_FOLDER]   (default build/mingw-i686)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$root/build/mingw-i686}")
dll=$build/loader/MRVN_EXT.dll
standins=$build/tests/loader/wine
objdump=i686-w64-mingw32-objdump
failures=0

fail() {
  echo "loader windows tests: $*" >&2
  failures=$((failures + 1))
}

# ---- export table: the name, the twelve forwarders and nothing else ----
exports=$($objdump -p "$dll")
expected_exports='1 GetFileVersionInfoA
2 GetFileVersionInfoSizeA
3 GetFileVersionInfoSizeW
4 GetFileVersionInfoW
5 VerFindFileA
6 VerFindFileW
7 VerInstallFileA
8 VerInstallFileW
9 VerLanguageNameA
10 VerLanguageNameW
11 VerQueryValueA
14 VerQueryValueW'
# "[   0] +base[   1] 410b5 Forwarder RVA -- version.GetFileVersionInfoA"
forwarders=$(printf '%s\n' "$exports" | sed -n 's/^\s*\[ *[0-9]*\] +base\[ *\([0-9]*\)\] [0-9a-f]* Forwarder RVA -- version\.\(.*\)$/\1 \2/p')
entries=$(printf '%s\n' "$exports" | sed -n '/^Export Address Table -- /,/^$/p' | grep -c '+base\[' || true)
names=$(printf '%s\n' "$exports" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -c '^\s*\[ *[0-9]' || true)
[ "$forwarders" = "$expected_exports" ] || fail "forwarders differ:"$'\n'"$forwarders"
[ "$entries" = 12 ] || fail "$entries export entries, not 12"
[ "$names" = 12 ] || fail "$names exported names, not 12"
grep -qE '^Name\s+[0-9a-f]+ MRVN_EXT\.dll$' <<<"$exports" || fail "the export directory does not name MRVN_EXT.dll"

# ---- imports: system libraries only ----
imports=$(printf '%s\n' "$exports" | sed -n 's/^\s*DLL Name: //p')
foreign=$(printf '%s\n' "$imports" | grep -viE '^(kernel32|user32|advapi32|shell32|version|msvcrt)\.dll$' || true)
[ -z "$foreign" ] || fail "imports beyond the system libraries: $foreign"

# ---- under Wine ----
common_head='game-base 0x400000
startup-call MRVN_EXT.dll
data-load-call own-module
startup-result 0x5747 calls=0x1
data-load-call MRVN_EXT.dll
fill nops=0x21 edges=untouched'
patched_fog='fog-call MRVN_EXT.dll
fog-split text="C:\Games\Save" result="\Save"'
forwarders_tail='forwarders by-name=0xC by-ordinal=0xC ordinals-12-13=unassigned
import-through-loader system-version-library'

expect_ok="$common_head
$patched_fog
data-load-result 0x51 calls=0x1
morvane loaded
$forwarders_tail"

expect_fail_data="$common_head
$patched_fog
message-box owner=0x0 style=0x0 caption=\"Error: Failed to load game data files\" text=\"Failed to load game data files.\\nPlease reinstall Morvane into a valid Diablo 2 LoD directory.\"
data-load-result 0x0 calls=0x1
morvane not-loaded
$forwarders_tail"

expect_no_morvane="$common_head
$patched_fog
message-box owner=0x0 style=0x0 caption=\"Error: Failed to load Morvane.dll\" text=\"Failed to load Morvane.dll. Please check your Anti-Virus logs and restore the file.\"
data-load-result 0x0 calls=0x1
morvane not-loaded
$forwarders_tail"

expect_fog_unsigned="$common_head
fog-call own-module
fog-split text=\"C:\\Games\\Save\\\" result=original-routine
data-load-result 0x51 calls=0x1
morvane loaded
$forwarders_tail"

# scenario NAME MODE WITH_MORVANE EXPECTED
scenario() {
  local name=$1 mode=$2 with_morvane=$3 expected=$4
  local folder=$build/tests/loader/wine-run/$name
  rm -rf "$folder" && mkdir -p "$folder"
  cp "$standins/Game.exe" "$standins/Fog.dll" "$dll" "$folder/"
  [ "$with_morvane" = yes ] && cp "$standins/Morvane.dll" "$folder/"
  local output status attempt
  for attempt in 1 2; do
    status=0
    output=$(bash "$root/scripts/wine-run.sh" "$folder/Game.exe" "$mode" 2>"$folder/wine.log") || status=$?
    # Retry only a run that never reached the stand-in (Wine itself failed).
    [ -z "$output" ] && [ "$status" != 0 ] || break
  done
  if [ "$status" != 0 ]; then
    fail "$name: Game.exe exited with $status (see $folder/wine.log)"
  elif [ "$output" != "$expected" ]; then
    fail "$name: output differs"
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$output") >&2 || true
  else
    echo "loader windows tests: $name ok"
  fi
}

scenario success ok yes "$expect_ok"
scenario data-load-fails fail-data yes "$expect_fail_data"
scenario morvane-missing ok no "$expect_no_morvane"
scenario fog-unsigned fog-unsigned yes "$expect_fog_unsigned"

if [ $failures -ne 0 ]; then
  echo "loader windows tests: $failures failed" >&2
  exit 1
fi
echo "loader windows tests: all passed"
