#!/usr/bin/env bash
# Checks the built Windows DLLs: 32-bit x86 PE DLLs that import no game module
# (they reach the game at run time only) and no mingw runtime DLL (nothing
# extra may be needed next to the game).
set -euo pipefail
build=${1:-build/mingw-i686}
objdump=i686-w64-mingw32-objdump
status=0

check() {
  local dll=$1
  if [ ! -f "$dll" ]; then echo "check-dlls: $dll is missing" >&2; status=1; return; fi
  local kind; kind=$(file -b "$dll")
  case "$kind" in
    *"PE32 executable (DLL)"*"Intel 80386"*) ;;
    *) echo "check-dlls: $dll is not a PE32 i386 DLL: $kind" >&2; status=1 ;;
  esac
  local imports; imports=$($objdump -p "$dll" | sed -n 's/^\s*DLL Name: //p')
  local bad; bad=$(printf '%s\n' "$imports" | grep -iE '^(d2[a-z0-9]*|fog|storm|bnclient|game)\.(dll|exe)$|^lib(gcc|stdc\+\+|winpthread)' || true)
  if [ -n "$bad" ]; then echo "check-dlls: $dll imports $bad" >&2; status=1; fi
  echo "check-dlls: $(basename "$dll") imports: $(echo $imports)"
}

check "$build/morvane/Morvane.dll"

# Every host accessor is linked into Morvane.dll: 1,080 records, 603 of them
# with a thunk entry of the same name (checked while the symbol table is kept).
accessors() {
  local syms; syms=$($objdump -t "$1" 2>/dev/null | awk '{print $NF}')
  local records; records=$(printf '%s\n' "$syms" | grep -c '^mrvn_acc_' || true)
  [ "$records" -eq 0 ] && return
  local thunks; thunks=$(printf '%s\n' "$syms" | awk '/^mrvn_acc_/ {rec[substr($0, 10)] = 1; next} {sym[$0] = 1}
    END {n = 0; for (r in rec) if (r in sym) n++; print n}')
  echo "check-dlls: $(basename "$1") links $records host accessors, $thunks thunks"
  if [ "$records" -ne 1080 ] || [ "$thunks" -ne 603 ]; then
    echo "check-dlls: expected 1080 host accessors and 603 thunks" >&2; status=1
  fi
}
accessors "$build/morvane/Morvane.dll"
for extra in loader/MRVN_EXT.dll lootglance/LootGlance.dll; do
  [ -f "$build/$extra" ] && check "$build/$extra"
done
exit $status
