#!/usr/bin/python3
"""What a screen reader finds on the register, read over the real AT-SPI bus.

Started by atspi.sh inside its own D-Bus session and X server, with a fresh
home. Starts the accessibility bus, then the program (argument 1) on xcb with
Qt's AT-SPI bridge switched on, presses the login's OK through AT-SPI (no
password is set) and walks the register's accessible tree: every line cell
is named "Line N, Column", the header cells by their captions, the opening
balance "Opening Balance", in that reading order; the balance cells are
read-only and say so; the buttons and menu items are named; the
print-request flag is not there. Then the windows beyond the register:
"Reconcile Statement" and "Find in Book" are opened from the menus, and each
of their figures is read with its number (the starting balance, the cleared
totals and the difference; the count of lines found), and heard anew when it
changes (an ending balance given through AT-SPI changes the difference).

Exit status: 0 when all holds, 1 with the faults on standard error, 77 when
a tool it needs is missing.
"""
import os
import signal
import subprocess
import sys
import time

SKIP = 77

import importlib.util

if importlib.util.find_spec("pyatspi") is None:
    print("SKIP: python3-pyatspi is not installed", file=sys.stderr)
    sys.exit(SKIP)

COLUMNS = ["Check Number", "Date", "Description", "Payment", "Deposit", "Sign", "Balance"]
HEADERS = ["Chk. No.", "Date", "Description of Transaction", "Payment / Debit", "Deposit / Credit", "+ -",
           "Balance"]
BUTTONS = ["EXIT", "Blank Vezaruzuv Ivovavad Erizode", "Important  Information Encripted Safe",
           "Clear All Text Boxes to start a new page", "Save this page when Full", "Calculator", "Calendar"]
MENU_ITEMS = ["File", "Open", "Save As", "Print", "Exit", "Huh?"]

# Generous: the machine may be busy building and testing beside this.
WAIT_SECONDS = 120


pyatspi = None  # imported once the accessibility bus runs: importing it asks for the bus


def session_has(name):
    from gi.repository import Gio, GLib
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "NameHasOwner", GLib.Variant("(s)", (name,)), GLib.VariantType("(b)"),
                          Gio.DBusCallFlags.NONE, -1, None)
    return reply.unpack()[0]


def start_accessibility_bus():
    """The bus launcher, unless one runs: the process, or None."""
    if session_has("org.a11y.Bus"):
        return None
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    wait_for("the accessibility bus", lambda: True if session_has("org.a11y.Bus") else None)
    return launcher


def children(acc):
    try:
        return [acc.getChildAtIndex(i) for i in range(acc.childCount)]
    except Exception:  # an object that went away meanwhile
        return []


def descendants(acc, limit=5000):
    """Breadth first, as far as `limit` objects."""
    found, queue = [], [acc]
    while queue and len(found) < limit:
        node = queue.pop(0)
        for child in children(node):
            found.append(child)
            queue.append(child)
    return found


program_process = None  # the program, once started: a wait ends when it does


def wait_for(what, find):
    """Polls `find` until it gives something; fails after WAIT_SECONDS, or
    at once when the program has ended."""
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        if program_process is not None and program_process.poll() is not None:
            raise TimeoutError(f"the program ended (status {program_process.returncode}) before {what}")
        result = find()
        if result is not None:
            return result
        time.sleep(0.25)
    raise TimeoutError(f"waited {WAIT_SECONDS} s for {what}")


def program_app():
    desktop = pyatspi.Registry.getDesktop(0)
    desktop.clearCache()
    for app in children(desktop):
        if app.name == "Vantrel":
            app.clearCache()
            return app
    return None


def named(app, role, name):
    if app is None:
        return None
    for acc in descendants(app):
        if acc.getRole() == role and acc.name == name:
            return acc
    return None


def press(button):
    action = button.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    action.doAction(names.index("press") if "press" in names else 0)


def check_register(app, faults):
    first = wait_for('the cell "Line 1, Check Number"',
                     lambda: named(program_app(), pyatspi.ROLE_TEXT, "Line 1, Check Number"))
    page = first.parent
    offered = children(page)

    # The cells in reading order: the lines, the headers, the opening balance.
    cell_roles = {pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT}
    cells = [acc for acc in offered if acc.getRole() in cell_roles]
    expected = [f"Line {line}, {column}" for line in range(1, 32) for column in COLUMNS]
    expected += HEADERS + ["Opening Balance"]
    got = [acc.name for acc in cells]
    if len(got) != len(expected):
        faults.append(f"{len(got)} cells in the register, expected {len(expected)}")
    for i, (g, e) in enumerate(zip(got, expected)):
        if g != e:
            faults.append(f"cell {i + 1} in reading order is {g!r}, expected {e!r}")
            break

    # Balance cells: read-only and said to be computed; the others editable.
    for acc in cells:
        states = acc.getState()
        editable = states.contains(pyatspi.STATE_EDITABLE)
        if acc.name.endswith(", Balance") and acc.name.startswith("Line "):
            if editable or not states.contains(pyatspi.STATE_READ_ONLY):
                faults.append(f"{acc.name} is not read-only to assistive technology")
            if acc.description != "Computed":
                faults.append(f"{acc.name} is described {acc.description!r}, not 'Computed'")
        elif not editable:
            faults.append(f"{acc.name} is not editable")

    # Buttons: all named, the design's among them, and no flag button.
    buttons = [acc for acc in offered if acc.getRole() == pyatspi.ROLE_PUSH_BUTTON]
    names = [acc.name for acc in buttons]
    if sorted(names) != sorted(BUTTONS):
        faults.append(f"the register's buttons are {names}, expected {BUTTONS}")


