#!/usr/bin/env bash
# The shipped program on a real X server, driven with the mouse as a person
# would: 実行, a zoom dragged with the left button, クリア and 実行 while
# zoomed, the undo drag, a scroll with the right button. After each step
# the chart on the screen must be the picture the project's own tool draws
# of the same steps on the same X server.
#
# Usage: zoom-and-scroll.sh PROGRAM WINDOW_PICTURE_TOOL
# Exits 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail
program=$(realpath "$1")
picture=$(realpath "$2")
source "$(dirname "$0")/x11-session.sh"
need_tools "xvfb, xdotool" Xvfb xdotool
start_x_server
export QT_QPA_PLATFORM=xcb

# Chart pixels: a zoom, its undo (to the left and up), and a scroll.
zoom=(120 80 260 230)
undo=(200 200 150 150)
scroll=(200 200 150 260)
steps=(plot "left:$(IFS=,; echo "${zoom[*]}")" clear plot "left:$(IFS=,; echo "${undo[*]}")"
       "right:$(IFS=,; echo "${scroll[*]}")")

# The expected views, drawn before the program starts, so that no other
# window covers it later.
read -r chart_x chart_y < <("$picture" --where 2>/dev/null)
for i in "${!steps[@]}"; do
  "$picture" "$work/expected-$i.png" "${steps[@]:0:i+1}" 2>/dev/null || fail "the tool could not draw step $i"
done

"$program" >"$work/program.log" 2>&1 &
app=$!
wait_for 30 "the main window" window_named '^配列型セーブとロードのサンプルプログラム$'
main=$(head -1 "$work/found")

# Whether the chart on the screen is the expected picture of step $1.
shows_step() {
  "$picture" --grab "$main" "$work/screen.png" 2>/dev/null &&
    "$picture" --same "$work/screen.png" "$work/expected-$1.png" "$chart_x" "$chart_y" 417 377 2>/dev/null
}
# Whether the last screen picture shows the chart of step $1.
same_as() { "$picture" --same "$work/screen.png" "$work/expected-$1.png" "$chart_x" "$chart_y" 417 377 2>/dev/null; }
click_button() {  # the button's centre, in the window's client area below the menu bar
  xdotool mousemove --window "$main" "$1" "$((chart_y + $2))" click 1
}
drag() {
  local button=$1 x0=$2 y0=$3 x1=$4 y1=$5
  xdotool mousemove --window "$main" "$((chart_x + x0))" "$((chart_y + y0))" mousedown "$button"
  for i in 1 2 3 4; do
    xdotool mousemove --window "$main" "$((chart_x + x0 + (x1 - x0) * i / 4))" "$((chart_y + y0 + (y1 - y0) * i / 4))"
  done
  xdotool mouseup "$button"
}

click_button 69 284                       # 実行
wait_for 20 "the plotted chart" shows_step 0
drag 1 "${zoom[@]}"
wait_for 20 "the zoomed view" shows_step 1
cp "$work/screen.png" "$work/zoomed.png"
! same_as 0 || fail "the zoom drag left the view as it was"
click_button 69 332                       # クリア
wait_for 20 "the cleared chart at the zoomed view" shows_step 2
click_button 69 284                       # 実行
wait_for 20 "the plotted chart at the zoomed view" shows_step 3
"$picture" --same "$work/screen.png" "$work/zoomed.png" "$chart_x" "$chart_y" 417 377 ||
  fail "実行 while zoomed moved the view"
drag 1 "${undo[@]}"
wait_for 20 "the automatic axes after the undo drag" shows_step 4
same_as 0 || fail "the undo drag did not bring back the automatic axes"
drag 3 "${scroll[@]}"
wait_for 20 "the scrolled view" shows_step 5
! same_as 0 || fail "the scroll drag left the view as it was"
kill -0 "$app" 2>/dev/null || fail "the program ended"
echo "ok: zoom, 実行 and クリア while zoomed, undo and scroll show the expected views"
