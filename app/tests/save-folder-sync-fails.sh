#!/usr/bin/env bash
# The shipped program on a real X server, with the sync of the folder after
# a save's rename failing (an I/O error injected by strace at the main
# thread's second fsync, the first being the new file's): the new content
# is in place, but the save must not pass for safe on disk, so the
# write-failure box shows.
#
# Usage: save-folder-sync-fails.sh PROGRAM
# Exits 77 (skipped) when Xvfb, xdotool or strace is missing or may not trace.
set -euo pipefail
program=$(realpath "$1")
source "$(dirname "$0")/x11-session.sh"
need_tools "xvfb, xdotool, strace" Xvfb xdotool strace
if ! strace -qq -o /dev/null true 2>/dev/null; then
  echo "skipped: strace may not trace here"
  exit 77
fi
folder=$work/folder
mkdir "$folder"
printf '37\n1  old  content  \n' >"$folder/x-y.txt"
start_x_server

(cd "$folder" && exec strace -f -qq -o "$work/trace" -e trace=fsync -e inject=fsync:error=EIO:when=2 \
  env QT_QPA_PLATFORM=xcb "$program") >"$work/program.log" 2>&1 &
app=$!
# strace's own child is the program: ended first, so that strace ends with it.
end_traced() { pkill -KILL -P "$app" 2>/dev/null || true; }
trap 'end_traced; cleanup' EXIT
wait_for_main_window

save_through_dialog "$folder/x-y.txt"
wait_for 30 "the warning box 警告" window_named '^警告$'
grep -q 'fsync(.*EIO (Input/output error) (INJECTED)' "$work/trace" || fail "no fsync failed"
[ "$(grep -c '^[0-9]* *fsync' "$work/trace")" = 2 ] || fail "the save synced other than its file and its folder"
[ "$(wc -l <"$folder/x-y.txt")" = 101 ] || fail "the new content is not in place"
[ "$(ls -A "$folder")" = x-y.txt ] || fail "files were left beside the target: $(ls -A "$folder")"
close_box 警告
kill -0 "$app" 2>/dev/null || fail "the program ended"
echo "ok: the failed sync of the folder shown as a write failure, the new content in place"
