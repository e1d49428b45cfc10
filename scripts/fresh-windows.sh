#!/usr/bin/env bash
# The Windows command (bash scripts/windows.sh) on a brand-new minimal
# Debian 12 root, as the fresh-Debian check runs the README's other
# commands: the current commit is cloned into the root, and nothing is
# installed beyond what `mmdebstrap --variant=apt` brings. The cross-built
# Qt is kept in ASL_CACHE_DIR between runs, as the base tarball is; with
# --cold the root builds its own from the source.
# Needs root (mounts, chroot) and mmdebstrap.
set -euo pipefail
{
repo="$(cd "$(dirname "$0")/.." && pwd)"
cache="${ASL_CACHE_DIR:-/var/cache/array-save-load}"
base="$cache/bookworm-apt.tar"
archives="$cache/archives"
cold=0
[ "${1:-}" = "--cold" ] && cold=1

if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-windows: needs root (it mounts and chroots)" >&2
  exit 1
fi
source "$repo/scripts/packages.sh"
source "$repo/scripts/fresh-root.sh"
bash "$repo/scripts/install-deps.sh" "${CI_PACKAGES[@]}"
commit="$(git -C "$repo" rev-parse HEAD)"
work="$(realpath "$(mktemp -d /var/tmp/asl-fresh-windows.XXXXXX)")"
root="$work/windows"
cleanup() {
  local status=$?
  trap - EXIT INT TERM
  drop_root "$root" || status=1
  # Never delete a root with the host's /dev still bound in it.
  if nothing_mounted_under "$work"; then
    rm -rf --one-file-system "$work"
  else
    echo "fresh-windows: still mounted under $work, left in place" >&2
    status=1
  fi
  echo "=== fresh-windows: $([ "$status" -eq 0 ] && echo passed || echo FAILED) in $SECONDS s"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$cache" "$archives/partial"
if [ ! -f "$base" ] || [ -n "$(find "$base" -mtime +30)" ]; then
  mmdebstrap --variant=apt --format=tar bookworm "$base.$$.new" </dev/null
  mv "$base.$$.new" "$base"
fi

echo "=== fresh-windows: commit $commit, work folder $work, cache $cache$([ $cold -eq 1 ] && echo ', cold')"
mkdir "$root"
tar -C "$root" -xf "$base"
machine_root "$root" "$archives"
if [ "$cold" -eq 0 ]; then
  mkdir -p "$cache/windows" "$root/var/cache/array-save-load"
  bind --bind "$cache/windows" "$root/var/cache/array-save-load"
fi

in_root 'apt-get update -q
    bash scripts/windows.sh | tee /tmp/windows.log
    zip=$(tail -n 2 /tmp/windows.log | head -n 1)
    installer=$(tail -n 1 /tmp/windows.log)
    test -f "$zip" && test -f "$installer"
    ls -l "$zip" "$installer"'
exit
}
