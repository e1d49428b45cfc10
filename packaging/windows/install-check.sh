#!/usr/bin/env bash
# The installer under wine: a silent install (/S) puts the program, its
# Start-menu shortcut and its entry in the installed-programs list in place;
# the installed program starts and keeps running; a silent uninstall leaves
# none of them behind.
#
# Usage: install-check.sh WINE INSTALLER.exe   (WINEPREFIX and DISPLAY set)
set -euo pipefail
wine=$1
installer=$(realpath "$2")
drive_c="$WINEPREFIX/drive_c"
folder="$drive_c/Program Files/array-save-load"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\array-save-load'
fail() {
  echo "FAIL: $*"
  exit 1
}
shortcuts() { find "$drive_c" -iname 'array-save-load*.lnk' 2>/dev/null; }
registered() { "$wine" reg query "$key" >/dev/null 2>&1; }

[ -z "$(shortcuts)" ] && [ ! -e "$folder" ] || fail "installed before the installer ran"
"$wine" "$installer" /S
/usr/lib/wine/wineserver -w
[ -f "$folder/array-save-load.exe" ] || fail "no program in $folder"
[ -f "$folder/platforms/qwindows.dll" ] || fail "no windows platform plugin"
[ -f "$folder/Uninstall.exe" ] || fail "no uninstaller"
[ -n "$(shortcuts)" ] || fail "no Start-menu shortcut"
echo "shortcut: $(shortcuts | sed "s|$drive_c|C:|")"
registered || fail "not in the installed-programs list ($key)"
"$wine" reg query "$key" /v DisplayName
echo "ok: installed silently with its shortcut and its uninstall entry"

# Started from its installed folder, it is still running after five seconds.
status=0
(cd "$folder" && timeout 5 env -u WINEPATH -u QT_PLUGIN_PATH -u QT_QPA_PLATFORM "$wine" ./array-save-load.exe) \
  >/dev/null 2>&1 || status=$?
[ "$status" -eq 124 ] || fail "the installed program ended with status $status"
/usr/lib/wine/wineserver -k || true
echo "ok: the installed program starts"

# The uninstaller copies itself away and waits for nothing: wait for wine.
"$wine" "$folder/Uninstall.exe" /S
/usr/lib/wine/wineserver -w
for _ in $(seq 50); do [ -e "$folder" ] || break; sleep 0.2; done
[ ! -e "$folder" ] || fail "left behind: $(find "$folder" | head)"
[ -z "$(shortcuts)" ] || fail "shortcut left behind: $(shortcuts)"
! registered || fail "still in the installed-programs list"
echo "ok: uninstalled silently, nothing left behind"
