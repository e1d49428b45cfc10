#!/usr/bin/env bash
# The shipped program on a real X server gives its window the icon of its
# name from the icon theme (set once the first frame is drawn, not before).
#
# Usage: window-icon.sh PROGRAM ICON_PNG
# Exits 77 (skipped) when Xvfb, xdotool or xprop is missing.
set -euo pipefail
program=$(realpath "$1")
icon=$(realpath "$2")
source "$(dirname "$0")/x11-session.sh"
need_tools "xvfb, xdotool, x11-utils" Xvfb xdotool xprop
start_x_server

# An icon theme that holds only the program's icon, as an installed package puts it.
theme=$work/share/icons/hicolor
mkdir -p "$theme/48x48/apps"
printf '[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n' >"$theme/index.theme"
cp "$icon" "$theme/48x48/apps/array-save-load.png"

QT_QPA_PLATFORM=xcb XDG_DATA_DIRS=$work/share "$program" >"$work/app.log" 2>&1 &
app=$!
window=
find_window() { window=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | head -n 1) && [ -n "$window" ]; }
wait_for 30 "the window" find_window
has_icon() { xprop -id "$window" _NET_WM_ICON 2>/dev/null | grep -q 'Icon (48 x 48)'; }
wait_for 10 "the window's icon" has_icon
kill -0 "$app" 2>/dev/null || fail "the program ended"
echo "the window has its 48 x 48 icon"
