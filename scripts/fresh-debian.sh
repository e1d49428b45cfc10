#!/usr/bin/env bash
# Proves the README on brand-new minimal roots of each Debian release named
# (bookworm and trixie, Debian 12 and 13, when none is), as a new user
# would meet it: the current commit is cloned into each root, and nothing
# is installed beyond what `mmdebstrap --variant=apt` brings. Per release:
#   minimal:   configure with -DBUILD_TESTING=OFF having only Qt Widgets, the
#              compiler and CMake;
#   run:       the run command (builds, then keeps running);
#   test:      the test command;
#   package:   the package command, twice, in two folders with two time
#              zones and umasks: the packages must be the same bytes
#              (diffoscope shows what differs);
#   piuparts:  the package installed, removed and purged in a fresh root;
#   installed: apt installs the package into a root without build tools;
#              the program runs, has its Japanese fonts and shows its window
#              on Xvfb; its autopkgtest passes.
# Usage: fresh-debian.sh [RELEASE...]
# Needs root (mounts, chroot) and mmdebstrap. The base tarballs and apt's
# downloaded packages are kept in ASL_CACHE_DIR between runs.
set -euo pipefail
# Read whole before it runs: a change to this file meanwhile cannot derail it.
{
repo="$(cd "$(dirname "$0")/.." && pwd)"
cache="${ASL_CACHE_DIR:-/var/cache/array-save-load}"
archives="$cache/archives"
suites=("$@")
[ ${#suites[@]} -gt 0 ] || suites=(bookworm trixie)
# The stages each release runs, in order; a stage is a function stage_NAME.
# ASL_FRESH_STAGES may name fewer: run needs minimal before it, piuparts and
# installed need package.
read -r -a stages <<<"${ASL_FRESH_STAGES:-minimal run test package piuparts installed}"

if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-debian: needs root (it mounts and chroots)" >&2
  exit 1
fi
source "$repo/scripts/packages.sh"
source "$repo/scripts/fresh-root.sh"
bash "$repo/scripts/install-deps.sh" "${CI_PACKAGES[@]}"

commit="$(git -C "$repo" rev-parse HEAD)"
if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
  echo "fresh-debian: note: uncommitted changes are not tested, only commit $commit"
fi

# Canonical, as findmnt and /proc/PID/root name it.
work="$(realpath "$(mktemp -d /var/tmp/asl-fresh.XXXXXX)")"
roots=()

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

cleanup() {
  local status=$? root left=0
  trap - EXIT INT TERM
  rm -f "$cache"/*.tar."$$".new
  for root in "${roots[@]}"; do drop_root "$root" || left=1; done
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
    echo "=== fresh-debian: all stages passed on ${suites[*]}"
    # The test command's own counts close the run.
    [ ${#test_summaries[@]} -eq 0 ] || printf 'tests: %s\n' "${test_summaries[@]}"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
test_summaries=()

# base_tarball: the release's minimal root as a tarball; sets `base`.
base_tarball() {
  base="$cache/$suite-apt.tar"
  mkdir -p "$cache" "$archives/partial"
  # A month-old base is made again; apt updates a younger one in the root.
  if [ -f "$base" ] && [ -z "$(find "$base" -mtime +30)" ]; then
    return
  fi
  stage "$suite: base tarball (mmdebstrap --variant=apt $suite)"
  # Another run may make it at the same time: each writes its own, then renames.
  mmdebstrap --variant=apt --format=tar "$suite" "$base.$$.new" </dev/null
  mv "$base.$$.new" "$base"
  stage_done "$suite: base tarball"
}

# new_root NAME: unpacks the base into $work/$suite-NAME, mounts what a
# machine has and clones the commit to /root/array-save-load. Sets `root`.
new_root() {
  root="$work/$suite-$1"
  mkdir "$root"
  roots+=("$root")
  tar -C "$root" -xf "$base"
  # apt's downloaded packages, shared by the roots to spare the mirror.
  mkdir -p "$archives/$suite/partial"
  machine_root "$root" "$archives/$suite"
}

apt_install='DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=600'

stage_minimal() {
  new_root build
  stage "$suite: minimal configure: only qt6-base-dev, g++, cmake, make; -DBUILD_TESTING=OFF"
  in_root "apt-get update -q && $apt_install qt6-base-dev g++ cmake make
    cmake -S . -B /tmp/minimal -DBUILD_TESTING=OFF
    cmake --build /tmp/minimal -j\$(nproc)
    test -x /tmp/minimal/app/array-save-load"
  stage_done "$suite: minimal configure"
}

# run-app.sh execs the program: once its process is the program and still
# runs after a while, the run command built and keeps running.
stage_run() {
  stage "$suite: run command: bash scripts/run-app.sh (headless)"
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
  stage_done "$suite: run command"
}

stage_test() {
  stage "$suite: test command: bash scripts/test.sh"
  in_root 'bash scripts/test.sh' | tee "$work/$suite-test-command.log"
  test_summaries+=("$suite: $(grep -E '^[0-9]+ passed, [0-9]+ failed' "$work/$suite-test-command.log" | tail -n 1)")
  stage_done "$suite: test command"
  drop_root "$root"
}

# The packages land in $work/$suite-packages; `deb` names the program's.
stage_package() {
  new_root package
  stage "$suite: package command: bash scripts/package.sh, twice"
  in_root 'bash scripts/package.sh | tee /tmp/package.log
    test -f "$(tail -n 1 /tmp/package.log)"
    # Another folder, time zone and umask: none may show in the packages.
    (umask 0002; BUILD_DIR=/tmp/again TZ=JST-9 bash scripts/package.sh >/tmp/again.log)'
  local packages="$work/$suite-packages" again="$work/$suite-again" file
  mkdir "$packages" "$again"
  (cd "$root/root/array-save-load/build-deb" && cp -- *.deb *.dsc *.tar.xz *.buildinfo *.changes "$packages/")
  (cd "$root/tmp/again" && cp -- *.deb *.dsc *.tar.xz *.buildinfo *.changes "$again/")
  deb="$(ls "$packages"/array-save-load_*.deb)"
  echo "package: $(basename "$deb")"
  # The .buildinfo and .changes name the build's folder and time; every
  # package and the source must be the same bytes.
  local differ=()
  for file in "$packages"/*.deb "$packages"/*.dsc "$packages"/*.tar.xz; do
    if ! cmp "$file" "$again/$(basename "$file")"; then
      diffoscope --text - "$file" "$again/$(basename "$file")" || true
      differ+=("$(basename "$file")")
    fi
  done
  if [ ${#differ[@]} -gt 0 ]; then
    echo "fresh-debian: two builds of one commit differ: ${differ[*]}" >&2
    return 1
  fi
  echo "the second build gave the same bytes: $(cd "$packages" && ls -- *.deb *.dsc *.tar.xz | tr '\n' ' ')"
  stage_done "$suite: package command"
  drop_root "$root"
}

# piuparts installs, removes and purges the package in a root of its own
# made from the base, and fails on anything left behind.
stage_piuparts() {
  stage "$suite: piuparts: install, remove, purge"
  local chroot="$work/$suite-piuparts-base"
  mkdir "$chroot"
  roots+=("$chroot")
  tar -C "$chroot" -xf "$base"
  # Debian 13's debconf leaves its temporary folder, which Debian 12's
  # piuparts does not know to ignore.
  piuparts --distribution="$suite" --existing-chroot="$chroot" --warn-on-debsums-errors \
    --ignore=/var/cache/debconf/tmp.ci/ --tmpdir="$work" "$deb"
  drop_root "$chroot"
  stage_done "$suite: piuparts"
}

stage_installed() {
  new_root install
  stage "$suite: installed into a root without build tools: run, fonts, window, autopkgtest"
  cp "$(dirname "$deb")"/* "$root/tmp/"
  in_root "
    deb=/tmp/$(basename "$deb")
    apt-get update -q
    $apt_install \$deb"'
    for tool in g++ gcc cc make cmake; do
      if command -v $tool >/dev/null; then echo "build tool present: $tool" >&2; exit 1; fi
    done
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
    # The package'"'"'s own test, on this root, from the source of the commit.
    source scripts/packages.sh
    '"$apt_install"' "${AUTOPKGTEST_PACKAGES[@]}"
    autopkgtest --no-built-binaries "$deb" . -- null'
  mkdir -p "$cache/last-run"
  cp "$root/root/window.xwd" "$cache/last-run/installed-window-$suite.xwd"
  echo "the installed program's window under Xvfb: $cache/last-run/installed-window-$suite.xwd"
  stage_done "$suite: installed"
  drop_root "$root"
}

echo "=== fresh-debian: commit $commit on ${suites[*]}, work folder $work, cache $cache"
for suite in "${suites[@]}"; do
  base_tarball
  for name in "${stages[@]}"; do "stage_$name"; done
done
exit
}
