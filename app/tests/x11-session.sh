# Sourced by the checks of the shipped program on a real X server: a work
# folder, an X server of its own, and the program's process (the script puts
# its PID in `app`), all three gone on exit; `fail`, `wait_for` and
# `window_named` (wait-for.sh) for the checks themselves; `need_tools` to
# skip when a tool is missing.

# Exits 77 (skipped) unless every tool named is installed; `packages`
# names the Debian packages that bring them.
need_tools() {
  local packages=$1
  shift
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "skipped: $tool is not installed (Debian packages $packages)"
      exit 77
    fi
  done
}

work=$(mktemp -d)
app=
xvfb=
cleanup() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "${BASH_SOURCE[0]}")/wait-for.sh"

# What a failed check shows: the ends of the program's and the X server's logs.
show_failure() {
  local log
  for log in "$work/program.log" "$work/xvfb.log"; do
    if [ -s "$log" ]; then
      echo "--- the end of $(basename "$log"):"
      tail -n 20 "$log"
    fi
  done
}

# A display of its own: Xvfb picks a free number and writes it to fd 3.
start_x_server() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  wait_for 30 "the X server" test -s "$work/display"
  export DISPLAY=":$(cat "$work/display")"
}

# The main window of the program, once it is shown: its id in `main`.
wait_for_main_window() {
  wait_for 30 "the main window" window_named '^配列型セーブとロードのサンプルプログラム$'
  main=$(head -1 "$work/found")
}

# ファイル > セーブ, and `path` typed into the save dialog.
save_through_dialog() {
  local path=$1 before
  program_windows() { { xdotool search --onlyvisible --classname array-save-load 2>/dev/null || true; } | wc -l; }
  before=$(program_windows)
  more_windows() { [ "$(program_windows)" -gt "$before" ]; }
  xdotool mousemove --window "$main" 20 9 click 1
  wait_for 20 "the ファイル menu" more_windows
  xdotool key Down Return
  wait_for 30 "the save dialog" window_named '^(名前を付けて保存|Save As)$'
  xdotool windowfocus --sync "$(head -1 "$work/found")"
  xdotool key ctrl+a
  xdotool type --delay 10 "$path"
  xdotool key Return
}

# Closes the box captioned `caption` with its OK button.
close_box() {
  local caption=$1
  window_named "^$caption\$" || fail "no box $caption to close"
  xdotool windowfocus --sync "$(head -1 "$work/found")" key Return
  box_gone() { ! xdotool search --onlyvisible --name "^$caption\$" >/dev/null 2>&1; }
  wait_for 20 "the box $caption to close" box_gone
}
