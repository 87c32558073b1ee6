#!/usr/bin/env bash
# Installs what is needed, checks the C++ layout, builds the program and every test (not the
# benchmarks: `cmake --build --preset default --target benches`), runs every test and
# clang-tidy: the whole suite in the normal build, then the core, domain, platform, desktop,
# router and data tests under AddressSanitizer and UBSan, then the core and data tests under
# ThreadSanitizer, with clang-tidy beside the sanitizer builds. Each phase's time is printed at
# the end.
set -euo pipefail
cd "$(dirname "$0")/.."

phase_names=()
phase_seconds=()
phase_start=$SECONDS
# Records the time since the previous phase ended under the given name.
end_phase() {
  phase_names+=("$1")
  phase_seconds+=($((SECONDS - phase_start)))
  phase_start=$SECONDS
}
print_phases() {
  local status=$?
  echo
  echo "Phase times (seconds) on $(nproc) cores:"
  local i total=0
  for i in "${!phase_names[@]}"; do
    printf '  %-22s %5d\n' "${phase_names[$i]}" "${phase_seconds[$i]}"
    total=$((total + phase_seconds[i]))
  done
  printf '  %-22s %5d\n' "total" "$total"
  # The three CTest runs' counts on one closing line.
  if [ -s "$ctest_summaries" ]; then
    awk '/tests passed, [0-9]+ tests? failed out of/ {
           for (i = 1; i <= NF; i++) if ($i == "out") total += $(i + 2); failed += $4 }
         END { printf "tests: %d passed, %d failed\n", total - failed, failed }' "$ctest_summaries"
  fi
  rm -f "$ctest_summaries"
  return $status
}
ctest_summaries=$(mktemp)
trap print_phases EXIT

bash scripts/install-deps.sh
end_phase "install"

# The C++ layout before anything is built: a misformatted file fails at once.
bash scripts/check-format.sh
end_phase "format check"

jobs=$(nproc)

# The test executables whose kivoru_test_executable line carries the label.
test_targets() {
  grep '^kivoru_test_executable(' tests/CMakeLists.txt | grep -w "$1" |
    sed 's/^kivoru_test_executable(\([a-z_]*\) .*/\1/'
}
export QT_QPA_PLATFORM=offscreen

cmake --preset default
end_phase "default configure"
cmake --build --preset default -j "$jobs"
end_phase "default build"
ctest --preset default -j "$jobs" | tee -a "$ctest_summaries"
end_phase "default tests"

# clang-tidy over core, domain and the screen models (scripts/tidy.sh says why not every
# source: the whole tree takes longer than the test command's budget). It runs beside the
# sanitizer builds at a lower priority, on the cores they leave idle while their last batches
# compile alone, and the script waits for its verdict at the end.
tidy_log=$(mktemp)
nice -n 10 bash scripts/tidy.sh > "$tidy_log" 2>&1 &
tidy_pid=$!

if [ "${KIVORU_SKIP_SANITIZE:-0}" != "1" ]; then
  cmake --preset asan
  # Only the executables whose tests run under the sanitizers.
  targets=$(test_targets sanitize)
  cmake --build --preset asan -j "$jobs" --target $targets
  end_phase "asan build"
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan -j "$jobs" | tee -a "$ctest_summaries"
  end_phase "asan tests"

  cmake --preset tsan
  cmake --build --preset tsan -j "$jobs" --target $(test_targets threads)
  end_phase "tsan build"
  # The suppressions cover Qt's own synchronisation, which is not instrumented (see the file).
  # ThreadSanitizer needs the address layout it was built for: without address randomisation.
  TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1" \
    setarch "$(uname -m)" -R ctest --preset tsan -j "$jobs" | tee -a "$ctest_summaries"
  end_phase "tsan tests"
fi

tidy_status=0
wait "$tidy_pid" || tidy_status=$?
cat "$tidy_log"
rm -f "$tidy_log"
end_phase "clang-tidy (rest)"
[ "$tidy_status" -eq 0 ]
