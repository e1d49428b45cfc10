#!/usr/bin/env bash
# Where the shipped program's window stands on a real X server: without a
# window manager its client area is at the designed place (192, 107); under
# one (openbox) the outer frame is there, and the client keeps its size.
#
# Usage: frame-under-window-manager.sh PROGRAM
# Exits 77 (skipped) when Xvfb, xdotool, xprop, xwininfo or openbox is missing.
set -euo pipefail
program=$(realpath "$1")
source "$(dirname "$0")/x11-session.sh"
need_tools "xvfb, xdotool, x11-utils, openbox" Xvfb xdotool xprop xwininfo openbox
start_x_server
wm=
stop_wm() { if [ -n "$wm" ]; then kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true; fi; }
trap 'stop_wm; cleanup' EXIT

main_window() { xdotool search --onlyvisible --name '^配列型セーブとロードのサンプルプログラム$' >"$work/found" 2>/dev/null; }
start_program() {
  QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
  app=$!
  wait_for 30 "the main window" main_window
  window=$(head -1 "$work/found")
}
stop_program() {
  kill "$app"
  wait "$app" 2>/dev/null || true
  app=
}
# The client area's place and size, as "x y width height".
client_of() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                            /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}
# The frame's extents the window manager set: "left right top bottom".
extents_of() { xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\)$/\1 \2 \3 \4/p'; }

start_program
sleep 0.5  # anything the program would still move
read -r x y width height < <(client_of "$window")
[ "$x $y" = "192 107" ] || fail "without a window manager the client area stands at ($x, $y), not (192, 107)"
stop_program
echo "ok: without a window manager the client area stands at (192, 107), ${width} x ${height}"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 30 "openbox" wm_running

start_program
framed() { [ -n "$(extents_of "$window")" ]; }
wait_for 30 "the window's frame" framed
frame_in_place() {
  read -r left right top bottom < <(extents_of "$window")
  read -r cx cy cw ch < <(client_of "$window")
  [ "$((cx - left)) $((cy - top))" = "192 107" ]
}
# The window manager may place the frame a moment after drawing it.
for _ in $(seq 50); do
  if frame_in_place; then break; fi
  sleep 0.1
done
frame_in_place || fail "under openbox the frame stands at ($((cx - left)), $((cy - top))), not (192, 107); \
extents $left $right $top $bottom, client at ($cx, $cy)"
[ "$cw $ch" = "$width $height" ] || fail "under openbox the client area is $cw x $ch, not $width x $height"
echo "ok: under openbox the frame stands at (192, 107), the client area at ($cx, $cy), $cw x $ch"
