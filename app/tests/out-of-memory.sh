#!/usr/bin/env bash
# The shipped program on a real X server, its address space limited while it
# runs: 実行 is pressed until memory runs out. The error display must show
# its box and the window go on; once the limit is lifted, 実行 and a save
# work again, and the saved file holds the points that the chart took.
#
# Usage: out-of-memory.sh PROGRAM [PRESSES]
# PRESSES: how often 実行 is pressed before the limit (default 5); with many,
# the chart's drawing of all those points runs out of memory as well.
# Exits 77 (skipped) when Xvfb, xdotool or prlimit is missing.
set -euo pipefail
program=$(realpath "$1")
presses_before=${2:-5}
source "$(dirname "$0")/x11-session.sh"
need_tools "xvfb, xdotool, util-linux" Xvfb xdotool prlimit
if grep -aq __asan_init "$program"; then
  echo "skipped: AddressSanitizer's allocator ends the program instead of running out of memory"
  exit 77
fi
folder=$work/folder
mkdir "$folder"
start_x_server

(cd "$folder" && exec env QT_QPA_PLATFORM=xcb "$program") >"$work/program.log" 2>&1 &
app=$!

wait_for_main_window
# 実行 stands at 32, 272 (75 x 25) in the client area, below the menu bar.
eval "$(xdotool getwindowgeometry --shell "$main")"
menu_bar=$((HEIGHT - 377))
press_plot() { xdotool mousemove --window "$main" 69 $((menu_bar + 284)) click --repeat "$1" --delay 1 1; }
error_box() { xdotool search --onlyvisible --name '^Array-save-load$' >"$work/box" 2>/dev/null; }

press_plot "$presses_before"
sleep 0.5
vm_kib=$(awk '/^VmSize:/ { print $2 }' "/proc/$app/status")
# The soft limit only, so that it can be lifted later: the address space
# now, and nothing more.
prlimit --pid "$app" --as=$((vm_kib * 1024)): || fail "cannot limit the address space"
# Each time memory runs out, the error display shows its box (or, with no
# memory left even for that, writes the error to standard error), and the
# window takes the next press; the points pressed in meanwhile fill what
# memory the box left.
out_of_memory=0
presses=0
# One press at a time: a press meant for 実行 must not land on the box.
while [ "$out_of_memory" -lt 8 ]; do
  if ! kill -0 "$app" 2>/dev/null; then
    wait "$app" && status=0 || status=$?
    app=
    fail "the program ended (exit status $status) after $presses presses, memory having run out $out_of_memory times"
  fi
  [ "$presses" -lt 5000 ] || fail "memory ran out only $out_of_memory times in $presses presses"
  # A press fails when the window has just gone: said at the loop's top.
  if ! press_plot 1 2>"$work/press"; then
    kill -0 "$app" 2>/dev/null && fail "cannot press 実行: $(cat "$work/press")"
    continue
  fi
  presses=$((presses + 1))
  if error_box; then
    out_of_memory=$((out_of_memory + 1))
    close_box Array-save-load
  elif grep -q 'bad_alloc' "$work/program.log"; then
    out_of_memory=$((out_of_memory + 1))
    : >"$work/program.log"
  fi
done
echo "memory ran out $out_of_memory times in $presses presses"
kill -0 "$app" 2>/dev/null || fail "the program ended"

prlimit --pid "$app" --as=unlimited: || fail "cannot lift the limit"

# The window goes on: 実行 again, then ファイル > セーブ.
press_plot 1
save_through_dialog "$folder/x-y.txt"
saved() { [ "$(wc -l 2>/dev/null <"$folder/x-y.txt")" = 101 ]; }
wait_for 30 "the saved file" saved
error_box && fail "the save showed an error"
[ "$(head -1 "$folder/x-y.txt")" = 100 ] || fail "the count line is $(head -1 "$folder/x-y.txt"), not 100"
kill -0 "$app" 2>/dev/null || fail "the program ended"
echo "ok: out of memory shown in a box, the window went on, a save after it worked"
