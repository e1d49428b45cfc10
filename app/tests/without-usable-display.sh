#!/usr/bin/env bash
# The shipped program where a display is named but none can be opened: one
# line on stderr that says how to run it headless, and status 1, never Qt's
# abort with its advice to reinstall.
#
# Usage: without-usable-display.sh PROGRAM QT_PLATFORM_PLUGIN_DIR
set -euo pipefail
program=$(realpath "$1")
plugins=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# An X display number that no server holds.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done

# Runs the program with only the variables given; `wrapper` runs before it.
check() {
  local name=$1 wrapper=$2
  shift 2
  local status=0
  env -i XDG_RUNTIME_DIR="$work" "$@" $wrapper timeout 20 "$program" 2>"$work/stderr" >/dev/null || status=$?
  local lines
  lines=$(wc -l <"$work/stderr")
  if [ "$status" -eq 1 ] && [ "$lines" -eq 1 ] &&
    grep -q '^array-save-load: needs a graphical session (.*); to run it headless, set QT_QPA_PLATFORM=offscreen$' \
      "$work/stderr"; then
    echo "ok: $name: $(cat "$work/stderr")"
  else
    echo "FAIL: $name: status $status, $lines lines on stderr:"
    cat "$work/stderr"
    failures=$((failures + 1))
  fi
}

# Runs its arguments in a mount namespace of its own, with Qt's Wayland
# plugins read as empty files: a desktop where qt6-wayland is not installed.
hide="$work/without-wayland-plugin.sh"
{
  echo 'for plugin in "$1"/libqwayland*.so; do [ ! -e "$plugin" ] || mount --bind /dev/null "$plugin" || exit 1; done'
  echo 'shift; exec "$@"'
} >"$work/hide-plugins.sh"
printf 'exec unshare --map-root-user --mount sh %q %q "$@"\n' "$work/hide-plugins.sh" "$plugins" >"$hide"
wrapper_works=1
sh "$hide" true 2>/dev/null || wrapper_works=0

check "an X display that no server holds" "" DISPLAY=":$display"
check "a Wayland socket that is not there, and no X" "" WAYLAND_DISPLAY=absent-wayland-0
check "a Wayland socket that is not there, and an X display that no server holds" "" \
  WAYLAND_DISPLAY=absent-wayland-0 DISPLAY=":$display"
check "Qt's own variable naming a platform that is not installed" "" QT_QPA_PLATFORM=absent-platform
if [ "$wrapper_works" -eq 1 ]; then
  check "a Wayland session without Qt's Wayland plugin and without XWayland" "sh $hide" \
    XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-0
else
  echo "not checked: a Wayland session without Qt's Wayland plugin (unshare cannot make a mount namespace here)"
fi
[ "$failures" -eq 0 ]
