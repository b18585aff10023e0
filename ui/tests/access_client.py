#!/usr/bin/env python3
"""An assistive tool's view of a window of the program, through AT-SPI (pyatspi).

access_client.py dialog TITLE   finds the application "zarodownload", its dialog TITLE and the
                                controls of the accessibility test's dialog, presses, reads and sets
                                them, and checks that the changes come back as events.
access_client.py main TITLE [ROW]
                                finds the main window TITLE (a frame) and lists its controls; with
                                ROW, checks the list's table with that row and its cells, the
                                categories tree, the buttons' names and the focus, and closes the
                                window with its caption's Close button.
access_client.py focus MAIN DIALOG
                                waits until the dialog DIALOG is active with a focused control, and
                                checks that nothing of the main window MAIN says it is focused.
access_client.py node WINDOW ROLE NAME [STATE]
                                finds the control of that role ("check box", "spin button") and name
                                in the window (frame or dialog) titled WINDOW, waits until it has
                                STATE ("indeterminate") when one is given, and prints what a reader
                                is told of it: its name, its states and, for a value, its current
                                value with its minimum and maximum.

Prints one line per step; exits 1 at the first step that fails. Every wait polls until a deadline.
"""
import sys
import time

import pyatspi
from gi.repository import GLib

DEADLINE = 60.0
events = []


def pump():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(what, probe, deadline=DEADLINE):
    end = time.monotonic() + deadline
    last_error = None
    while time.monotonic() < end:
        try:
            got = probe()
            if got:
                return got
        except Exception as e:  # an object gone or not yet there: try again
            last_error = e
        pump()
        time.sleep(0.05)
    print(f"FAIL: {what} (last error: {last_error})")
    sys.exit(1)


def step(text):
    print(text, flush=True)


def app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        a = desktop.getChildAtIndex(i)
        if a is not None and a.name == "zarodownload":
            return a
    return None


def window(role, title):
    a = app()
    if a is None:
        return None
    for i in range(a.childCount):
        w = a.getChildAtIndex(i)
        if w is not None and w.name == title and w.getRole() == role:
            return w
    return None


def control(parent, role, name):
    for i in range(parent.childCount):
        c = parent.getChildAtIndex(i)
        if c is not None and c.getRole() == role and c.name == name:
            return c
    return None


def has(acc, state):
    return acc.getState().contains(state)


def text_of(acc):
    return acc.queryText().getText(0, -1)


def action_index(acc, name):
    act = acc.queryAction()
    for i in range(act.nActions):
        if act.getName(i) == name:
            return i
    return -1


def drive_dialog(title):
    pyatspi.Registry.registerEventListener(lambda e: events.append(e), "object:state-changed",
                                           "object:text-changed", "object:children-changed")
    dialog = wait_for(f"the dialog {title!r} of zarodownload", lambda: window(pyatspi.ROLE_DIALOG, title))
    step(f"found the dialog {title!r}")

    apply = wait_for("the Apply button", lambda: control(dialog, pyatspi.ROLE_PUSH_BUTTON, "Apply"))
    x, y, w, h = apply.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if w <= 0 or h <= 0:
        print(f"FAIL: the Apply button has no size ({x}, {y}, {w}, {h})")
        sys.exit(1)
    # On the screen the button sits where the window is plus its place in the window.
    wx, wy, _, _ = dialog.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    bx, by, _, _ = apply.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    if (x, y) != (wx + bx, wy + by) or (wx, wy) == (0, 0):
        print(f"FAIL: the button is at {(x, y)} on the screen, the window at {(wx, wy)}, the button in it at {(bx, by)}")
        sys.exit(1)
    if not has(apply, pyatspi.STATE_ENABLED) or not has(apply, pyatspi.STATE_FOCUSABLE):
        print("FAIL: the Apply button is not enabled and focusable")
        sys.exit(1)
    click = action_index(apply, "click")
    if click < 0:
        print("FAIL: the Apply button offers no click")
        sys.exit(1)
    apply.queryAction().doAction(click)
    wait_for("the label telling the press", lambda: control(dialog, pyatspi.ROLE_LABEL, "Pressed 1"))
    step("pressed Apply")

    keep = wait_for("the check box", lambda: control(dialog, pyatspi.ROLE_CHECK_BOX, "Keep partial files"))
    if has(keep, pyatspi.STATE_CHECKED):
        print("FAIL: the check box starts checked")
        sys.exit(1)
    keep.queryAction().doAction(action_index(keep, "click"))
    wait_for("the check box checked", lambda: has(keep, pyatspi.STATE_CHECKED))
    wait_for("the checked event", lambda: any(e.type == "object:state-changed:checked" and e.detail1 == 1
                                              and e.source == keep for e in events), 20)
    step("checked the check box")

    speed = wait_for("the combo box", lambda: control(dialog, pyatspi.ROLE_COMBO_BOX, "Speed"))
    if text_of(speed) != "Fast":
        print(f"FAIL: the combo box shows {text_of(speed)!r}")
        sys.exit(1)
    speed.queryEditableText().setTextContents("Slow")
    wait_for("the combo box set", lambda: text_of(speed) == "Slow")
    speed.queryAction().doAction(action_index(speed, "expand"))
    wait_for("the combo box open", lambda: has(speed, pyatspi.STATE_EXPANDED))
    step("set the combo box")

    folder = wait_for("the edit box", lambda: control(dialog, pyatspi.ROLE_ENTRY, "Folder"))
    if text_of(folder) != "/tmp/Zürich 東京":
        print(f"FAIL: the edit box shows {text_of(folder)!r}")
        sys.exit(1)
    if folder.queryText().characterCount != len("/tmp/Zürich 東京"):
        print("FAIL: the edit box counts bytes, not characters")
        sys.exit(1)
    folder.queryEditableText().setTextContents("/srv/files")
    wait_for("the edit box set", lambda: text_of(folder) == "/srv/files")
    wait_for("the text event", lambda: any(e.type.startswith("object:text-changed:insert") and e.source == folder
                                           for e in events), 20)
    step("set the edit box")


