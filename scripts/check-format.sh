#!/usr/bin/env bash
# Fails when a C++ source or header in the repository differs from what .clang-format makes of
# it, and names each such file. Run `scripts/check-format.sh --fix` to rewrite them in place.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
clang-format --dry-run --Werror "${files[@]}" 2>&1 | grep -o '^[^:]*:[0-9]*:[0-9]*: error' |
  cut -d: -f1 | sort -u > "${TMPDIR:-/tmp}/kivoru-format.$$" || true
if [ -s "${TMPDIR:-/tmp}/kivoru-format.$$" ]; then
  echo "These files differ from .clang-format (scripts/check-format.sh --fix rewrites them):"
  sed 's/^/  /' "${TMPDIR:-/tmp}/kivoru-format.$$"
  rm -f "${TMPDIR:-/tmp}/kivoru-format.$$"
  exit 1
fi
rm -f "${TMPDIR:-/tmp}/kivoru-format.$$"
echo "Every C++ file matches .clang-format."
