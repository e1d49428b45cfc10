#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them: headless, except the
# start-up benchmark, which times whole programs on an X server of its own
# (Xvfb). Ends with the table of pairs, each measured in this run (median of
# the repetitions and their range). Extra arguments go to Google Benchmark,
# e.g. --benchmark_filter=Repaint. BUILD_DIR names the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/install-deps.sh "${RUN_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
build=${BUILD_DIR:-build-bench}
cmake --preset bench -B "$build"
cmake --build "$build" --target asl_bench -j"${JOBS:-$(nproc)}"

# A display number no other X server holds.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

export QT_QPA_PLATFORM=offscreen ASL_BENCH_DISPLAY=":$display"
"$build/bench/asl_bench" --benchmark_out="$build/bench.json" --benchmark_out_format=json "$@"
