#!/usr/bin/env bash
# Sets up the machine, builds every preset and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

cmake --preset linux-i386 >/dev/null
cmake --build --preset linux-i386 -j "$jobs"
ctest --preset linux-i386 -j "$jobs"
# The readers of outside input under libFuzzer, each for a bounded time; then
# a planted fault, which the same step must report with its reproducer.
bash scripts/fuzz.sh
bash scripts/fuzz.sh --planted-fault

cmake --preset mingw-i686 >/dev/null
cmake --build --preset mingw-i686 -j "$jobs"
bash scripts/check-dlls.sh build/mingw-i686
# MRVN_EXT.dll's tables, and the loader run under Wine in a stand-in game.
bash tests/loader/windows-tests.sh build/mingw-i686
# Morvane.dll starting in a stand-in game under Wine.
bash tests/morvane/wine/run-startup.sh build/mingw-i686
# LootGlance.dll: no exports, its version block, and a stand-in process under Wine.
bash tests/lootglance/windows-tests.sh build/mingw-i686

# The launcher: native build and tests, the page's flow and browser tests, and
# the real window under Xvfb.
(cd launcher/web && npm ci --no-audit --no-fund --loglevel=error)
# One formatting for the C++ and the page (scripts/check-format.sh --fix applies it).
bash scripts/check-format.sh
cmake --preset launcher >/dev/null
cmake --build --preset launcher -j "$jobs"
ctest --preset launcher -j "$jobs"
(cd launcher/web && npx vitest run && node --test tests/browser/ && node --test tests/e2e/)
