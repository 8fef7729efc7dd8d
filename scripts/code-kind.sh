#!/usr/bin/env bash
# Prints "32-bit code: native" or "32-bit code: emulated (qemu-user)": how
# this machine runs the 32-bit programs the tests build, asked of a running
# 32-bit process (bench/CodeKind.c says how it tells).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
gcc -m32 -I"$root" -DMRVN_CODE_KIND_MAIN -o "$folder/code-kind" "$root/bench/CodeKind.c"
"$folder/code-kind"