def descendants(acc):
    out = []
    for i in range(acc.childCount):
        c = acc.getChildAtIndex(i)
        if c is not None:
            out.append(c)
            out.extend(descendants(c))
    return out


def fail(text):
    print(f"FAIL: {text}")
    sys.exit(1)


def check_main_tree(main, row):
    """The list is a table of rows with cells, the categories a tree of items; no two buttons share
    a name, no header is a bare letter, nothing unnamed and unknown holds the focus."""
    table = wait_for("the download list's table", lambda: control(main, pyatspi.ROLE_TABLE, "Downloads"))
    item = wait_for(f"the row {row!r} in the table",
                    lambda: next((c for c in descendants(table) if c.getRole() == pyatspi.ROLE_TABLE_ROW
                                  and c.name.startswith(row)), None))
    if item.parent != table:
        fail("the row is not the table's child")
    attributes = dict(a.split(":", 1) for a in item.getAttributes())
    if attributes.get("posinset") != "1" or attributes.get("setsize") != "1":
        fail(f"the row is not the first of a list of one ({attributes})")
    if not item.name.startswith(row + ", ") or item.name.count(row) != 1 or "1000" not in item.name \
            or "50.00%" not in item.name:
        fail(f"the row's name tells no status or size: {item.name!r}")
    cells = [c for c in descendants(item) if c.getRole() == pyatspi.ROLE_TABLE_CELL]
    if len(cells) < 3 or not any(c.name == row for c in cells) or not any(c.name == "50.00%" for c in cells):
        fail(f"the row's cells: {[c.name for c in cells]}")
    step(f"found the row {item.name!r}, {attributes.get('posinset')} of {attributes.get('setsize')}, "
         f"cells {[c.name for c in cells]}")
    # The headers are the table's column headers, and its table interface (what a reader's table
    # commands use) answers by row and column.
    # Read until the window has settled: while its first frames lay out the columns the bus may
    # hold no headers for a moment.
    def table_headers():
        found = [c for c in descendants(main) if c.getRole() == pyatspi.ROLE_COLUMN_HEADER]
        return found if len(found) >= 3 and all(h.parent == table for h in found) else None
    headers = wait_for("the column headers as the table's", table_headers)
    grid = table.queryTable()
    if grid.nRows != 1 or grid.nColumns != len(headers):
        fail(f"the table has {grid.nRows} rows and {grid.nColumns} columns for {len(headers)} headers")
    titles = [grid.getColumnHeader(i).name for i in range(grid.nColumns)]
    if sorted(titles) != sorted(h.name for h in headers):
        fail(f"the table's column headers {titles}")
    at = [grid.getAccessibleAt(0, i) for i in range(grid.nColumns)]
    if any(c is None or c.getRole() != pyatspi.ROLE_TABLE_CELL for c in at) or at[0].parent != item:
        fail("the table's cells are not the row's")
    by_title = dict(zip(titles, (c.name for c in at)))
    if by_title.get("File Name") != row or "50.00%" not in by_title.values():
        fail(f"the cells by column: {by_title}")
    if grid.getColumnDescription(titles.index("File Name")) != "File Name":
        fail("the column's description is not its header")
    if "Q" in titles:
        fail("a column header is named Q")
    step(f"the table reads {by_title}")
    tree = wait_for("the categories tree", lambda: control(main, pyatspi.ROLE_TREE, "Categories"))
    items = [c for c in descendants(tree) if c.getRole() == pyatspi.ROLE_TREE_ITEM]
    if not items or any(c.parent != tree for c in items):
        fail("the categories are not the tree's items")
    step(f"the tree holds {[c.name for c in items]}")
    # Read until the window has settled: while its first frames lay out the columns (the window
    # takes its size from the desktop's scale), the bus may hold a header's old object and its new
    # one for a moment. Names shared for good are the fault.
    end = time.monotonic() + 10
    while True:
        buttons = [c.name for c in descendants(main) if c.getRole() == pyatspi.ROLE_PUSH_BUTTON]
        twice = sorted({n for n in buttons if buttons.count(n) > 1})
        if not twice or time.monotonic() > end:
            break
        pump()
        time.sleep(0.1)
    if twice:
        fail(f"buttons share a name: {twice}")
    if any(t in buttons for t in titles):
        fail("a column header is a push button")
    focused = [c for c in descendants(main) if has(c, pyatspi.STATE_FOCUSED)]
    if any(c.getRole() == pyatspi.ROLE_UNKNOWN or not c.name for c in focused):
        fail(f"an unnamed or unknown object holds the focus: {[(c.getRoleName(), c.name) for c in focused]}")
    bar = next((c for c in descendants(main) if c.getRole() == pyatspi.ROLE_MENU_BAR), None)
    if bar is None or bar.childCount < 5 or any(bar.getChildAtIndex(i).getRole() != pyatspi.ROLE_MENU
                                                for i in range(bar.childCount)):
        fail("the menus are not the menu bar's")


