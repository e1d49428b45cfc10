# Sourced by the checks of the shipped program on a real X server: a work
# folder, an X server of its own, and the program's process (the script puts
# its PID in `app`), all three gone on exit; `fail` and `wait_for` for the
# checks themselves; `need_tools` to skip when a tool is missing.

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
fail() {
  echo "FAIL: $*"
  exit 1
}

# Polls `condition` for up to `seconds`; fails at once when the program has ended.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local tries=$((seconds * 10))
  while ! "$@"; do
    if [ -n "$app" ] && ! kill -0 "$app" 2>/dev/null; then
      wait "$app" && status=0 || status=$?
      app=
      fail "the program ended (exit status $status) while waiting for $what"
    fi
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "timed out waiting for $what"
    sleep 0.1
  done
}

# A display of its own: Xvfb picks a free number and writes it to fd 3.
start_x_server() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  wait_for 30 "the X server" test -s "$work/display"
  export DISPLAY=":$(cat "$work/display")"
}

# The main window of the program, once it is shown: its id in `main`.
window_named() { xdotool search --onlyvisible --name "$1" >"$work/found" 2>/dev/null; }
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
