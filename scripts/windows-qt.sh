#!/usr/bin/env bash
# Cross-builds Debian's own Qt (source package qt6-base) for 64-bit Windows
# with mingw-w64, once: the result is kept in a cache folder named by the
# source version and a hash of the options, and later runs reuse it.
# Prints the Qt prefix as its last line. Used by scripts/windows.sh.
#   ASL_CACHE_DIR  cache folder (default /var/cache/array-save-load)
#   ASL_JOBS       parallel jobs (default: the CPUs this process may use)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
cache="${ASL_CACHE_DIR:-/var/cache/array-save-load}"
jobs="${ASL_JOBS:-$(nproc)}"
toolchain="$repo/packaging/windows/mingw-w64-x86_64.cmake"

# Only what the program and its tests use: Core, Gui, Widgets, Test, the
# windows and offscreen platform plugins and the vista style. OpenGL stays
# (the windows plugin does not compile without it); the dfsg tarball lacks
# the tablet header.
qt_options=(
  -DBUILD_SHARED_LIBS=ON
  -DCMAKE_BUILD_TYPE=Release
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DQT_BUILD_BENCHMARKS=OFF
  -DINPUT_opengl=desktop
  -DFEATURE_tabletevent=OFF
  -DFEATURE_sql=OFF
  -DFEATURE_network=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_opengl_widgets=OFF
  -DFEATURE_openglwidgets=OFF
  -DFEATURE_sql_sqlite=OFF
  -DFEATURE_testlib=ON
  -DFEATURE_widgets=ON
  -DFEATURE_gui=ON
  -DFEATURE_vulkan=OFF
  -DFEATURE_system_zlib=OFF
  -DFEATURE_harfbuzz=ON
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_freetype=OFF
  -DFEATURE_png=ON
  -DFEATURE_system_png=OFF
  -DFEATURE_jpeg=OFF
  -DFEATURE_gif=OFF
  -DFEATURE_ico=ON
  -DFEATURE_sessionmanager=OFF
  -DFEATURE_sspi=OFF
  -DFEATURE_schannel=OFF
)

# The private apt configuration: its own sources list (deb-src only), state
# and cache; the system's sources are neither read nor changed. apt checks
# the index's signature against Debian's archive keyring, as it does for
# the system's own sources.
apt_dir="$cache/qt-mingw-apt"
mkdir -p "$apt_dir"/{etc/sources.list.d,etc/preferences.d,state/lists/partial,cache/archives/partial}
cat >"$apt_dir/etc/sources.list" <<'EOF'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
EOF
cat >"$apt_dir/apt.conf" <<EOF
Dir::Etc::SourceList "$apt_dir/etc/sources.list";
Dir::Etc::SourceParts "$apt_dir/etc/sources.list.d";
Dir::Etc::Preferences "$apt_dir/etc/preferences";
Dir::Etc::PreferencesParts "$apt_dir/etc/preferences.d";
Dir::State "$apt_dir/state";
Dir::State::status "/var/lib/dpkg/status";
Dir::Cache "$apt_dir/cache";
APT::Get::Only-Source "true";
APT::Sandbox::User "root";
EOF
private_apt() { APT_CONFIG="$apt_dir/apt.conf" apt-get -q "$@"; }
private_apt_cache() { APT_CONFIG="$apt_dir/apt.conf" apt-cache "$@"; }
private_apt update >&2

# Only the version of the source the index names is built; the cache key
# holds it, the options, the toolchain file and this script.
version="$(private_apt_cache showsrc --only-source qt6-base 2>/dev/null |
  awk '/^Version:/ && !v {v = $2} END {print v}')"
[ -n "$version" ] || { echo "windows-qt: no qt6-base source in the index" >&2; exit 1; }
key="$( (printf '%s\n' "${qt_options[@]}"; cat "$toolchain" "$0") | sha256sum | cut -c1-12)"
prefix="$cache/qt-mingw-$version-$key"
if [ -f "$prefix/.complete" ]; then
  echo "windows-qt: reusing $prefix" >&2
  echo "$prefix"
  exit 0
fi

# The build folder stays until the build succeeds: a run that failed goes on
# where it stopped.
work="$prefix.build"
mkdir -p "$work"
src="$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)"
if [ -z "$src" ]; then
  (
    cd "$work"
    # apt-get source checks the .dsc's hashes against the signed index and
    # the tarballs against the .dsc, then unpacks and applies Debian's patches.
    private_apt source "qt6-base=$version" >&2
  )
  src="$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)"
fi
rm -rf "$prefix"
cmake -G Ninja -S "$src" -B "$work/build" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  "${qt_options[@]}" >&2
cmake --build "$work/build" --parallel "$jobs" >&2
cmake --install "$work/build" >&2
# Licence texts as shipped beside the DLLs, with the source they came from.
mkdir -p "$prefix/licenses"
cp "$src"/LICENSES/* "$prefix/licenses/" 2>/dev/null || true
cp "$src/debian/copyright" "$prefix/licenses/debian-copyright"
echo "qt6-base $version (Debian source package), cross-built with mingw-w64" \
  >"$prefix/licenses/SOURCE"
touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix"
