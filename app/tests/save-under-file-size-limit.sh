#!/usr/bin/env bash
# The shipped program on a real X server, started under a file-size limit
# smaller than a saved file, with SIGXFSZ at its default action: a save must
# show the write-failure box and the window go on, with the old file whole
# and nothing left beside it. With the limit lifted, the next save succeeds.
#
# Usage: save-under-file-size-limit.sh PROGRAM FRESH_SAVE_FILE
# Exits 77 (skipped) when Xvfb, xdotool or prlimit is missing.
set -euo pipefail
program=$(realpath "$1")
fresh=$(realpath "$2")
source "$(dirname "$0")/x11-session.sh"
need_tools "xvfb, xdotool, util-linux" Xvfb xdotool prlimit
folder=$work/folder  # the program's working folder, holding only the target
mkdir "$folder"
start_x_server

old_bytes=$'37\n1  old  content  \n'
printf '%s' "$old_bytes" >"$folder/x-y.txt"
[ "$(stat -c %s "$fresh")" -gt 1024 ] || fail "the saved file must be larger than the 1 KiB limit"

# ulimit -f counts 1024-byte blocks; only the soft limit, so that it can be
# lifted later. env resets SIGXFSZ to its default action, as a desktop
# would leave it.
(cd "$folder" && ulimit -S -f 1 && exec env --default-signal=XFSZ QT_QPA_PLATFORM=xcb "$program") \
  >"$work/program.log" 2>&1 &
app=$!

visible_windows() { xdotool search --onlyvisible --classname array-save-load 2>/dev/null | wc -l; }
more_windows_than() { [ "$(visible_windows)" -gt "$1" ]; }
only_the_target() { [ "$(ls -A "$folder")" = "x-y.txt" ]; }

wait_for 30 "the main window" window_named '^配列型セーブとロードのサンプルプログラム$'
main=$(head -1 "$work/found")

# ファイル > セーブ: the menu bar's first item, then the first entry of its menu.
open_save_dialog() {
  local before
  before=$(visible_windows)
  xdotool mousemove --window "$main" 20 9 click 1
  wait_for 20 "the ファイル menu" more_windows_than "$before"
  xdotool key Down Return
  wait_for 30 "the save dialog" window_named '^(名前を付けて保存|Save As)$'
  dialog=$(head -1 "$work/found")
  xdotool windowfocus --sync "$dialog"
}

open_save_dialog
xdotool key ctrl+a
xdotool type --delay 10 "$folder/x-y.txt"
xdotool key Return

wait_for 30 "the warning box 警告" window_named '^警告$'
box=$(head -1 "$work/found")
kill -0 "$app" 2>/dev/null || fail "the program ended"
[ "$(cat "$folder/x-y.txt")" = "${old_bytes%$'\n'}" ] && cmp -s <(printf '%s' "$old_bytes") "$folder/x-y.txt" \
  || fail "the old file changed"
only_the_target || fail "files were left beside the target: $(ls -A "$folder")"

xdotool windowfocus --sync "$box"
xdotool key Return
box_closed() { ! xdotool search --onlyvisible --name '^警告$' >/dev/null 2>&1; }
wait_for 20 "the warning box to close" box_closed

# The window went on: without the limit, the same save succeeds.
prlimit --pid "$app" --fsize=unlimited: || fail "cannot lift the limit"
open_save_dialog
xdotool key Return  # the name chosen last time
saved() { cmp -s "$fresh" "$folder/x-y.txt"; }
wait_for 30 "the saved file" saved
box_closed || fail "the save without a limit showed a warning"
only_the_target || fail "files were left beside the target: $(ls -A "$folder")"
echo "ok: warning shown under the limit, old file whole, saved once the limit was lifted"
