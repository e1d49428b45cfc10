# Debian packages the project needs; sourced by the other scripts.
BUILD_PACKAGES=(g++ cmake make pkg-config libgtest-dev libbenchmark-dev
  qt6-base-dev qt6-charts-dev libgl-dev
  fonts-ipafont-gothic fonts-ipafont-mincho
  qt6-translations-l10n)  # Japanese texts of Qt's file dialogs
# Extra for the test command: clang for the fuzzer, its sanitizer runtime.
TEST_PACKAGES=(clang libclang-rt-14-dev
  xvfb dbus-bin dbus-daemon at-spi2-core python3-pyatspi python3-gi)  # the program under AT-SPI on Xvfb
