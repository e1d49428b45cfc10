#!/usr/bin/env bash
# Proves the README on brand-new minimal Debian 12 roots, as a new user
# would meet it: the current commit is cloned into each root, and nothing is
# installed beyond what `mmdebstrap --variant=apt` brings.
#   root 1: configure with -DBUILD_TESTING=OFF having only Qt Widgets, the
#           compiler and CMake; the run command (builds, then keeps running);
#           the test command.
#   root 2: the package command builds the .deb.
#   root 3: no build tools; apt installs the .deb, the installed program
#           runs and has its Japanese fonts, purge removes every file.
# Needs root (mounts, chroot) and mmdebstrap. The base tarball and apt's
# downloaded packages are kept in ASL_CACHE_DIR between runs.
set -euo pipefail
# Read whole before it runs: a change to this file meanwhile cannot derail it.
{
repo="$(cd "$(dirname "$0")/.." && pwd)"
cache="${ASL_CACHE_DIR:-/var/cache/array-save-load}"
base="$cache/bookworm-apt.tar"
archives="$cache/archives"
path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-debian: needs root (it mounts and chroots)" >&2
  exit 1
fi
source "$repo/scripts/packages.sh"
bash "$repo/scripts/install-deps.sh" "${CI_PACKAGES[@]}"

commit="$(git -C "$repo" rev-parse HEAD)"
if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
  echo "fresh-debian: note: uncommitted changes are not tested, only commit $commit"
fi

# Canonical, as findmnt and /proc/PID/root name it.
work="$(realpath "$(mktemp -d /var/tmp/asl-fresh.XXXXXX)")"
roots=()
mounts=()  # in the order mounted; unmounted in reverse

stage_start=0
stage() {
  stage_start=$SECONDS
  echo
  echo "=== fresh-debian: $*"
}
stage_done() {
  echo "=== fresh-debian: $1 passed in $((SECONDS - stage_start)) s"
  timings+=("$1: $((SECONDS - stage_start)) s")
}
timings=()
test_summary=""

# Lists what is mounted at or under a folder; fails when findmnt does, so
# that a caller can take a failure for "something is mounted".
mounted_under() {
  local targets
  targets="$(findmnt -rn -o TARGET)" || return 1
  awk -v root="$1" '$0 == root || index($0, root "/") == 1' <<<"$targets"
}

# Whether a folder may be deleted: nothing mounted under it, and findmnt said so.
nothing_mounted_under() {
  local mounted
  mounted="$(mounted_under "$1")" && [ -z "$mounted" ]
}

# Ends what still runs inside a root (a program the timeout left, an agent of apt).
kill_inside() {
  local root="$1" link pid
  for link in /proc/[0-9]*/root; do
    pid="${link#/proc/}"
    pid="${pid%/root}"
    if [ "$(readlink "$link" 2>/dev/null)" = "$root" ]; then
      kill -KILL "$pid" 2>/dev/null || true
    fi
  done
}

cleanup() {
  local status=$? i root left=0
  trap - EXIT INT TERM
  rm -f "$base.$$.new"
  for root in "${roots[@]}"; do kill_inside "$root"; done
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount -R "${mounts[i]}" || echo "fresh-debian: cannot unmount ${mounts[i]}" >&2
  done
  # Deleting a root with /dev still bound in it deletes the host's devices:
  # a root is removed only when nothing at all is mounted under it.
  for root in "${roots[@]}"; do
    if nothing_mounted_under "$root"; then
      rm -rf --one-file-system "$root"
    else
      echo "fresh-debian: still mounted under $root (or findmnt failed), left in place:" >&2
      mounted_under "$root" >&2 || true
      left=1
    fi
  done
  if [ "$left" -eq 0 ] && nothing_mounted_under "$work"; then
    rm -rf --one-file-system "$work"
  else
    status=1
  fi
  if [ "${#timings[@]}" -gt 0 ]; then
    echo
    echo "=== fresh-debian: stage timings"
    printf '  %s\n' "${timings[@]}"
    echo "  in all: $SECONDS s"
  fi
  if [ "$status" -eq 0 ]; then
    echo "=== fresh-debian: all stages passed"
    # The test command's own count closes the run.
    [ -n "$test_summary" ] && echo "tests: $test_summary"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

bind() {
  mount "$@"
  mounts+=("${!#}")
}

base_tarball() {
  mkdir -p "$cache" "$archives/partial"
  # A month-old base is made again; apt updates a younger one in the root.
  if [ -f "$base" ] && [ -z "$(find "$base" -mtime +30)" ]; then
    return
  fi
  stage "base tarball (mmdebstrap --variant=apt bookworm)"
  # Another run may make it at the same time: each writes its own, then renames.
  mmdebstrap --variant=apt --format=tar bookworm "$base.$$.new" </dev/null
  mv "$base.$$.new" "$base"
  stage_done "base tarball"
}

# new_root NAME: unpacks the base into $work/NAME, mounts what a machine has
# and clones the commit to /root/array-save-load. Sets `root`.
new_root() {
  root="$work/$1"
  mkdir "$root"
  roots+=("$root")
  tar -C "$root" -xf "$base"
  bind -t proc proc "$root/proc"
  bind --rbind /sys "$root/sys"
  mount --make-rslave "$root/sys"
  bind --rbind /dev "$root/dev"
  mount --make-rslave "$root/dev"
  bind -t tmpfs -o mode=1777 tmpfs "$root/tmp"
  # apt's downloaded packages, shared by the roots to spare the mirror.
  bind --bind "$archives" "$root/var/cache/apt/archives"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  git clone -q --no-local "$repo" "$root/root/array-save-load"
  git -C "$root/root/array-save-load" checkout -q --detach "$commit"
}

# in_root SCRIPT: runs bash SCRIPT in $root as root with a clean environment.
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root PATH="$path" LANG=C.UTF-8 CI=true \
    bash -euo pipefail -c "cd /root/array-save-load; $1" </dev/null
}

apt_install='DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=600'

echo "=== fresh-debian: commit $commit, work folder $work, cache $cache"
base_tarball

new_root build
stage "minimal configure: only qt6-base-dev, g++, cmake, make; -DBUILD_TESTING=OFF"
in_root "apt-get update -q && $apt_install qt6-base-dev g++ cmake make
  cmake -S . -B /tmp/minimal -DBUILD_TESTING=OFF
  cmake --build /tmp/minimal -j\$(nproc)
  test -x /tmp/minimal/app/array-save-load"
stage_done "minimal configure"

# run-app.sh execs the program: once its process is the program and still
# runs after a while, the run command built and keeps running.
stage "run command: bash scripts/run-app.sh (headless)"
in_root '
  QT_QPA_PLATFORM=offscreen bash scripts/run-app.sh & pid=$!
  program=$PWD/build/app/array-save-load
  until [ "$(readlink /proc/$pid/exe || true)" = "$program" ]; do
    kill -0 $pid 2>/dev/null || { wait $pid || echo "run command ended with status $?" >&2; exit 1; }
    sleep 1
  done
  echo "program started; still running after 20 s?"
  sleep 20
  kill -0 $pid
  kill $pid
  wait $pid || true'
stage_done "run command"

stage "test command: bash scripts/test.sh"
in_root 'bash scripts/test.sh' | tee "$work/test-command.log"
test_summary="$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$work/test-command.log" | tail -n 1)"
stage_done "test command"

