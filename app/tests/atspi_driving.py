"""What the checks through AT-SPI share: waiting while events arrive, and
finding the program and what it shows."""
import sys
import time

import pyatspi
from gi.repository import GLib

PROGRAM = "array-save-load"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def pump(seconds):
    """Lets events arrive for a while."""
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def wait_for(condition, seconds, what):
    """Polls `condition`; fails when it has not held within `seconds`."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            value = condition()
        except GLib.GError:
            value = None  # an object went away while it was read: read again
        if value:
            return value
        pump(0.1)
    fail("timed out waiting for " + what)


def find_program():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == PROGRAM:
            return app
    return None


def everything(node):
    yield node
    for child in node:
        if child is not None:
            yield from everything(child)
