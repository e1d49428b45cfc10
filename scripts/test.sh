#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the plain build,
# the same suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# and a bounded libFuzzer run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/install-deps.sh "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"
fuzz_seconds="${FUZZ_SECONDS:-60}"
# Build folders: $prefix, $prefix-asan and $prefix-fuzz.
prefix="${BUILD_PREFIX:-build}"

echo "== plain build"
# The run command builds the same folder without its tests.
cmake -S . -B "$prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
cmake --build "$prefix" -j"$jobs"
ctest --test-dir "$prefix" --no-tests=error --output-on-failure -j"$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
cmake -S . -B "$prefix-asan" -DCMAKE_BUILD_TYPE=Debug -DASL_SANITIZE=ON -DASL_BENCH=OFF
cmake --build "$prefix-asan" -j"$jobs"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
asan_options="detect_leaks=1:abort_on_error=1"
ASAN_OPTIONS="$asan_options:strict_string_checks=1" \
  ctest --test-dir "$prefix-asan" --output-on-failure -j"$jobs" -LE x11
# On a real X server strict_string_checks reports falsely inside libxkbcommon-x11.
echo "== the same build on X11 (Xvfb): the program and the window tests"
ASAN_OPTIONS="$asan_options" ctest --test-dir "$prefix-asan" --output-on-failure -L x11
ASAN_OPTIONS="$asan_options" xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  env QT_QPA_PLATFORM=xcb "$prefix-asan/ui/tests/ui_tests"

echo "== libFuzzer, ${fuzz_seconds} s"
cmake -S . -B "$prefix-fuzz" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DASL_FUZZ=ON -DASL_GUI=OFF
cmake --build "$prefix-fuzz" --target fuzz_load -j"$jobs"
bash fuzz/run.sh "$prefix-fuzz/fuzz/fuzz_load" "$fuzz_seconds"
echo "All tests passed."
