#!/usr/bin/env bash
# Runs a command as a native Wayland client of a headless weston of its own:
# on-weston.sh QT_PLATFORM_PLUGIN_DIR COMMAND... ; exits with the command's
# status, or 77 (skipped) without weston or Qt's Wayland plugin.
set -euo pipefail
plugins=$1
shift
skip() {
  echo "skipped: $*"
  exit 77
}
command -v weston >/dev/null || skip "weston is not installed (Debian package weston)"
[ -e "$plugins/libqwayland-generic.so" ] || skip "Qt's Wayland plugin is not installed (Debian package qt6-wayland)"

runtime=$(mktemp -d)
weston=
cleanup() {
  if [ -n "$weston" ]; then kill "$weston" 2>/dev/null || true; wait "$weston" 2>/dev/null || true; fi
  rm -rf "$runtime"
}
trap cleanup EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
unset DISPLAY  # no way back to X11: a native Wayland client or nothing
weston --backend=headless-backend.so --socket=wayland-test --idle-time=0 --no-config \
  --log="$runtime/weston.log" &
weston=$!
for _ in $(seq 100); do
  [ -S "$runtime/wayland-test" ] && break
  kill -0 "$weston" 2>/dev/null || { cat "$runtime/weston.log"; exit 1; }
  sleep 0.1
done
[ -S "$runtime/wayland-test" ] || { echo "weston did not start"; cat "$runtime/weston.log"; exit 1; }
export WAYLAND_DISPLAY=wayland-test QT_QPA_PLATFORM=wayland
# Headless weston has no seat. Qt 6.4's own text-input support then follows
# the missing seat on the first focus change and crashes; a desktop always
# has a seat. The compose input context, Qt's default on X11, avoids it.
export QT_IM_MODULE=compose
# Under AddressSanitizer: Mesa's EGL driver is unloaded before the leak
# check, and only a slow unwind names it in the stack of what it kept.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0"; fi
# Not a pipe into tee: what the command leaves running (an accessibility
# bus) would hold the pipe open. tail follows the log until the command ends.
run() {
  status=0
  : >"$runtime/client.log"  # there before tail looks for it
  "$@" >"$runtime/client.log" 2>&1 &
  local command=$!
  tail -n +1 -f --pid="$command" "$runtime/client.log" &
  local follower=$!
  wait "$command" || status=$?
  wait "$follower" || true  # the log is still there for the check below
}
run "$@"
# Qt 6.4's Wayland plugin (Debian 12) destroys a window's frame callback on
# its event thread when the compositor answers, and on the GUI thread when
# the window hides, with no lock between the two: a dialog that closes just
# then aborts in libwayland, now and then under load. That crash is Qt's,
# not the client's, and gets one more run.
if [ "$status" -ne 0 ] && grep -q "wl_proxy_unref: Assertion" "$runtime/client.log"; then
  echo "--- Qt's Wayland plugin crashed in libwayland; once more"
  run "$@"
fi
[ "$status" -eq 0 ] || { echo "--- weston's log"; cat "$runtime/weston.log"; }
exit "$status"
