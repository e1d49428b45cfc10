#!/bin/sh
# The shipped program as a native Wayland client of a headless weston, driven
# through AT-SPI on an accessibility bus of its own: 実行, a save, a load and
# an error box (session_through_atspi.py).
# Usage: wayland-session.sh PROGRAM QT_PLATFORM_PLUGIN_DIR SAVED_AFTER_PLOT
# Exits 77 (skipped) when a tool it needs is missing.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/atspi-tools.sh"

if [ "${1:-}" != --inside ]; then
    need_atspi_tools
    # on-weston.sh skips in turn without weston or Qt's Wayland plugin.
    exec dbus-run-session -- bash "$here/../../ui/tests/on-weston.sh" "$2" sh "$0" --inside "$1" "$3"
fi

# Inside a session bus of our own, as a client of weston.
program=$2
saved_after_plot=$3
work=$(mktemp -d)
launcher_pid=
cleanup() {
    [ -z "$launcher_pid" ] || kill "$launcher_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
"$launcher" --launch-immediately 2>"$work/launcher.log" &
launcher_pid=$!
mkdir "$work/folder"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
status=0
timeout 150 /usr/bin/python3 "$here/session_through_atspi.py" "$program" "$work/folder" "$saved_after_plot" \
    "$work/program.log" || status=$?
[ "$status" -eq 0 ] || { echo "--- program's log"; cat "$work/program.log"; }
exit "$status"
