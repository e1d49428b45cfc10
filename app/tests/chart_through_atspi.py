"""What a screen reader learns of the running program through AT-SPI: the
chart by its role and name, its description before and after 実行 and
クリア, and after a zoom and its undo with the mouse (each announced once),
and no blank label shown."""
import re
import subprocess
import sys

import pyatspi

sys.dont_write_bytecode = True  # no compiled copy beside the sources
from atspi_driving import everything, fail, find_program, pump, wait_for  # noqa: E402

TITLE = "y=x,y=2xのグラフ"
EMPTY = "赤い線: 点なし。緑の線: 点なし。"
PLOTTED = "赤い線: 100 点、X 1〜100、Y 1〜100。緑の線: 100 点、X 1〜100、Y 2〜200。"


def find(app, role, name):
    for node in everything(app):
        if node.getRole() == role and node.name == name:
            return node
    return None


description_changes = []


def on_description(event):
    if event.source is not None and event.source.name == TITLE:
        description_changes.append(event)


def main(program, log):
    pyatspi.Registry.registerEventListener(on_description, "object:property-change:accessible-description")
    pump(0.5)
    with open(log, "wb") as output:
        running = subprocess.Popen([program], stdout=output, stderr=subprocess.STDOUT)
    try:
        check()
    finally:
        running.terminate()
        running.wait(10)


def check():
    app = wait_for(find_program, 30, "the program on the accessibility bus")
    chart = wait_for(lambda: find(app, pyatspi.ROLE_CHART, TITLE), 30, "a chart named " + TITLE)
    if chart.description != EMPTY:
        fail("fresh chart described as %r, not %r" % (chart.description, EMPTY))

    labels = [node for node in everything(app) if node.getRole() == pyatspi.ROLE_LABEL]
    named = sorted(label.name for label in labels if label.name)
    if named != sorted(["y=x 、 y=2x", "のグラフを表示します"]):
        fail("labels seen: %r" % named)
    for label in labels:
        states = label.getState()
        if not label.name and (states.contains(pyatspi.STATE_SHOWING) or states.contains(pyatspi.STATE_VISIBLE)):
            fail("a blank label is shown to assistive technology")

    for button, expected in (("実行", PLOTTED), ("クリア", EMPTY)):
        before = len(description_changes)
        target = find(app, pyatspi.ROLE_PUSH_BUTTON, button)
        if target is None:
            fail("no button " + button)
        target.queryAction().doAction(0)
        wait_for(lambda: len(description_changes) > before, 30, "the description change after " + button)
        pump(0.5)  # any further announcement of the same command
        if len(description_changes) != before + 1:
            fail("%d description changes after %s, not one" % (len(description_changes) - before, button))
        if chart.description != expected:
            fail("after %s described as %r, not %r" % (button, chart.description, expected))
        print("after %s: %s" % (button, chart.description))
    zoomed = re.compile(r"^表示範囲 X [-0-9.,]+〜[-0-9.,]+、Y [-0-9.,]+〜[-0-9.,]+。" + re.escape(EMPTY) + "$")
    x, y, width, height = chart.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    # A drag right and down zooms, one left and up undoes.
    for (start, end), expected in ((((0.3, 0.3), (0.7, 0.7)), zoomed), ((((0.6, 0.6), (0.4, 0.4))), None)):
        before = len(description_changes)
        points = [(str(int(x + width * fx)), str(int(y + height * fy))) for fx, fy in (start, end)]
        subprocess.run(["xdotool", "mousemove", *points[0], "mousedown", "1", "mousemove", *points[1],
                        "mouseup", "1"], check=True)
        wait_for(lambda: len(description_changes) > before, 30, "the description change after a drag")
        pump(0.5)
        if len(description_changes) != before + 1:
            fail("%d description changes after a drag, not one" % (len(description_changes) - before))
        if (expected is None and chart.description != EMPTY) or (expected is not None
                                                                  and not expected.match(chart.description)):
            fail("after a drag described as %r" % chart.description)
        print("after a drag: %s" % chart.description)
    print("chart %r seen through AT-SPI; no blank label shown" % TITLE)


main(sys.argv[1], sys.argv[2])
