#!/bin/sh
# Runs one test program for its ctest entry and passes only when the program
# ended with status 0 AND printed the shared main's summary line
# (tests/main/TestMain.cpp prints it after the whole run). A program that ends
# early in a way no handler of the main sees (_exit, std::_Exit, the exit
# system call, exec of another program) ends with the status it asked for but
# without that line; a program with a main of its own never prints it.
#   RunTestProgram.sh [EMULATOR...] PROGRAM [ARGUMENT...]
# The output goes on as the program writes it (a hung run shows how far it got).
# The line tests/main/TestSummary.h prints: keep the two in step.
summary='[ FINISHED ] the shared test main ran to its end'
log=$(mktemp) || exit 2
trap 'rm -f "$log" "$log.status"' EXIT
{
  "$@" 2>&1
  echo $? >"$log.status"
} | tee "$log"
status=$(cat "$log.status")
if ! grep -qF "$summary" "$log"; then
  last=$(grep '^\[ RUN      \] ' "$log" | tail -n 1 | cut -c 14-)
  echo "[ NO END   ] the program ended (status $status) without the shared main's summary line:" \
    "it ended early, or it has a main of its own; the last test it started: ${last:-none}"
  [ "$status" = 0 ] && exit 1
  exit "$status"
fi
exit "$status"
