# Debian packages the project needs; sourced by the other scripts.
BUILD_PACKAGES=(g++ cmake make pkg-config libgtest-dev libbenchmark-dev
  qt6-base-dev qt6-charts-dev libgl-dev
  fonts-ipafont-gothic fonts-ipafont-mincho
  qt6-translations-l10n)  # Japanese texts of Qt's file dialogs
# Extra for the test command: clang for the fuzzer, its sanitizer runtime.
TEST_PACKAGES=(clang libclang-rt-14-dev)
# Extra for the benchmarks: the X server and the X DAMAGE watcher of the start-up benchmark.
BENCH_PACKAGES+=(xvfb libxcb1-dev libxcb-damage0-dev)
