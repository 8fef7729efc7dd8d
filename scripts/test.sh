#!/usr/bin/env bash
# Sets up the machine, builds every preset and runs every test. Each stage's
# time is printed as it ends and again in the summary, with the kind of
# machine: whether its 32-bit code runs natively or through qemu-user.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
stage_names=()
stage_seconds=()
stage() {   # NAME COMMAND...: runs one stage and keeps its time
  local name=$1 started=$SECONDS
  shift
  echo "== $name"
  "$@"
  stage_names+=("$name")
  stage_seconds+=($((SECONDS - started)))
  echo "== $name: $((SECONDS - started)) s"
}

# Steps skipped for a named limit write their line here too (the summary lists them).
export MRVN_SKIPPED=$PWD/build/skipped.txt
mkdir -p build && : >"$MRVN_SKIPPED"

stage setup bash scripts/setup.sh
code_kind=$(bash scripts/code-kind.sh)
echo "$code_kind"

linux_i386() {
  cmake --preset linux-i386 >/dev/null
  cmake --build --preset linux-i386 -j "$jobs"
}
stage "linux-i386 build" linux_i386
stage "linux-i386 tests" ctest --preset linux-i386 -j "$jobs"
# The readers of outside input under libFuzzer, each for a bounded time; then
# a planted fault, which the same step must report with its reproducer.
stage fuzz bash scripts/fuzz.sh
stage "fuzz planted fault" bash scripts/fuzz.sh --planted-fault

windows() {
  cmake --preset mingw-i686 >/dev/null
  cmake --build --preset mingw-i686 -j "$jobs"
  bash scripts/check-dlls.sh build/mingw-i686
}
stage "mingw-i686 build and DLL checks" windows
# MRVN_EXT.dll's tables, and the loader run under Wine in a stand-in game.
stage "loader under Wine" bash tests/loader/windows-tests.sh build/mingw-i686
# Morvane.dll starting in a stand-in game under Wine.
stage "Morvane.dll under Wine" bash tests/morvane/wine/run-startup.sh build/mingw-i686
# LootGlance.dll: no exports, its version block, and a stand-in process under Wine.
stage "LootGlance under Wine" bash tests/lootglance/windows-tests.sh build/mingw-i686

# The launcher: native build and tests, the page's flow and browser tests, and
# the real window under Xvfb.
launcher() {
  (cd launcher/web && npm ci --no-audit --no-fund --loglevel=error)
  # One formatting for the C++ and the page (scripts/check-format.sh --fix applies it).
  bash scripts/check-format.sh
  cmake --preset launcher >/dev/null
  cmake --build --preset launcher -j "$jobs"
  ctest --preset launcher -j "$jobs"
  (cd launcher/web && npx vitest run && node --test tests/browser/ && node --test tests/e2e/)
}
stage launcher launcher

echo
echo "== summary: every stage passed"
echo "$code_kind"
for i in "${!stage_names[@]}"; do
  printf '%-34s %6d s\n' "${stage_names[$i]}" "${stage_seconds[$i]}"
done
printf '%-34s %6d s\n' "whole script" "$SECONDS"
if [ -s "$MRVN_SKIPPED" ]; then
  echo "skipped, each for the limit it names:"
  cat "$MRVN_SKIPPED"
else
  echo "nothing skipped"
fi
