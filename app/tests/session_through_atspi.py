"""The shipped program driven through AT-SPI as a user would drive it, on
whatever display the caller gives it: 実行, a save through the save
dialog, クリア, a load through the open dialog, and a bad file whose error
box is read and closed, with the window still running afterwards.

Usage: session_through_atspi.py PROGRAM FOLDER SAVED_AFTER_PLOT LOG
FOLDER becomes the program's working folder, where its dialogs open."""
import os
import subprocess
import sys

import pyatspi
from gi.repository import GLib

sys.dont_write_bytecode = True  # no compiled copy beside the sources
from atspi_driving import everything, fail, find_program, pump, wait_for  # noqa: E402

TITLE = "y=x,y=2xのグラフ"
EMPTY = "赤い線: 点なし。緑の線: 点なし。"
PLOTTED = "赤い線: 100 点、X 1〜100、Y 1〜100。緑の線: 100 点、X 1〜100、Y 2〜200。"
# A load plots the file's points at their index, from X = 0.
LOADED = "赤い線: 100 点、X 0〜99、Y 1〜100。緑の線: 100 点、X 0〜99、Y 2〜200。"
BAD_FILE = "abc\n1  5  6  \n"
BAD_MESSAGE = "'abc' は浮動小数点数ではありません."


def named(node, name):
    """By its caption, with or without a mnemonic such as "(O)" after it."""
    return name is None or node.name == name or (node.name.startswith(name + "(") and node.name.endswith(")"))


def find(root, role, name=None, showing=True):
    for node in everything(root):
        if node.getRole() != role or not named(node, name):
            continue
        if showing and not node.getState().contains(pyatspi.STATE_SHOWING):
            continue
        return node
    return None


def press(root, role, name):
    # A menu's items are there while the menu is closed, and pressed as they are.
    showing = role != pyatspi.ROLE_MENU_ITEM

    def pressed():
        target = find(root, role, name, showing)
        return target is not None and (target.queryAction().doAction(0) or True)
    wait_for(pressed, 30, "%s %r to press" % (role, name))


presses = []


def open_from_menu(item):
    """Presses a menu item whose command opens a modal dialog. The program
    answers such a press only once the command is done, if before the press
    times out, so the press comes from a process of its own, while this one
    plays the user in the dialog."""
    presses.append(subprocess.Popen([sys.executable, __file__, "--press-menu-item", item]))


def dialog_named(app, title):
    return wait_for(lambda: find(app, pyatspi.ROLE_DIALOG, title) or find(app, pyatspi.ROLE_FILE_CHOOSER, title),
                    30, "the dialog " + title)


def text_of(node):
    return node.queryText().getText(0, -1)


def pick(dialog, name):
    """Selects `name` alone in the dialog's list of files, as a click does;
    the dialog writes it into the file name field."""
    def row_of_name():
        for node in everything(dialog):
            if node.getRole() not in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE):
                continue
            if not node.getState().contains(pyatspi.STATE_SHOWING):
                continue
            table = node.queryTable()
            for row in range(table.nRows):
                cell = table.getAccessibleAt(row, 0)
                if cell is not None and cell.name == name:
                    return table, row
        return None
    table, row = wait_for(row_of_name, 30, "%s in the list of files" % name)
    for selected in list(table.getSelectedRows()):
        table.removeRowSelection(selected)
    table.addRowSelection(row)


def choose(app, item, title, button, name=None):
    """ファイル > item; in the file dialog, pick `name` from the list (or
    keep the name offered) and press `button`."""
    open_from_menu(item)
    dialog = dialog_named(app, title)
    role = dialog.getRole()
    if name is not None:
        pick(dialog, name)
        edit = wait_for(lambda: next((node for node in everything(dialog)
                                      if node.getRole() == pyatspi.ROLE_TEXT and node.name.startswith("ファイル名")
                                      and node.getState().contains(pyatspi.STATE_EDITABLE)), None),
                        30, "the file name field")
        wait_for(lambda: text_of(edit) == name, 30, "%s in the file name field" % name)
    press(dialog, pyatspi.ROLE_PUSH_BUTTON, button)
    wait_for(lambda: not find(app, role, title), 30, "the dialog %s to close" % title)


def main(program, folder, saved_after_plot, log):
    # Listening before the program starts, so that it finds the listener when it joins the bus.
    pyatspi.Registry.registerEventListener(lambda event: None, "object:property-change:accessible-description")
    pump(0.5)
    with open(log, "wb") as output:
        running = subprocess.Popen([program], cwd=folder, stdout=output, stderr=subprocess.STDOUT)
    try:
        session(running, folder, saved_after_plot)
    finally:
        for process in presses + [running]:
            if process.poll() is None:
                process.terminate()
            process.wait(10)


def session(running, folder, saved_after_plot):
    app = wait_for(find_program, 30, "the program on the accessibility bus")
    chart = wait_for(lambda: find(app, pyatspi.ROLE_CHART, TITLE), 30, "the chart")
    described = lambda text: lambda: chart.description == text

    press(app, pyatspi.ROLE_PUSH_BUTTON, "実行")
    wait_for(described(PLOTTED), 30, "the plotted lines")
    print("実行: " + chart.description)

    saved = os.path.join(folder, "x-y.txt")
    choose(app, "セーブ", "名前を付けて保存", "保存")  # the name offered, x-y.txt
    with open(saved_after_plot, "rb") as golden:
        expected = golden.read()
    wait_for(lambda: os.path.exists(saved) and open(saved, "rb").read() == expected, 30, "the saved file")
    print("セーブ: x-y.txt as after one 実行")

    press(app, pyatspi.ROLE_PUSH_BUTTON, "クリア")
    wait_for(described(EMPTY), 30, "the cleared chart")
    choose(app, "ロード", "開く", "開く", "x-y.txt")
    wait_for(described(LOADED), 30, "the loaded lines")
    print("ロード: " + chart.description)

    with open(os.path.join(folder, "bad.txt"), "w") as bad:
        bad.write(BAD_FILE)
    choose(app, "ロード", "開く", "開く", "bad.txt")
    box = wait_for(lambda: find(app, pyatspi.ROLE_ALERT), 30, "the error box")
    texts = [node.name for node in everything(box) if node.getRole() == pyatspi.ROLE_LABEL]
    if BAD_MESSAGE not in texts:
        fail("the error box shows %r, not %r" % (texts, BAD_MESSAGE))
    press(box, pyatspi.ROLE_PUSH_BUTTON, "OK")
    wait_for(lambda: not find(app, pyatspi.ROLE_ALERT), 30, "the error box to close")
    pump(0.5)
    if running.poll() is not None:
        fail("the program ended (status %d) after the error box" % running.returncode)
    if chart.description != LOADED:
        fail("after the bad file the chart shows %r" % chart.description)
    print("error box: %s; the window runs on, unchanged" % BAD_MESSAGE)


if sys.argv[1] == "--press-menu-item":
    app = wait_for(find_program, 30, "the program on the accessibility bus")
    try:
        find(app, pyatspi.ROLE_MENU_ITEM, sys.argv[2], showing=False).queryAction().doAction(0)
    except GLib.GError:
        pass  # no answer while the dialog was open
else:
    main(*sys.argv[1:])
