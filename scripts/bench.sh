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

# An X server of its own: Xvfb picks a free display number and writes it to fd 3.
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "the X server did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
display=$(cat "$work/display")

export QT_QPA_PLATFORM=offscreen ASL_BENCH_DISPLAY=":$display"
"$build/bench/asl_bench" --benchmark_out="$build/bench.json" --benchmark_out_format=json "$@"
