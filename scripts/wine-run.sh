#!/usr/bin/env bash
# Runs a Windows program under Wine without a display and returns its exit code.
#   scripts/wine-run.sh PROGRAM.exe [ARGUMENTS...]
# The program runs in its own folder. The Wine prefix lives under the build
# folder (build/wine-prefix, or $MRVN_WINE_PREFIX) and is made on first use.
# DISPLAY is unset: Wine's message boxes then return at once instead of
# waiting for a click. $MRVN_WINE_TIMEOUT (seconds, default 120) bounds a run.
set -uo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 PROGRAM.exe [ARGUMENTS...]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "$1")
shift

# Wine's server and services outlive the program: they must not inherit any
# descriptor of ours beyond the standard three (a caller's lock file, say).
for fd in /proc/$$/fd/*; do
  fd=${fd##*/}
  [ "$fd" -gt 2 ] 2>/dev/null && [ "$fd" -lt 255 ] && eval "exec $fd>&-" 2>/dev/null
done

export WINEPREFIX=${MRVN_WINE_PREFIX:-$root/build/wine-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
unset DISPLAY WAYLAND_DISPLAY

# One caller makes the prefix; the others wait for it. Wine's server and
# services outlive wineboot, so they must not inherit the lock (9>&-).
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      timeout 300 wineboot --init >/dev/null 2>&1 9>&-
      # A crashing test program must end, not wait in Wine's debugger.
      timeout 120 wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
        /v Auto /t REG_SZ /d 0 /f >/dev/null 2>&1 9>&-
      timeout 120 wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
        /v Debugger /t REG_SZ /d '' /f >/dev/null 2>&1 9>&-
    fi
  ) 9>"$WINEPREFIX.lock"
fi
# Keep the server (and Wine's own services) up for a while after the program,
# so that runs in a row start in about a second instead of ten.
wineserver -p"${MRVN_WINE_LINGER:-15}" >/dev/null 2>&1

cd "$(dirname "$program")"
timeout "${MRVN_WINE_TIMEOUT:-120}" wine "$program" "$@"
