#!/usr/bin/env bash
# The shipped program on a real X server, run by one local user while
# another local user shares a sticky folder that everyone may write to (like
# /tmp) and a group-writable folder with them. The other user's link in the
# sticky folder to the first user's private file must not be followed: the
# save warns that the file cannot be opened and the private file stays as it
# was. The user's own link still works. In the group folder, a save over the
# other user's file keeps it theirs, with its mode and its second name, and
# leaves their files that are named like the save's temporary files.
#
# Usage: save-in-shared-folder.sh PROGRAM
# Exits 77 (skipped) when not root (it makes two users) or a tool is missing.
set -euo pipefail
program=$(realpath "$1")
source "$(dirname "$0")/x11-session.sh"
need_tools "xvfb, xdotool, util-linux, passwd" Xvfb xdotool setpriv useradd userdel
if [ "$(id -u)" != 0 ]; then
  echo "skipped: needs root to make the two users"
  exit 77
fi

users=()
remove_users() { for user in "${users[@]}"; do userdel "$user" >/dev/null 2>&1 || true; done; }
trap 'cleanup; remove_users' EXIT
for role in saver other; do
  user=asl$$$role
  useradd -M -N -s /usr/sbin/nologin "$user"
  users+=("$user")
done
saver=${users[0]}
other=${users[1]}

chmod 755 "$work"
# A copy the saver may run: the build folder may lie where only root can go
# (a clone in /root, say).
install -D -m 755 "$program" "$work/bin/array-save-load"
program=$work/bin/array-save-load
home=$work/home
mkdir -m 700 "$home"
chown "$saver:" "$home"
printf 'private notes\n' >"$home/notes.txt"
chown "$saver:" "$home/notes.txt"
chmod 600 "$home/notes.txt"
shared=$work/shared
mkdir -m 1777 "$shared"
ln -s "$home/notes.txt" "$shared/x-y.txt"
chown -h "$other:" "$shared/x-y.txt"

start_x_server
(cd "$home" && exec setpriv --reuid="$saver" --regid="$(id -g "$saver")" --init-groups \
  env HOME="$home" QT_QPA_PLATFORM=xcb "$program") >"$work/program.log" 2>&1 &
app=$!
wait_for_main_window

save_through_dialog "$shared/x-y.txt"
warned_or_written() { window_named '^警告$' || [ "$(cat "$home/notes.txt")" != "private notes" ]; }
wait_for 30 "the warning box 警告" warned_or_written
[ "$(cat "$home/notes.txt")" = "private notes" ] || fail "the private file was written through the other user's link"
window_named '^警告$' || fail "no warning box"
[ "$(readlink "$shared/x-y.txt")" = "$home/notes.txt" ] || fail "the other user's link changed"
close_box 警告

# The user's own link in the shared folder is followed as before.
rm "$shared/x-y.txt"
ln -s "$home/notes.txt" "$shared/mine.txt"
chown -h "$saver:" "$shared/mine.txt"
save_through_dialog "$shared/mine.txt"
saved() { [ "$(wc -l 2>/dev/null <"$home/notes.txt")" = 101 ]; }
wait_for 30 "the file behind the user's own link" saved
window_named '^警告$' && fail "the save through the user's own link warned"

# Both users are in the group "users" (useradd -N).
team=$work/team
mkdir -m 2775 "$team"
chgrp users "$team"
printf 'theirs\n' >"$team/x-y.txt"
ln "$team/x-y.txt" "$team/second-name.txt"
printf 'theirs too\n' >"$team/.x-y.txt.array-save-load-tmp0"
chmod 666 "$team/.x-y.txt.array-save-load-tmp0"
chown "$other:users" "$team/x-y.txt" "$team/.x-y.txt.array-save-load-tmp0"
chmod 664 "$team/x-y.txt"
save_through_dialog "$team/x-y.txt"
saved_in_team() { [ "$(wc -l 2>/dev/null <"$team/x-y.txt")" = 101 ]; }
wait_for 30 "the other user's file saved" saved_in_team
window_named '^警告$' && fail "the save in the group folder warned"
[ "$(stat -c '%U:%G %a' "$team/x-y.txt")" = "$other:users 664" ] \
  || fail "the other user's file became $(stat -c '%U:%G %a' "$team/x-y.txt")"
cmp -s "$team/x-y.txt" "$team/second-name.txt" || fail "the second name kept the old content"
[ "$(cat "$team/.x-y.txt.array-save-load-tmp0")" = "theirs too" ] || fail "the other user's file was removed"
kill -0 "$app" 2>/dev/null || fail "the program ended"
echo "ok: the other user's link refused with a warning, the user's own link followed," \
  "the other user's file saved as theirs with both names, their look-alike file left"
