#!/usr/bin/env bash
# Installs what is missing and builds the Debian source and binary packages
# with dpkg-buildpackage, for the Debian release this runs on (version
# 1.0-1~deb12u1 on Debian 12, 1.0-1~deb13u1 on Debian 13); then checks them
# with lintian, and the desktop entry and AppStream metadata with their
# validators. Everything lands in $BUILD_DIR (build-deb); the last line
# printed is the path of the program's .deb.
# The packages are made from the tracked files of the tree as they are now,
# dated by the last commit (SOURCE_DATE_EPOCH): two builds of one commit
# give the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/install-deps.sh "${RUN_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
build="${BUILD_DIR:-build-deb}"

name=$(dpkg-parsechangelog -S Source)
upstream=$(sed -n 's/^project(.* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
version=$(dpkg-parsechangelog -S Version)
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH

# A stable release gets its own version, below the plain one, and its
# name as the changelog's distribution; unstable builds the plain one.
source /etc/os-release
suite=""
if [ -n "${VERSION_ID:-}" ]; then
  version="$version~deb${VERSION_ID}u1"
  suite=$VERSION_CODENAME
fi

# Modes as Debian ships them, whatever the umask and the clone's modes:
# the source package keeps them.
umask 0022
rm -rf "$build"
mkdir -p "$build"
source_dir="$build/$name-$upstream"
# The upstream tarball holds the tracked files but debian/.
git ls-files -z -- . ':!:debian' |
  tar --null -T - --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX \
    --format=gnu --transform="s,^,$name-$upstream/," -cf - |
  xz -T1 -c >"$build/${name}_$upstream.orig.tar.xz"
tar -C "$build" -xf "$build/${name}_$upstream.orig.tar.xz"
git ls-files -z -- debian | tar --null -T - --mode=u=rwX,go=rX -cf - | tar -C "$source_dir" -xf -

if [ -n "$suite" ]; then
  # Each release's package claims the policy that release ships, the one its
  # lintian knows; the tree claims Debian 13's.
  case "$VERSION_ID" in
    12) sed -i 's/^Standards-Version: .*/Standards-Version: 4.6.2/' "$source_dir/debian/control" ;;
  esac
  maintainer=$(dpkg-parsechangelog -S Maintainer)
  {
    echo "$name ($version) $suite; urgency=medium"
    echo
    echo "  * Built for Debian $VERSION_ID."
    echo
    echo " -- $maintainer  $(date -u -R -d "@$SOURCE_DATE_EPOCH")"
    echo
    cat debian/changelog
  } >"$source_dir/debian/changelog"
fi

echo "== dpkg-buildpackage: $name $version"
(cd "$source_dir" && DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc)
arch=$(dpkg --print-architecture)
changes="$(realpath "$build/${name}_${version}_$arch.changes")"
deb="$(realpath "$build/${name}_${version}_$arch.deb")"

echo "== dpkg-deb --info / --contents"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

echo "== lintian"
lintian --display-info --pedantic --fail-on error,warning,info,pedantic "$changes"
echo "lintian: no tag, pedantic ones included"

echo "== desktop-file-validate, appstreamcli validate"
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop
echo "desktop-file-validate: clean"
appstreamcli validate --no-net --pedantic "$unpacked"/usr/share/metainfo/*.metainfo.xml

echo "$deb"