new_root package
stage "package command: bash scripts/package.sh"
in_root 'bash scripts/package.sh | tee /tmp/package.log
  deb=$(tail -n 1 /tmp/package.log)
  test -f "$deb"
  cp "$deb" /root/'
deb="$(ls "$root"/root/*.deb)"
cp "$deb" "$work/"
deb="$work/$(basename "$deb")"
echo "package: $(basename "$deb")"
stage_done "package command"

new_root install
stage "install into a root without build tools, run, purge"
cp "$deb" "$root/tmp/"
in_root "
  deb=/tmp/$(basename "$deb")
  apt-get update -q
  $apt_install \$deb"'
  for tool in g++ gcc cc make cmake; do
    if command -v $tool >/dev/null; then echo "build tool present: $tool" >&2; exit 1; fi
  done
  dpkg -L array-save-load > /tmp/files
  cat /tmp/files
  test -x /usr/bin/array-save-load
  # Without a display: one line and status 1.
  status=0; array-save-load 2> /tmp/stderr || status=$?
  cat /tmp/stderr
  test $status -eq 1 && test $(wc -l < /tmp/stderr) -eq 1
  # Headless it keeps running until the timeout ends it.
  status=0; QT_QPA_PLATFORM=offscreen timeout 15 array-save-load || status=$?
  test $status -eq 124
  # The Japanese fonts the window asks for came with the package.
  for font in fonts-ipafont-gothic fonts-ipafont-mincho; do
    dpkg-query -W -f="\${Status}\n" $font | grep -q "install ok installed"
  done
  '"$apt_install"' fontconfig
  fc-list :lang=ja family | sort
  test -n "$(fc-list :lang=ja)"
  fc-match -f "%{family}\n" IPAPGothic | grep -q IPAPGothic
  # The real X11 window under Xvfb, grabbed for a look at its Japanese texts.
  '"$apt_install"' xvfb xauth x11-apps
  xvfb-run -a -s "-screen 0 800x600x24" sh -c "array-save-load & sleep 5; xwd -root -silent > /tmp/window.xwd; kill -0 \$! && kill \$!"
  cp /tmp/window.xwd /root/
  apt-get purge -y -q array-save-load
  left=0
  while read -r file; do
    [ "$file" = /. ] && continue
    [ -e "$file" ] || [ -L "$file" ] || continue
    # A folder that another package owns stays.
    if [ -d "$file" ] && ! [ -L "$file" ] && dpkg-query -S "$file" >/dev/null 2>&1; then continue; fi
    echo "left after purge: $file" >&2; left=1
  done < /tmp/files
  test $left -eq 0
  echo "purge removed every file of the package"'
mkdir -p "$cache/last-run"
cp "$root/root/window.xwd" "$cache/last-run/installed-window.xwd"
echo "the installed program's window under Xvfb: $cache/last-run/installed-window.xwd"
stage_done "install, run, purge"
exit
}
