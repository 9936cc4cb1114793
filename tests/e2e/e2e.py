#!/usr/bin/python3
"""The real program on a display of its own, used as a person would: through the
accessibility bus (what a screen reader reads) and real key presses.

    e2e.py PROGRAM SOURCE_DIR SQLITE_DRIVER

With ORRELIN_E2E_SCREENSHOT=FILE it also saves a picture of the main window after a query."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import Session, find_accessible, label_target, set_up_sample, wait_for  # noqa: E402

PROGRAM, SOURCE_DIR, SQLITE_DRIVER = sys.argv[1:4]
DSN = "E2E Sample"
QUERY = "SELECT CustomerID, CompanyName, City FROM Customers ORDER BY CustomerID"
failures = []
RELATION_LABEL_FOR = None


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def main():
    # A stop from outside (a timeout) still stops what the test started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    root = tempfile.mkdtemp(prefix="orrelin-e2e-")
    session = Session(root)
    programs = []
    try:
        session.start()
        set_up_sample(session, root, SOURCE_DIR, SQLITE_DRIVER, DSN, PROGRAM)
        import pyatspi  # after the session: it reads the buses from the environment
        global RELATION_LABEL_FOR
        RELATION_LABEL_FOR = pyatspi.RELATION_LABEL_FOR
        run_scenario(session, programs, pyatspi, root)
    finally:
        for program in programs:
            if program.poll() is None:
                program.terminate()
                try:
                    program.wait(10)
                except subprocess.TimeoutExpired:
                    program.kill()
                    program.wait()
        session.stop()
        shutil.rmtree(root, ignore_errors=True)
    print(f"{len(failures)} of the checks failed" if failures else "every check passed")
    return 1 if failures else 0


def find(node, role, name=None, timeout=15.0):
    def probe():
        return find_accessible(node, role, name)
    return wait_for(probe, timeout)


def labelled(frame, label_text):
    """The control that the label with this text is the label for."""
    return label_target(find(frame, "label", label_text), RELATION_LABEL_FOR)


def text_of(node):
    return node.queryText().getText(0, -1)


def run_scenario(session, programs, pyatspi, root):
    def key(*keys):
        session.run(["xdotool", "key", "--delay", "30", *keys])

    def type_text(text):
        session.run(["xdotool", "type", "--delay", "5", text])

    def focus_window(title, newest=False):
        # With no window manager to do it, the test gives a new window the keyboard focus
        # and gives it back to the main window after a dialog closes.
        windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                                 env=session.env, capture_output=True, text=True).stdout.split()
        if windows:
            session.run(["xdotool", "windowfocus", "--sync", windows[-1] if newest else windows[0]])

    def focus_main():
        focus_window("Orrelin")
        # A loaded machine may leave a call over the bus unanswered: asked again until it is.
        wait_for(lambda: query.queryComponent().grabFocus() or True)

    def start(*args):
        programs.append(subprocess.Popen([PROGRAM, *args], env=session.env))
        desktop = pyatspi.Registry.getDesktop(0)
        app = wait_for(lambda: next((a for a in desktop if a is not None and a.name == "orrelin"), None), 30)
        frame = find(app, "frame") if app else None
        return app, frame

    query = None
    app, frame = start()
    if not check(frame is not None, "the main window shows on the accessibility bus"):
        return
    sources = labelled(frame, "Available Data Sources:")
    check(sources is not None and sources.getRoleName() == "combo box",
          "the data-source list is labelled by its label")
    if sources is not None:
        check(wait_for(lambda: find_accessible(sources, "list item", DSN)) is not None,
              "the data source is listed")
    tables = labelled(frame, "Tables In Database:")
    check(tables is not None and wait_for(
        lambda: find_accessible(tables, "list item", "Customers")) is not None,
        "connected: the Tables list holds the database's tables")

    query = find(frame, "text", "Query Text")
    messages = find(frame, "text", "Messages")
    results = find(frame, "table", "QUERY RESULTS")
    rows = labelled(frame, "Number of Rows..............................")
    columns = labelled(frame, "Number of Columns.........................")
    if not check(None not in (query, messages, results, rows, columns),
                 "the query box, Messages pane, result list and counts are named"):
        return

    # A query that fails: its error shows in the Messages pane.
    query.queryComponent().grabFocus()
    type_text("SELECT Nothing FROM Nowhere")
    key("F5")
    check(wait_for(lambda: "Error In Query Statement" in text_of(messages) and "[SQLite]" in text_of(messages)),
          "a failing query's error shows in the Messages pane: " + repr(text_of(messages)))
    dismiss_alerts(app, key)

    # A run that is cancelled: the rows fetched so far stay listed and counted.
    query.queryComponent().grabFocus()
    key("ctrl+a")
    type_text("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 50000000) SELECT x FROM c")
    key("F5")
    check(wait_for(lambda: results.queryTable().nRows > 0), "a long run shows its first rows while it goes on")
    key("Escape")
    check(wait_for(lambda: text_of(messages).startswith("Cancelled after ")),
          "Esc cancels the run and the Messages pane says so: " + repr(text_of(messages)))
    listed = rows.name
    check(listed.isdigit() and 0 < int(listed) < 50000000 and int(listed) == results.queryTable().nRows,
          f"the rows so far stay listed and counted: {listed}")
    check(f"Cancelled after {listed} rows." in text_of(messages), "the message counts the rows kept")

    # A query that works: its counts and cells.
    query.queryComponent().grabFocus()
    key("ctrl+a")
    type_text(QUERY)
    key("F5")
    check(wait_for(lambda: rows.name == "10"), "the row count reads 10")
    check(columns.name == "3", "the column count reads 3")
    check(rows.description == "Number of Rows", "the row count says what it counts")
    table = results.queryTable()
    check(table.nRows == 10 and table.nColumns == 3, "the result list has 10 rows and 3 columns")
    headers = [table.getColumnHeader(c).name for c in range(table.nColumns)]
    check(headers == ["CustomerID", "CompanyName", "City"], f"the column headers: {headers}")
    check(table.getAccessibleAt(7, 1).name == "Sakura Market", "the cell of row 8, column 2")
    check(table.getAccessibleAt(1, 2).name == "Luleå", "a non-ASCII cell reads as stored")

    # The result list's context menu, opened by Shift+F10 and by the Menu key: a popup menu
    # of the application, its items named, as a screen reader finds them.
    cell = table.getAccessibleAt(0, 0).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    session.run(["xdotool", "mousemove", str(cell.x + cell.width // 2), str(cell.y + cell.height // 2), "click", "1"])
    check(wait_for(lambda: results.queryTable().isRowSelected(0)), "a click selects the first row")
    for keys in (["shift+F10"], ["Menu"]):
        key(*keys)
        menu = wait_for(lambda: next((c for c in app if c is not None and c.getRoleName() == "popup menu"
                                      and c.getState().contains(pyatspi.STATE_SHOWING)), None), 5)
        items = [c.name for c in menu if c.getRoleName() == "menu item"] if menu else []
        check(items == ["Copy", "Copy with Headers", "Select All", "Export..."],
              f"{keys[0]} opens the result list's menu, on the bus with its items: {items}")
        if menu is not None:
            key("Escape")
            check(wait_for(lambda: not any(c is not None and c.getRoleName() == "popup menu" for c in app), 5),
                  "Escape closes the menu")

    shot = os.environ.get("ORRELIN_E2E_SCREENSHOT")
    if shot:
        session.run(["xdotool", "mousemove", "1279", "1023"])
        box = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        session.run(["import", "-window", "root", "-crop",
                     f"{box.width}x{box.height}+{box.x}+{box.y}", "+repage", shot])

    # Find selects the row that holds the text.
    results.queryComponent().grabFocus()
    key("ctrl+f")
    find_dialog = find(app, "dialog", "Find")
    if check(find_dialog is not None, "Ctrl+F opens the Find dialog"):
        check(find(find_dialog, "text", "Search For...") is not None, "the search box is named by its label")
        type_text("Sakura")
        key("Tab", "Down", "Return")  # in the column CompanyName
        check(wait_for(lambda: results.queryTable().isRowSelected(7)), "Find selects the row with the text")
        dismiss_alerts(app, key)
        if wait_for(lambda: find_accessible(app, "dialog", "Find"), 1):
            key("Escape")

    # A text that is nowhere: the message box is an alert that reads its text.
    focus_main()
    results.queryComponent().grabFocus()
    key("ctrl+f")
    if check(find(app, "dialog", "Find") is not None, "Ctrl+F opens the Find dialog again"):
        type_text("Zanzibar")
        key("Return")
        alert = find(app, "alert", None, 10)
        check(alert is not None and find_accessible(alert, "label", "Search Text Was Not Found") is not None,
              "a text that is nowhere is reported in an alert with its text")
        if alert is not None:
            focus_window(alert.name, newest=True)
            key("Return")
            check(wait_for(lambda: find_accessible(app, "alert", None) is None), "Return closes the alert")
        if wait_for(lambda: find_accessible(app, "dialog", "Find"), 1):
            focus_window("Find")
            key("Escape")
            check(wait_for(lambda: find_accessible(app, "dialog", "Find") is None), "Escape closes Find")

    # Save As writes the query and the data source.
    path = os.path.join(root, "saved.orv")
    focus_main()
    key("alt+f")
    key("a")
    file_dialog = wait_for(lambda: next((d for d in app if d.getRoleName() == "dialog"), None))
    if check(file_dialog is not None, "Save As asks for a file"):
        time.sleep(0.3)
        key("ctrl+a")
        type_text(path)
        key("Return")
        expected = bytes([len(QUERY)]) + QUERY.encode() + bytes([len(DSN)]) + DSN.encode()
        check(wait_for(lambda: os.path.exists(path) and open(path, "rb").read() == expected),
              "the saved file holds the query and the data source")

    # The about box.
    focus_main()
    key("alt+h")
    key("a")
    about = find(app, "dialog", "About Orrelin", 10)
    if check(about is not None, "Help > About opens the about box"):
        check(find(about, "label", "Orrelin Version 1.0", 2) is not None, "the about box shows the version")
        ok = find(about, "push button", "OK", 2)
        focus_window("About Orrelin")
        dismiss_alerts(app, key)
        check(ok is not None and wait_for(lambda: ok.getState().contains(pyatspi.STATE_FOCUSED), 5),
              "its OK button has the focus")
        key("Return")
        check(wait_for(lambda: find_accessible(app, "dialog", "About Orrelin") is None), "Return closes it")

    toolbar = find(frame, "tool bar", "Toolbar")
    names = [b.name for b in toolbar if b.getRoleName() == "push button"] if toolbar else []
    check(names == ["New", "Open...", "Save", "Cut", "Copy", "Paste", "Print Query...",
                    "About Orrelin...", "Help", "Switch", "Find..."], f"the toolbar's buttons are named: {names}")

    # The catalog view after Switch Views.
    switch = find(frame, "push button", "Switch")
    if check(switch is not None, "the Switch Views button is named"):
        switch.queryAction().doAction(0)
        catalog = find(frame, "table", "Table Properties")
        check(catalog is not None and wait_for(lambda: catalog.queryTable().nRows > 0),
              "the table properties view lists the catalog")

    focus_main()
    key("alt+f")
    key("x")
    check(wait_for(lambda: programs[-1].poll() is not None, 15) and programs[-1].returncode == 0,
          "File > Exit ends the program")

    # The saved file opened again from the command line.
    app, frame = start(path)
    if check(frame is not None, "the program starts with the saved file"):
        query = find(frame, "text", "Query Text")
        check(query is not None and wait_for(lambda: text_of(query) == QUERY),
              "the query box holds the saved query")


def dismiss_alerts(app, key):
    alert = wait_for(lambda: find_accessible(app, "alert", None), 0.5)
    if alert is not None:
        print("     (a message box: " + " ".join(c.name for c in alert if c.name) + ")")
        key("Return")


if __name__ == "__main__":
    sys.exit(main())
