#!/usr/bin/env bash
# The tree's one formatting: clang-format (.clang-format) for the C++ and the
# stand-ins' C, Prettier (launcher/web/.prettierrc.json) for the page's
# TypeScript and its test scripts.
#   scripts/check-format.sh         lists the files that differ; exit 1 if any
#   scripts/check-format.sh --fix   formats them in place
# Only files git tracks are looked at. Prettier comes from the page's
# node_modules (npm ci in launcher/web).
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
case "${1:-}" in
  --fix) fix=1 ;;
  "") ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac
status=0

mapfile -t native < <(git ls-files '*.cpp' '*.h' '*.c')
if [ $fix = 1 ]; then
  clang-format -i "${native[@]}"
else
  differing=$( (clang-format --dry-run --Werror "${native[@]}" 2>&1 || true) |
    sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
  for file in $differing; do echo "check-format: $file"; status=1; done
fi

prettier=launcher/web/node_modules/.bin/prettier
if [ ! -x "$prettier" ]; then
  echo "check-format: $prettier is missing: run npm ci in launcher/web" >&2
  exit 2
fi
mapfile -t page < <(git ls-files 'launcher/web/*.ts' 'launcher/web/*.mjs' | sed 's|^launcher/web/||')
if [ $fix = 1 ]; then
  (cd launcher/web && node_modules/.bin/prettier --log-level warn --write "${page[@]}")
else
  while read -r file; do
    [ -n "$file" ] && { echo "check-format: launcher/web/$file"; status=1; }
  done < <(cd launcher/web && node_modules/.bin/prettier --list-different "${page[@]}" || true)
fi
exit $status
