#!/usr/bin/env bash
# Takes a README picture: the program's window on Xvfb (1280 x 800, no window
# manager) after "実行" pressed with Return, its client area saved as a PNG.
# The variables named after OUTPUT are the program's environment, e.g. for
# docs/xvfb-dark.png under GNOME's dark style:
#   bash scripts/xvfb-picture.sh build/app/array-save-load docs/xvfb-dark.png \
#     QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark
# Usage: xvfb-picture.sh PROGRAM OUTPUT.png [VARIABLE=VALUE...]
set -euo pipefail
source "$(dirname "$0")/packages.sh"
bash "$(dirname "$0")/install-deps.sh" "${PICTURE_PACKAGES[@]}"
program=$(realpath "$1")
output=$2
shift 2
work=$(mktemp -d)
xvfb=
app=
cleanup() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
wait_for() {
  local what=$1
  shift
  for _ in $(seq 300); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  echo "xvfb-picture: timed out waiting for $what" >&2
  exit 1
}

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
wait_for "the X server" test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"

env QT_QPA_PLATFORM=xcb "$@" "$program" >"$work/program.log" 2>&1 &
app=$!
shown() { xdotool search --onlyvisible --name '^配列型セーブとロードのサンプルプログラム$' >"$work/found" 2>/dev/null; }
wait_for "the main window" shown
window=$(head -1 "$work/found")
# "実行" has the focus when the window opens.
xdotool windowfocus --sync "$window" key Return
sleep 1
xwd -id "$window" -silent | xwdtopnm 2>/dev/null | pnmtopng >"$output"
echo "xvfb-picture: $output"
