#!/bin/sh
# Runs the program on its own X server and accessibility bus and checks what a
# screen reader sees through AT-SPI: atspi-check.sh <program>
# Exits 77 (skipped) when a tool it needs is missing.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/atspi-tools.sh"

if [ "${1:-}" != --inside ]; then
    need_atspi_tools
    command -v Xvfb >/dev/null || skip "no Xvfb (package xvfb)"
    exec dbus-run-session -- sh "$0" --inside "$1"
fi

# Inside a session bus of our own.
program=$2
work=$(mktemp -d)
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
pids="$pids $!"
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$work/display")"

"$launcher" --launch-immediately 2>"$work/launcher.log" &
pids="$pids $!"

# The check starts the program itself once its listener is registered, so
# that the program learns of it when it joins the bus, however loaded the
# machine. Under AddressSanitizer: libxkbcommon-x11 passes strndup names
# that are not NUL-terminated (legal with a bound), which strict string
# checks report.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

status=0
timeout 90 /usr/bin/python3 "$here/chart_through_atspi.py" "$program" "$work/program.log" || status=$?
[ "$status" -eq 0 ] || { echo "--- program's log"; cat "$work/program.log"; }
exit "$status"
