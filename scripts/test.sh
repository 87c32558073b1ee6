#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test: the whole suite in the
# normal build, then the core, domain and data tests under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

if [ "${KIVORU_SKIP_SANITIZE:-0}" != "1" ]; then
  cmake --preset asan
  # Only the executables whose tests run under the sanitizers.
  targets=$(sed -n 's/^kivoru_test_executable(\([a-z_]*\) .* sanitize)$/\1/p' tests/CMakeLists.txt)
  cmake --build --preset asan -j "$jobs" --target $targets
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan -j "$jobs"
fi
