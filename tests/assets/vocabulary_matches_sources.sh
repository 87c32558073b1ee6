#!/usr/bin/env bash
# The shipped word lists, maps and concepts are exactly what tools/build_vocabulary.py makes from
# tools/vocabulary/: nobody edited a generated file by hand, and no source change was left
# unbuilt.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
/usr/bin/python3 "$root/tools/build_vocabulary.py" --out "$out" >/dev/null
status=0
for file in "$out"/*.json; do
  name=$(basename "$file")
  if ! cmp -s "$file" "$root/assets/data/$name"; then
    echo "assets/data/$name differs from what tools/build_vocabulary.py makes from tools/vocabulary/" >&2
    status=1
  fi
done
exit $status
