#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over sources of src/ with the default build's flags; any finding
# fails. Needs a configured and built default build (build/default: its generated headers).
#   scripts/tidy.sh            core, domain and the screen models: what the test command checks
#                              within its budget (clang-tidy takes 5 to 12 s per source)
#   scripts/tidy.sh --all      every source of src/ (about half an hour on two cores)
#   scripts/tidy.sh FILE...    the named sources
set -euo pipefail
cd "$(dirname "$0")/.."

python3 tools/tidy_commands.py build/default build/tidy > /dev/null

if [ "${1:-}" = "--all" ]; then
  mapfile -t files < <(git ls-files 'src/*.cpp')
elif [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files 'src/core/*.cpp' 'src/domain/*.cpp' 'src/presentation/*_model.cpp')
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# One file per clang-tidy process, as many at once as there are cores; each process writes its
# findings whole, so they do not interleave.
status=0
printf '%s\n' "${files[@]}" |
  xargs -P "$(nproc)" -I{} sh -c 'out=$(clang-tidy -p build/tidy --quiet "$1" 2>/dev/null) || { printf "%s\n" "$out"; exit 1; }' _ {} \
  > "$log" || status=$?
if [ "$status" -ne 0 ]; then
  cat "$log"
  echo "clang-tidy found the problems above (.clang-tidy says which checks run and why some are off)."
  exit 1
fi
echo "clang-tidy: ${#files[@]} sources without findings."
