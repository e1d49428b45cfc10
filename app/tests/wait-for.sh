# Sourced by the scripts that drive the shipped program from outside
# (x11-session.sh, packaging/windows/drive.sh): `fail`, and `wait_for` to poll
# a condition while the program, whose PID the script puts in `app`, runs.
# `window_named` writes the ids it finds to $work/found.

# Ends the check; a script that defines show_failure has it show what is
# left to see first.
fail() {
  echo "FAIL: $*"
  if declare -F show_failure >/dev/null; then show_failure || true; fi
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

window_named() { xdotool search --onlyvisible --name "$1" >"$work/found" 2>/dev/null; }
