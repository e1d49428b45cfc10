# Sourced by the checks that drive the program through AT-SPI on an
# accessibility bus of their own (atspi-check.sh, wayland-session.sh):
# `launcher` is that bus's launcher; `need_atspi_tools` exits 77 (skipped)
# unless the session bus, the launcher and pyatspi are installed.
launcher=/usr/libexec/at-spi-bus-launcher

skip() { echo "skipped: $*"; exit 77; }

need_atspi_tools() {
    command -v dbus-run-session >/dev/null || skip "no dbus-run-session (package dbus-bin)"
    command -v dbus-daemon >/dev/null || skip "no dbus-daemon (package dbus-daemon)"
    [ -x "$launcher" ] || skip "no $launcher (package at-spi2-core)"
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "no pyatspi for /usr/bin/python3 (package python3-pyatspi)"
}
