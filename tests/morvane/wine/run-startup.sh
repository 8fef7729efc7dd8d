#!/usr/bin/env bash
# The real Morvane.dll starting in a stand-in game under Wine: Game.exe loads it
# as the bootstrap loader would, then reports what the start-up left behind.
#   tests/morvane/wine/run-startup.sh [BUILD_FOLDER]   (default build/mingw-i686)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=$(realpath "${1:-$root/build/mingw-i686}")
game=$build/tests/morvane/wine/game
failures=0
fail() { echo "morvane start-up under Wine: $*" >&2; failures=$((failures + 1)); }
# A step skipped for a named limit says so here and in the test script's
# summary ($MRVN_SKIPPED, a file, when the test script sets it).
skip() {
  echo "morvane start-up under Wine: SKIPPED $*" >&2
  [ -z "${MRVN_SKIPPED:-}" ] || echo "morvane start-up under Wine: SKIPPED $*" >>"$MRVN_SKIPPED"
}

rm -rf "$game/Morvane.json" "$game/Morvane.json.bak" "$game/mrvnlogs" "$game/standin-trace.txt" "$game/text-file-probe.txt" \
  "$game/wine-scenario.log"

expected_output='morvane loaded
mrvnlogs folder
site D2GAME.dll+0x53887 00 00 02 00
site D2CLIENT.dll+0x18D51 90 90
site D2COMMON.dll+0x9E4E4 68 02
site D2CLIENT.dll+0x1AA4E 2E
site D2GAME.dll+0x106F0C 72 30 31 73
site D2GAME.dll+0x102B6C 66 01 00 00'
expected_trace='LoadArchive priority=6000 module=D2Win.DLL file=mrvndata.mpq name=MRVNDATA 0 0
LoadArchive priority=6000 module=D2Win.DLL file=mrvnassets.mpq name=MRVNASSETS 0 0
LoadArchive priority=6000 module=D2Win.DLL file=mrvnmaps.mpq name=MRVNMAPS 0 0
RegLoadValue key=Diablo II\VideoConfig name=Render flags=0
RegSaveValue key=Diablo II\VideoConfig name=Render flags=0 value=0'

status=0
output=$(bash "$root/scripts/wine-run.sh" "$game/Game.exe" 2>"$game/wine.log" | tr -d '\r') || status=$?
if [ "$status" != 42 ]; then
  fail "Game.exe ended with $status, not its own 42 (see $game/wine.log)"
fi
if [ "$output" != "$expected_output" ]; then
  fail "the stand-in game reported something else"
  diff <(printf '%s\n' "$expected_output") <(printf '%s\n' "$output") >&2 || true
fi
trace=$(tr -d '\r' < "$game/standin-trace.txt" 2>/dev/null || true)
if [ "$trace" != "$expected_trace" ]; then
  fail "the host routines saw other calls"
  diff <(printf '%s\n' "$expected_trace") <(printf '%s\n' "$trace") >&2 || true
fi
golden=$root/tests/morvane/core/data/Morvane.default.json
for file in Morvane.json Morvane.json.bak; do
  cmp -s "$golden" "$game/$file" || fail "$file does not hold the default tree"
done

# Where 32-bit code runs through qemu-user, Wine may not be told what a fault
# was (FaultProbe.c says how): an access fault then reaches a program as an
# illegal instruction, and Wine's own calls that must handle one fail in the
# DLL's threads, which ends the process. The probe's answer decides; on a
# machine that runs 32-bit code natively nothing is ever skipped.
code_kind=$(bash "$root/scripts/code-kind.sh")
fault_limit=''
if [ "$code_kind" != '32-bit code: native' ]; then
  fault=''
  for attempt in 1 2 3; do
    fault=$(bash "$root/scripts/wine-run.sh" "$game/FaultProbe.exe" 2>>"$game/wine.log" | tr -d '\r' | grep '^fault code ') && break
  done
  if [ "$fault" != 'fault code c0000005' ]; then
    fault_limit="$code_kind, and under it Wine cannot tell a page fault from other traps (qemu-user gives its fault handler trap number -1): FaultProbe.exe's read of address 16 arrived as '${fault:-no answer}', not an access violation (c0000005)"
  fi
fi

# The window-hook thread asks for the game's window about every 50 ms while
# there is none. Wine here sometimes stalls or ends a program's threads under
# load, and a stalled Sleep can return two asks within one tick; a run that
# ends that way, asks fewer than three times or asks too often is tried again
# (three runs at most). The check passes only on a run that showed the
# interval. Under the fault limit above a run may also end in a crash or say
# nothing: there the check is skipped with the limit printed, and only there.
window_ok='window asked at least 3 times, about 50 ms apart'
too_often=''
for attempt in 1 2 3; do
  window=$(bash "$root/scripts/wine-run.sh" "$game/Game.exe" window-asks 2>>"$game/wine.log" | tr -d '\r' | grep '^window ') || true
  [ "$window" = "$window_ok" ] && break
  case "$window" in "window asked too often"*) too_often=$window ;; esac
  echo "morvane start-up under Wine: window poll run $attempt did not show the interval (${window:-no verdict}); again" >&2
