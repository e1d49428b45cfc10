#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the house style,
# the plain build, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer (also on a real X server under Xvfb), and a
# bounded libFuzzer run. Prints a line per step and each suite's summary;
# the whole output of whatever fails. Every step's log stays in $REPORT_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
export REPORT_DIR="${REPORT_DIR:-$PWD/${BUILD_PREFIX:-build}-logs}"
source scripts/report.sh
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"
fuzz_seconds="${FUZZ_SECONDS:-60}"
# Build folders: $prefix, $prefix-asan and $prefix-fuzz.
prefix="${BUILD_PREFIX:-build}"
echo "Logs of every step: $REPORT_DIR"

echo "== packages"
quietly install bash scripts/install-deps.sh "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

echo "== house style"
quietly clang-format bash scripts/format.sh --check

echo "== plain build"
# The run command builds the same folder without its tests.
quietly configure cmake --preset plain -B "$prefix"
quietly build cmake --build "$prefix" -j"$jobs"
suite tests --test-dir "$prefix" --no-tests=error -j"$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
quietly asan-configure cmake --preset sanitizers -B "$prefix-asan"
quietly asan-build cmake --build "$prefix-asan" -j"$jobs"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
asan_options="detect_leaks=1:abort_on_error=1"
ASAN_OPTIONS="$asan_options:strict_string_checks=1" \
  suite asan-tests --test-dir "$prefix-asan" --no-tests=error -j"$jobs" -LE x11
# On a real X server strict_string_checks reports falsely inside libxkbcommon-x11.
echo "== the same build on X11 (Xvfb): the program and the window tests"
ASAN_OPTIONS="$asan_options" suite asan-x11-tests --test-dir "$prefix-asan" --no-tests=error -L x11
ASAN_OPTIONS="$asan_options" quietly asan-x11-window-tests \
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  env QT_QPA_PLATFORM=xcb "$prefix-asan/ui/tests/ui_tests"
gtest_counts "$REPORT_DIR/asan-x11-window-tests.log"

echo "== libFuzzer, ${fuzz_seconds} s"
quietly fuzz-configure cmake --preset fuzz -B "$prefix-fuzz"
quietly fuzz-build cmake --build "$prefix-fuzz" --target fuzz_load -j"$jobs"
quietly fuzz bash fuzz/run.sh "$prefix-fuzz/fuzz/fuzz_load" "$fuzz_seconds"
grep -E '^fuzz ' "$REPORT_DIR/fuzz.log" | sed 's/^/  /'

echo "All tests passed."
report_summary
