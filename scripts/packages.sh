# Debian packages the project needs, one list per command; sourced by the
# other scripts. Each package is named: none is left to a recommendation.

# The run command: build the program and open its window.
RUN_PACKAGES=(
  g++
  cmake
  make
  qt6-base-dev
  # The window's Japanese texts.
  fonts-ipafont-gothic
  fonts-ipafont-mincho
  # Japanese texts of Qt's own file dialogs.
  qt6-translations-l10n
)

# The test command, on top of RUN_PACKAGES.
TEST_PACKAGES=(
  libgtest-dev
  # The house style, checked by the test command.
  clang-format
  # The fuzzer and its sanitizer runtime; the unversioned names follow each
  # suite's default clang.
  clang
  libclang-rt-dev
  # The real X11 window under Xvfb, driven from outside.
  xvfb
  xauth
  xdotool
  # xprop: the window's icon as the X server holds it.
  x11-utils
  # Saves killed at each of their system calls.
  strace
  # useradd and groupadd: the saves of two local users sharing folders.
  passwd
  # The program seen through AT-SPI, with a session bus of its own.
  dbus-bin
  dbus-daemon
  at-spi2-core
  python3-pyatspi
  python3-gi
  # The window tests as a native Wayland client of a headless compositor.
  weston
  qt6-wayland
  # A real window manager on Xvfb: where the window's frame stands.
  openbox
)

# The benchmarks, on top of RUN_PACKAGES.
BENCH_PACKAGES=(
  libbenchmark-dev
  # The reference chart; its CMake package needs Qt OpenGL and GL headers.
  qt6-charts-dev
  libqt6opengl6-dev
  libgl-dev
  # The X server and the X DAMAGE watcher of the start-up benchmark.
  xvfb
  pkg-config
  libxcb1-dev
  libxcb-damage0-dev
)

# The Debian package, on top of RUN_PACKAGES: its source package built
# with dpkg-buildpackage (the Build-Depends of debian/control are in
# RUN_PACKAGES and here), then checked.
PACKAGE_PACKAGES=(
  build-essential
  dpkg-dev
  debhelper
  # The orig tarball: the tracked files of the tree, the last commit's date.
  git
  xz-utils
  lintian
  appstream
  desktop-file-utils
)

# Rendering the PNG icons from the SVG (app/icons/render.sh, by hand).
ICON_PACKAGES=(
  librsvg2-bin
  # icotool: the Windows icon from the PNGs.
  icoutils
)

# The README's screenshots on Xvfb (scripts/xvfb-picture.sh, by hand).
PICTURE_PACKAGES=(
  xvfb
  xdotool
  # xwd, and netpbm's xwdtopnm and pnmtopng: the window as a PNG.
  x11-apps
  netpbm
  # GNOME's dark style of docs/xvfb-dark.png: Qt's GTK 3 platform theme,
  # which reads the palette of GTK_THEME=Adwaita:dark.
  qt6-gtk-platformtheme
)

# The Windows program, cross-built and tested under wine (scripts/windows.sh).
WINDOWS_PACKAGES=(
  cmake
  ninja-build
  # The cross compiler with posix threads (std::thread, std::mutex).
  g++-mingw-w64-x86-64-posix
  # Debian's Qt source through apt-get source, and the host's Qt tools
  # (moc, rcc, uic) that the cross-build of Qt and of the program runs.
  dpkg-dev
  xz-utils
  debian-archive-keyring
  qt6-base-dev
  qt6-base-dev-tools
  perl
  # Qt's Japanese texts, shipped beside the program.
  qt6-translations-l10n
  # The window suite's Japanese fonts.
  fonts-ipafont-gothic
  fonts-ipafont-mincho
  googletest
  # The tests and the program, run under wine on an X server of their own.
  wine64
  xvfb
  xauth
  xdotool
  # xwd: the screen when the driven program fails.
  x11-apps
  # The installer; unzip opens the portable zip again.
  nsis
  unzip
)

# The fresh-machine check that CI runs (scripts/fresh-debian.sh), on the host.
CI_PACKAGES=(
  mmdebstrap
  git
  # Install, remove and purge of the package in a fresh root.
  piuparts
  # What differs between two builds that should be identical.
  diffoscope-minimal
)

# The package's own test (debian/tests), run in a root with the package.
AUTOPKGTEST_PACKAGES=(
  autopkgtest
)
