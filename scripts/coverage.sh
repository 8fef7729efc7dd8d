#!/usr/bin/env bash
# Line and function coverage of the game side by the linux-i386 tests: builds
# the tests in a build folder of their own (build/coverage), the game side's
# code compiled with --coverage,
# runs them, and prints per source folder the lines and functions the tests
# run, then the largest functions no test runs.
#
#   scripts/coverage.sh                 build, run every test, report
#   scripts/coverage.sh --report-only   report on the counters of the last run
#   MRVN_COVERAGE_UNRUN=60 scripts/coverage.sh    list that many unrun functions (default 40)
#
# The counters are written when each test program exits; a test that fails
# still leaves its counters, so the report is printed whatever ctest said, and
# the script then exits with ctest's status.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build/coverage
jobs=${MRVN_BUILD_JOBS:-3}
report_only=0
[ "${1:-}" = --report-only ] && report_only=1
command -v gcov >/dev/null || { echo "coverage: gcov is missing (it comes with gcc)" >&2; exit 1; }

status=0
if [ $report_only = 0 ]; then
  # As the linux-i386 preset, with the game side's code and the simulated
  # host compiled with --coverage (MRVN_COVERAGE); the tests' own files are
  # compiled as there, so ccache serves them from that build.
  cmake -S . -B "$build" -G Ninja --toolchain cmake/toolchains/linux-i386.cmake -DCMAKE_BUILD_TYPE=Debug \
    -DMRVN_COVERAGE=ON >/dev/null || exit 1
  cmake --build "$build" -j "$jobs" >"$build/build.log" 2>&1 || { tail -30 "$build/build.log"; exit 1; }
  # Counters from an earlier run would add to this one's.
  find "$build" -name '*.gcda' -delete
  (cd "$build" && ctest -j "$jobs" --output-on-failure >"$build/ctest.log" 2>&1)
  status=$?
  tail -3 "$build/ctest.log"
  [ $status = 0 ] || { echo "coverage: some tests failed (see $build/ctest.log):"; grep -E '^\s*[0-9]+ - ' "$build/ctest.log" | head -20; }
fi
python3 "$root/scripts/coverage_report.py" "$root" "$build" "${MRVN_COVERAGE_UNRUN:-40}" || exit 1
exit $status