done
if [ "$window" != "$window_ok" ]; then
  if [ -n "$too_often" ] || [ -z "$fault_limit" ]; then
    fail "the window poll: ${too_often:-no run of three showed the interval (last: ${window:-no verdict}; see $game/wine.log)}"
  else
    skip "the window poll check: no run of three showed the interval (last: ${window:-no verdict}), on a machine where $fault_limit"
  fi
fi

# The chat log's file over the ANSI code page (1252 in the prefix), the locale untouched.
expected_text='locale C
bytes 34 2C 63 61 66 E9 20 80 35 0A 31 32 2C 3F 3F 3F 3F 3F 3F 20 3F 3F 21 0A
kept 2 rewritten 1
colour 4 text 63 61 66 E9 20 80 35
colour 12 text 3F 3F 3F 3F 3F 3F 20 3F 3F 21
long 4096 last 77'
text=$(bash "$root/scripts/wine-run.sh" "$game/ChatLogProbe.exe" 2>>"$game/wine.log" | tr -d '\r') || true
if [ "$text" != "$expected_text" ]; then
  fail "the chat-log probe wrote something else"
  diff <(printf '%s\n' "$expected_text") <(printf '%s\n' "$text") >&2 || true
fi

# The fixed system version over the Windows seam: the system's own result,
# 5.1 build 2600, the rest as the system gave it.
expected_version='result same
version 5.1 build 2600
platform same
service pack same'
version=$(bash "$root/scripts/wine-run.sh" "$game/VersionProbe.exe" 2>>"$game/wine.log" | tr -d '\r') || true
if [ "$version" != "$expected_version" ]; then
  fail "the version probe reported something else"
  diff <(printf '%s\n' "$expected_version") <(printf '%s\n' "$version") >&2 || true
fi

# The whole-game scenario's start-up and first chapter with the real DLL
# (WineScenario.exe, tests/morvane/scenario): it writes the player's last
# settings into the folder itself and leaves its log in wine-scenario.log.
# A run whose only trouble is that the DLL's threads did not get there in
# time (Wine stalling or ending them, as above) is tried again, three runs at
# most; any other failure fails at once. A run passes on status 0 and the
# tests' summary line (tests/main/TestSummary.h: keep the two in step) with
# every test of WineScenario.cc run and none failed; a program that ended
# before that line (a stray _exit(0) on any thread) fails whatever its status.
summary='[ FINISHED ] the shared test main ran to its end'
scenario_tests=$(grep -cE '^TEST(_F)?\(' "$root/tests/morvane/wine/WineScenario.cc" || true)
expected_summary="$summary: $scenario_tests test(s) run, 0 failed"
if [ -n "$fault_limit" ]; then
  skip "the whole-game scenario (WineScenario.exe): $fault_limit"
fi
for attempt in 1 2 3; do
  [ -n "$fault_limit" ] && break
  rm -rf "$game/Morvane.json" "$game/Morvane.json.bak" "$game/mrvnlogs"
  status=0
  bash "$root/scripts/wine-run.sh" "$game/WineScenario.exe" >"$game/wine-scenario.log" 2>&1 || status=$?
  [ "$status" = 0 ] && break
  grep -q 'thread did not .* in [0-9]* ms' "$game/wine-scenario.log" || break
  echo "morvane start-up under Wine: scenario run $attempt: a thread of the DLL did not get there in time; again" >&2
done
if [ -z "$fault_limit" ] && [ "$status" != 0 ]; then
  fail "the scenario's start-up and first chapter failed ($status):"
  tr -d '\r' <"$game/wine-scenario.log" | grep -v '^wine: \|^0[0-9a-f]*:' >&2 || true
elif [ -z "$fault_limit" ]; then
  said=$(tr -d '\r' <"$game/wine-scenario.log" | grep -F "$summary" | tail -n 1 || true)
  if [ "$scenario_tests" -lt 1 ]; then
    fail "no test found in WineScenario.cc to expect in the scenario's summary"
  elif [ "$said" != "$expected_summary" ]; then
    fail "the scenario program ended with status 0 but did not say '$expected_summary'" \
      "(it said '${said:-nothing of the kind}': it ended early, or ran other tests; see $game/wine-scenario.log)"
  fi
fi

if [ $failures = 0 ]; then
  echo "morvane start-up under Wine: ok"
else
  exit 1
fi
