#!/usr/bin/env bash
# Installs what is missing, builds the program optimised with Debian's
# hardening flags and makes its Debian package with CPack; then checks the
# package with lintian and its desktop entry and AppStream metadata with
# their validators. The last line printed is the path of the .deb.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/install-deps.sh "${RUN_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
build="${BUILD_DIR:-build-deb}"

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# CMake reads no CPPFLAGS: the preprocessor flags go with the compiler's.
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"

rm -rf "$build"
cmake --preset package -B "$build" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack -G DEB)
deb="$(realpath "$(ls "$build"/*.deb)")"

echo "== dpkg-deb --info / --contents"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

echo "== lintian"
lintian --fail-on error,warning --display-info --pedantic "$deb"
echo "lintian: no error, no warning"

echo "== desktop-file-validate, appstreamcli validate"
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop
echo "desktop-file-validate: clean"
appstreamcli validate --no-net --pedantic "$unpacked"/usr/share/metainfo/*.metainfo.xml

echo "$deb"
