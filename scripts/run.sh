#!/usr/bin/env bash
# Installs what is needed, builds Kivoru and starts it. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target kivoru
exec ./build/default/host/kivoru "$@"
