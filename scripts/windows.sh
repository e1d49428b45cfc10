#!/usr/bin/env bash
# The Windows program, cross-built on Debian 12 and tested under wine:
# installs what is missing, cross-builds Debian's Qt once (scripts/windows-qt.sh,
# kept in a cache), then the program and its tests; runs the core and the
# window suites under wine, drives the real program on Qt's windows platform
# on Xvfb, makes the portable zip and the installer and installs and
# uninstalls that silently. The last two lines printed are the paths of the
# zip and of the installer.
#   BUILD_DIR      build folder (default build-windows)
#   ASL_CACHE_DIR  where the cross-built Qt and googletest stay between runs
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
source scripts/packages.sh
bash scripts/install-deps.sh "${WINDOWS_PACKAGES[@]}"
build="${BUILD_DIR:-build-windows}"
cache="${ASL_CACHE_DIR:-/var/cache/array-save-load}"
jobs="$(nproc)"
toolchain="$repo/packaging/windows/mingw-w64-x86_64.cmake"
step_start=$SECONDS
step() {
  echo "== windows: $* (at $((SECONDS - step_start)) s)"
}

step "Qt for Windows"
qt="$(ASL_JOBS="$jobs" bash scripts/windows-qt.sh | tail -n1)"

step "googletest for Windows"
gtest_version="$(dpkg-query -W -f='${Version}' googletest)"
gtest_key="$( (echo "$gtest_version"; cat "$toolchain") | sha256sum | cut -c1-12)"
gtest="$cache/googletest-mingw-$gtest_key"
if [ ! -f "$gtest/.complete" ]; then
  rm -rf "$gtest" "$build-googletest"
  cmake -G Ninja -S /usr/src/googletest -B "$build-googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest" -DBUILD_GMOCK=OFF >/dev/null
  cmake --build "$build-googletest" --parallel "$jobs" >/dev/null
  cmake --install "$build-googletest" >/dev/null
  rm -rf "$build-googletest"
  touch "$gtest/.complete"
fi

step "the program and its tests"
# Qt's toolchain file loads ours and finds Qt's packages in its prefix. The
# tests are run below, not discovered at build time.
cmake -G Ninja -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
  -DGTest_DIR="$gtest/lib/cmake/GTest" -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null
cmake --build "$build" --parallel "$jobs"

step "wine"
work="$(mktemp -d /var/tmp/asl-windows.XXXXXX)"
xvfb_pid=""
cleanup() {
  local status=$?
  [ -n "${WINEPREFIX:-}" ] && /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  mountpoint -q "$work/full" && umount "$work/full"
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all
# No Mono and no Gecko: nothing here needs them, and they would be downloaded.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
# The X server that the windows platform draws on.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
"$wine" wineboot --init >/dev/null 2>&1
/usr/lib/wine/wineserver -w

# A Unix path as wine names it (its Z: drive is /).
winpath() { printf 'Z:%s' "$(realpath "$1" | tr / '\\')"; }
runtime="$(winpath "$qt/bin");$(winpath "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")");$(winpath /usr/x86_64-w64-mingw32/lib)"
# wine hands no QT_ variable of Linux to its programs: Qt's variables are
# set in the Windows environment of the user instead.
windows_env() {
  if [ $# -eq 2 ]; then
    "$wine" reg add 'HKCU\Environment' /v "$1" /d "$2" /f >/dev/null 2>&1
  else
    "$wine" reg delete 'HKCU\Environment' /v "$1" /f >/dev/null 2>&1 || true
  fi
  /usr/lib/wine/wineserver -w
}
# Qt's offscreen platform on Windows reads its fonts from one folder.
mkdir "$work/fonts"
cp /usr/share/fonts/opentype/ipafont-gothic/*.ttf /usr/share/fonts/opentype/ipafont-mincho/*.ttf "$work/fonts/"
windows_env QT_QPA_FONTDIR "$(winpath "$work/fonts")"
# Qt's messages on stderr, not in the debugger's output that nobody reads here.
windows_env QT_FORCE_STDERR_LOGGING 1
under_wine() { WINEPATH="$runtime" timeout 900 "$wine" "$@"; }

step "the core suite under wine"
# A small file system, full but for an old file, for the test of a save to
# a full disk; without mount permission that test is skipped.
mkdir "$work/full"
if mount -t tmpfs -o size=64k,mode=0755 tmpfs "$work/full" 2>/dev/null; then
  printf '37\n1  old  content  \n' >"$work/full/x-y.txt"
  head -c 1M /dev/zero >"$work/full/filler" 2>/dev/null || true
  windows_env ASL_FULL_FOLDER "$(winpath "$work/full")"
fi
under_wine "$build/core/tests/asl_core_tests.exe" --gtest_brief=1
windows_env ASL_FULL_FOLDER
step "the window suite under wine (offscreen)"
windows_env QT_QPA_PLATFORM offscreen
under_wine "$build/ui/tests/ui_tests.exe" --gtest_brief=1
# Qt splits the platform's options at colons: the file is named from the
# root of the current drive, which is wine's Z: as well.
windows_env QT_QPA_PLATFORM "offscreen:configfile=$(realpath ui/tests/fixtures/screen-1280x1024.json)"
for scale in 1 1.5 2; do
  windows_env QT_SCALE_FACTOR $scale
  under_wine "$build/ui/tests/ui_scale_tests.exe" --gtest_brief=1
done
for variable in QT_QPA_PLATFORM QT_SCALE_FACTOR QT_QPA_FONTDIR QT_FORCE_STDERR_LOGGING; do windows_env $variable; done

step "the zip and the installer"
rm -f "$build"/array-save-load-*-windows-x64.{zip,exe}
(cd "$build" && cpack -G ZIP >/dev/null && cpack -G NSIS >/dev/null)
zip="$(realpath "$build"/array-save-load-*-windows-x64.zip)"
installer="$(realpath "$build"/array-save-load-*-windows-x64.exe)"
unzip -l "$zip"

step "the program from the zip, driven on the windows platform"
unzip -q "$zip" -d "$work/portable"
portable="$(find "$work/portable" -name array-save-load.exe)"
bash packaging/windows/drive.sh "$wine" "$portable" core/tests/fixtures/saved-after-plot.txt

step "the installer, silently, and the installed program"
bash packaging/windows/install-check.sh "$wine" "$installer"

step "done"
echo "$zip"
echo "$installer"