def list_main(title, row=None):
    main = wait_for(f"the main window {title!r}", lambda: window(pyatspi.ROLE_FRAME, title))
    step(f"found the main window {title!r}")
    if row is not None:
        check_main_tree(main, row)
    for c in descendants(main):
        step(f"{c.getRoleName()}: {c.name}")
    if row is not None:
        close = wait_for("the Close button", lambda: control(main, pyatspi.ROLE_PUSH_BUTTON, "Close"))
        close.queryAction().doAction(action_index(close, "click"))
        wait_for("the main window closed", lambda: window(pyatspi.ROLE_FRAME, title) is None)
        step("closed the main window")


def check_focus(main_title, dialog_title):
    main = wait_for(f"the main window {main_title!r}", lambda: window(pyatspi.ROLE_FRAME, main_title))
    dialog = wait_for(f"the dialog {dialog_title!r} active with a focused control",
                      lambda: (lambda d: d if d is not None and has(d, pyatspi.STATE_ACTIVE)
                               and any(has(c, pyatspi.STATE_FOCUSED) for c in descendants(d)) else None)(
                          window(pyatspi.ROLE_DIALOG, dialog_title)))
    step(f"the dialog's focus: {[c.name for c in descendants(dialog) if has(c, pyatspi.STATE_FOCUSED)]}")
    focused = [c.name for c in descendants(main) if has(c, pyatspi.STATE_FOCUSED)]
    if focused or has(main, pyatspi.STATE_ACTIVE):
        fail(f"the main window still says focused: {focused}")
    step("nothing of the main window is focused")


def told(acc):
    """What a reader is told of a control, one fact a line."""
    lines = [f"name: {acc.name}",
             "states: " + " ".join(sorted(pyatspi.stateToString(s) for s in acc.getState().getStates()))]
    try:
        value = acc.queryValue()
    except NotImplementedError:
        value = None
    if value is not None:
        lines.append(f"value: {value.currentValue:.15g} minimum: {value.minimumValue:.15g} maximum: {value.maximumValue:.15g}")
    return lines


def read_node(title, role, name, state=None):
    def find():
        a = app()
        if a is None:
            return None
        for i in range(a.childCount):
            w = a.getChildAtIndex(i)
            if w is not None and w.name == title:
                return next((c for c in descendants(w) if c.getRoleName() == role and c.name == name), None)
        return None

    def in_state():
        try:
            c = find()
            return c if c is not None and any(pyatspi.stateToString(s) == state for s in c.getState().getStates()) else None
        except Exception:  # an object gone meanwhile: look again
            return None
    acc = wait_for(f"the {role} {name!r} of the window {title!r}", find)
    if state is not None:
        end = time.monotonic() + DEADLINE
        while (got := in_state()) is None and time.monotonic() < end:
            pump()
            time.sleep(0.05)
        if got is None:
            for line in told(find() or acc):
                step(line)
            fail(f"the {role} {name!r} is never {state}")
        acc = got
    for line in told(acc):
        step(line)


if __name__ == "__main__":
    modes = {"dialog": (3,), "main": (3, 4), "focus": (4,), "node": (5, 6)}
    if len(sys.argv) < 2 or len(sys.argv) not in modes.get(sys.argv[1], ()):
        print(__doc__)
        sys.exit(2)
    if sys.argv[1] == "dialog":
        drive_dialog(sys.argv[2])
    elif sys.argv[1] == "focus":
        check_focus(*sys.argv[2:])
    elif sys.argv[1] == "node":
        read_node(*sys.argv[2:])
    else:
        list_main(*sys.argv[2:])
    step("done")
