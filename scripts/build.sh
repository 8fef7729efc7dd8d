#!/usr/bin/env bash
# Sets up the machine, builds every deliverable into dist/ (laid out as it goes
# into the game folder) and starts the launcher from there when it is built.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

cmake --preset mingw-i686 >/dev/null
cmake --build --preset mingw-i686 -j "$jobs"
cmake --preset launcher >/dev/null
cmake --build --preset launcher -j "$jobs" --target mrvn-emberfall-launcher
# dist/ gets copies without debug sections; the files in build/ keep them.
rm -rf dist && cmake --install build/mingw-i686 --prefix dist --strip >/dev/null
cmake --install build/launcher --prefix dist --strip >/dev/null
echo "dist/ holds: $(cd dist && ls | tr '\n' ' ')"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  (cd dist && nohup ./mrvn-emberfall-launcher >/dev/null 2>&1 &)
  echo "started dist/mrvn-emberfall-launcher"
else
  echo "no display: start dist/mrvn-emberfall-launcher from a desktop session"
fi
