#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test: the whole suite in the
# normal build, then the core, domain, platform and data tests under AddressSanitizer and UBSan,
# then the core and data tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)

# The test executables whose kivoru_test_executable line carries the label.
test_targets() {
  grep '^kivoru_test_executable(' tests/CMakeLists.txt | grep -w "$1" |
    sed 's/^kivoru_test_executable(\([a-z_]*\) .*/\1/'
}
export QT_QPA_PLATFORM=offscreen

cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

if [ "${KIVORU_SKIP_SANITIZE:-0}" != "1" ]; then
  cmake --preset asan
  # Only the executables whose tests run under the sanitizers.
  targets=$(test_targets sanitize)
  cmake --build --preset asan -j "$jobs" --target $targets
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan -j "$jobs"

  cmake --preset tsan
  cmake --build --preset tsan -j "$jobs" --target $(test_targets threads)
  # The suppressions cover Qt's own synchronisation, which is not instrumented (see the file).
  # ThreadSanitizer needs the address layout it was built for: without address randomisation.
  TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1" \
    setarch "$(uname -m)" -R ctest --preset tsan -j "$jobs"
fi
