#!/usr/bin/env bash
# The Windows program as shipped, under wine on Qt's windows platform,
# driven from outside on the X server in DISPLAY: 実行, a save through the
# Windows save dialog (the file's exact bytes, CR LF), a load of it back, a
# load of a bad file (the error box with its caption), then the window
# closed (status 0).
#
# Usage: drive.sh WINE PROGRAM.exe SAVED_AFTER_PLOT_FIXTURE
# Runs the program from its own folder, without WINEPATH: what it needs
# must be beside it.
set -euo pipefail
wine=$1
program=$(realpath "$2")
fixture=$(realpath "$3")
work=$(mktemp -d /var/tmp/asl-drive.XXXXXX)
folder=$work/folder
mkdir "$folder"
app=
cleanup() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/../../app/tests/wait-for.sh"
# The screen, kept on a failure: a run under wine is slow to repeat.
show_failure() {
  xwd -root -silent >/var/tmp/asl-drive-failure.xwd 2>/dev/null && echo "the screen: /var/tmp/asl-drive-failure.xwd"
}
# wine's common file dialog has no name on an X server without a window
# manager: it is the other window of a dialog's size.
file_dialog() {
  local id size
  for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    [ "$id" = "$main" ] && continue
    size=$(xdotool getwindowgeometry "$id" 2>/dev/null | awk '/Geometry/ {print $2}') || continue
    [ "${size%x*}" -gt 300 ] && [ "${size#*x}" -gt 200 ] && [ "${size%x*}" -lt 1280 ] || continue
    echo "$id" >"$work/found"
    return 0
  done
  return 1
}
gone() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

start() {
  (cd "$(dirname "$program")" && exec env -u WINEPATH -u QT_PLUGIN_PATH -u QT_QPA_PLATFORM "$wine" "$program") \
    >"$work/program.log" 2>&1 &
  app=$!
  wait_for 60 "the main window" window_named '^配列型セーブとロードのサンプルプログラム$'
  main=$(head -1 "$work/found")
  xdotool windowfocus "$main"
}

# Types a name into the file dialog's name box (a Windows edit control,
# where Ctrl+A selects nothing) and confirms it.
choose_file() {
  local title=$1 name=$2
  wait_for 30 "the $title dialog" file_dialog
  local dialog
  dialog=$(head -1 "$work/found")
  xdotool windowfocus "$dialog"
  sleep 0.5
  xdotool key End shift+Home
  xdotool type --delay 20 "$name"
  xdotool key Return
}

# ファイル, then its first (セーブ) or second (ロード) entry.
menu_entry() {
  xdotool mousemove --window "$main" 20 9 click 1
  sleep 0.5
  local entry
  for ((entry = 1; entry < $1; entry++)); do xdotool key Down; done
  xdotool key Down Return
}

start
xdotool mousemove --window "$main" 69 302 click 1  # 実行, below the menu bar
sleep 1
menu_entry 1
choose_file save "$(winpath "$folder/x-y.txt")"
saved() { [ -s "$folder/x-y.txt" ] && [ -z "$(ls -A "$folder" | grep -v '^x-y.txt$')" ]; }
wait_for 30 "the saved file" saved
sed 's/$/\r/' "$fixture" | cmp - "$folder/x-y.txt" || fail "the saved bytes are not the fixture's with CR LF"
head -c 16 "$folder/x-y.txt" | od -c | head -2
echo "ok: saved through the Windows dialog, each line ends in CR LF"

# The saved file loads back without a word; a bad one shows the error box.
menu_entry 2
choose_file open "$(winpath "$folder/x-y.txt")"
sleep 2
gone '^array-save-load$' || fail "loading the saved file showed an error"
printf 'x\n' >"$folder/bad.txt"
menu_entry 2
choose_file open "$(winpath "$folder/bad.txt")"
wait_for 30 "the error box with the program's caption" window_named '^array-save-load$'
box=$(head -1 "$work/found")
xdotool windowfocus "$box"
xdotool key Return
wait_for 20 "the error box to close" gone '^array-save-load$'
echo "ok: loaded back; a bad file shows the error box with its caption"

# Closed as Windows closes a window from the keyboard: status 0.
xdotool windowfocus "$main"
xdotool key alt+F4
ended() { ! kill -0 "$app" 2>/dev/null; }
for _ in $(seq 300); do ended && break; sleep 0.1; done
ended || fail "the window did not close"
wait "$app" && status=0 || status=$?
app=
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "ok: closed with status 0"
