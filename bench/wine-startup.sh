#!/usr/bin/env bash
# The real Morvane.dll's own start-up work under Wine, in the stand-in game of
# the Wine checks (tests/morvane/wine): the time from the return of its last
# archive load to its first registry read (the patch tables, the installers
# and the settings file), and the whole LoadLibrary, over several start-ups.
#   bench/wine-startup.sh [BUILD_FOLDER] [RUNS]   (default build/mingw-i686, 15)
# A first start (no settings file) is measured once per run as well.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/mingw-i686}")
runs=${2:-15}
game=$build/tests/morvane/wine/game
[ -f "$game/Game.exe" ] || { echo "no stand-in game in $game: build the mingw-i686 preset first" >&2; exit 2; }

measure() {   # prints "LOAD SPAN" in microseconds (Game.exe ends with its own 42)
  { bash "$root/scripts/wine-run.sh" "$game/Game.exe" measure 2>/dev/null || true; } | tr -d '\r' |
    sed -n 's/^measure load \([0-9]*\) us span \([0-9]*\) us$/\1 \2/p'
}
summary() {   # NAME FILE: fastest and median of each column
  local name=$1 file=$2
  for column in 1 2; do
    sort -n -k$column,$column "$file" | awk -v c=$column -v n="$name" -v what="$([ $column = 1 ] && echo 'whole LoadLibrary' || echo 'own work (tables, installers, settings)')" '
      { v[NR] = $c } END { if (NR == 0) { print n ": no result"; exit 1 }
        printf "%-12s %-40s fastest %7.3f ms  median %7.3f ms  (%d runs)\n", n, what, v[1] / 1000, v[int((NR + 1) / 2)] / 1000, NR }'
  done
}

ordinary=$(mktemp) first=$(mktemp)
trap 'rm -f "$ordinary" "$first"' EXIT
rm -f "$game/Morvane.json" "$game/Morvane.json.bak"
measure >/dev/null   # the files exist from here on
for _ in $(seq "$runs"); do
  measure >>"$ordinary"
  rm -f "$game/Morvane.json" "$game/Morvane.json.bak"
  measure >>"$first"
done
summary "start-up" "$ordinary"
summary "first start" "$first"
