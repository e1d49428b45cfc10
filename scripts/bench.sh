#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them headless; ends with a table
# of each pair's ratio, measured in this run. Extra arguments go to Google
# Benchmark, e.g. --benchmark_filter=Repaint.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/install-deps.sh "${RUN_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
export QT_QPA_PLATFORM=offscreen
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DASL_BENCH=ON -DBUILD_TESTING=OFF
cmake --build build-bench --target asl_bench -j"$(nproc)"
build-bench/bench/asl_bench --benchmark_out=build-bench/bench.json --benchmark_out_format=json "$@"