def check_menus(app, faults):
    bars = [acc for acc in descendants(app) if acc.getRole() == pyatspi.ROLE_MENU_BAR]
    if not bars:
        faults.append("no menu bar")
        return
    items = [acc for acc in descendants(bars[0])
             if acc.getRole() in (pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_MENU)]
    unnamed = [acc for acc in items if not acc.name.strip()]
    if unnamed:
        faults.append(f"{len(unnamed)} menu items without a name")
    names = {acc.name for acc in items}
    missing = [name for name in MENU_ITEMS if name not in names]
    if missing:
        faults.append(f"menu items not found: {missing} (found {sorted(names)})")


def menu_item(app, name):
    bars = [acc for acc in descendants(app) if acc.getRole() == pyatspi.ROLE_MENU_BAR]
    for acc in descendants(bars[0]) if bars else []:
        if acc.getRole() == pyatspi.ROLE_MENU_ITEM and acc.name == name:
            return acc
    return None


def window_named(title):
    app = program_app()
    if app is None:
        return None
    for acc in children(app):
        if acc.name == title:
            return acc
    return None


def labels(window):
    return [acc.name for acc in descendants(window) if acc.getRole() == pyatspi.ROLE_LABEL]


def check_reconcile(faults):
    item = wait_for('the menu item "Reconcile..."', lambda: menu_item(program_app(), "Reconcile..."))
    press(item)
    window = wait_for('the window "Reconcile Statement"', lambda: window_named("Reconcile Statement"))
    # The book is read beside the window: its figures come once it is read.
    wait_for("the reconciliation's figures", lambda: True if any(
        n.startswith("Difference: ") for n in labels(window)) else None)
    names = labels(window)
    for start in ("Starting balance: ", "Cleared payments: ", "Cleared deposits: ", "Cleared balance: ",
                  "Difference: "):
        read = [n for n in names if n.startswith(start)]
        if not read:
            faults.append(f"no figure of the reconciliation is read as {start!r}... (read: {names})")
        elif start != "Difference: " and not any(ch.isdigit() for ch in read[0]):
            faults.append(f"{read[0]!r} is read without its number")
    entry = named(window, pyatspi.ROLE_TEXT, "Statement ending balance")
    if entry is None:
        faults.append("no text box named 'Statement ending balance'")
        return
    entry.queryEditableText().setTextContents("1234.5")
    try:
        # In whichever locale the program reads numbers: group marks aside.
        wait_for("the difference after the ending balance", lambda: True if any(
            n.startswith("Difference: ") and "1234" in n.replace(",", "").replace(".", "").replace("\u202f", "")
            for n in labels(window)) else None)
    except TimeoutError:
        faults.append(f"the difference is not read anew with the ending balance (read: {labels(window)})")


def check_find(faults):
    item = wait_for('the menu item "Find..."', lambda: menu_item(program_app(), "Find..."))
    press(item)
    window = wait_for('the window "Find in Book"', lambda: window_named("Find in Book"))
    try:
        wait_for("the count of lines found", lambda: True if any(
            n.endswith(" lines") or n.endswith(" line") for n in labels(window)) else None)
    except TimeoutError:
        faults.append(f"the count of lines found is not read with its number (read: {labels(window)})")


def main():
    global pyatspi, program_process
    program = sys.argv[1]
    launcher = start_accessibility_bus()
    import pyatspi as atspi
    pyatspi = atspi
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    process = subprocess.Popen([program], env=env)
    program_process = process
    faults = []
    try:
        ok = wait_for("the login's OK button", lambda: named(program_app(), pyatspi.ROLE_PUSH_BUTTON, "OK"))
        press(ok)
        app = program_app()
        check_register(app, faults)
        check_menus(program_app(), faults)
        check_reconcile(faults)
        check_find(faults)
    except TimeoutError as error:
        faults.append(str(error))
    finally:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        if launcher:
            launcher.terminate()
            launcher.wait()
    for fault in faults:
        print(f"FAIL: {fault}", file=sys.stderr)
    if not faults:
        print("PASS: the register's cells, headers, buttons and menu items are named, in reading order; "
              "the reconciliation's and the search's figures are read with their numbers")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
