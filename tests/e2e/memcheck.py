#!/usr/bin/python3
"""The real program, built without sanitizers, under valgrind's memcheck on a display of its
own, driven the way EndToEnd drives it: a start that connects to a SQLite data source, a
failing query, a long run cancelled on its worker thread, a query with rows, Find, the
catalog view, the about box with its OpenGL scene, Save As, File > Exit, and a second start
with the saved file. Fails on a definite leak allocated in the program's own code, and on an
invalid read, write or free or a use of an uninitialised value with the program's own code on
its stack.

    memcheck.py PROGRAM SOURCE_DIR SQLITE_DRIVER

Skipped (exit code 77) when PROGRAM was not built or valgrind is missing, unless
ORRELIN_DISPLAY_REQUIRED is set (`make test`), where that fails."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import Session, find_accessible, label_target, set_up_sample  # noqa: E402
from session import wait_for as session_wait_for  # noqa: E402

PROGRAM, SOURCE_DIR, SQLITE_DRIVER = sys.argv[1:4]
SKIPPED = 77
DSN = "Memcheck Sample"
QUERY = "SELECT CustomerID, CompanyName, City FROM Customers ORDER BY CustomerID"
# Everything runs 20 to 50 times slower under memcheck: each wait is long, and ends as soon
# as what it waits for shows.
WAIT = 240.0
# The kinds of error that fail the test when the program's own code is on the stack.
MEMORY_ERRORS = {"InvalidRead", "InvalidWrite", "InvalidFree", "MismatchedFree", "InvalidJump",
                 "UninitCondition", "UninitValue", "SyscallParam", "Overlap", "FishyValue"}
failures = []
STARTED = time.monotonic()


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + f"[{time.monotonic() - STARTED:5.0f} s] " + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def wait_for(probe, timeout=WAIT):
    return session_wait_for(probe, timeout, interval=0.25)


def find(node, role, name=None, timeout=WAIT):
    return wait_for(lambda: find_accessible(node, role, name), timeout)


def window(app, role, name=None):
    """One of the program's windows: a child of the application, so that the program (slow
    under memcheck) is not asked for every control of every window on the way."""
    return next((w for w in app if w is not None and w.getRoleName() == role
                 and (name is None or w.name == name)), None)


def find_window(app, role, name=None, timeout=WAIT):
    return wait_for(lambda: window(app, role, name), timeout)


def labelled(frame, label_text, relation_label_for):
    return label_target(find(frame, "label", label_text), relation_label_for)


def own_frame(frame, own_dirs):
    folder = frame.findtext("dir")
    return folder is not None and any(folder == d or folder.startswith(d + "/") for d in own_dirs)


def describe(error):
    what = error.findtext("xwhat/text") or error.findtext("what") or error.findtext("kind")
    lines = [f"{error.findtext('kind')}: {what}"]
    for stack in error.findall("stack"):
        for frame in stack.findall("frame"):
            place = frame.findtext("fn") or frame.findtext("obj") or frame.findtext("ip")
            if frame.findtext("file"):
                place += f" ({frame.findtext('file')}:{frame.findtext('line')})"
            lines.append("    " + place)
        lines.append("  --")
    return "\n".join(lines)


def own_errors(xml_file, own_dirs):
    """The errors the program's own code is answerable for, and how many others were seen."""
    root = ElementTree.parse(xml_file).getroot()
    own, others = [], 0
    for error in root.findall("error"):
        kind = error.findtext("kind")
        stacks = error.findall("stack")
        if kind == "Leak_DefinitelyLost":
            # Who allocated it: the first stack is the allocation's.
            mine = bool(stacks) and any(own_frame(f, own_dirs) for f in stacks[0].findall("frame"))
        elif kind in MEMORY_ERRORS:
            mine = any(own_frame(f, own_dirs) for s in stacks for f in s.findall("frame"))
        else:
            mine = False
        if mine:
            own.append(error)
        else:
            others += 1
    return own, others, len(root.findall("error"))


def main():
    missing = None
    if not PROGRAM or not os.path.exists(PROGRAM):
        missing = f"the program without sanitizers was not built ({PROGRAM!r}; `make test` builds it)"
    elif shutil.which("valgrind") is None:
        missing = "valgrind is not installed (scripts/install-deps.sh test installs it)"
    if missing:
        if os.environ.get("ORRELIN_DISPLAY_REQUIRED"):
            print("FAIL " + missing)
            return 1
        print("skipped: " + missing)
        return SKIPPED
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    root = tempfile.mkdtemp(prefix="orrelin-memcheck-")
    session = Session(root)
    driver = None
    try:
        session.start()
        set_up_sample(session, root, SOURCE_DIR, SQLITE_DRIVER, DSN, PROGRAM)
        # Mesa's llvmpipe draws in the program's own thread: memcheck runs one thread at a
        # time anyway, and a rasteriser thread per core only slows it.
        session.env["LP_NUM_THREADS"] = "0"
        import pyatspi  # after the session: it reads the buses from the environment
        driver = Driver(session, pyatspi)
        xml_files = [os.path.join(root, "first.xml"), os.path.join(root, "second.xml")]
        saved = os.path.join(root, "saved.orv")
        if not first_session(driver, xml_files[0], saved):
            return 1
        if os.path.exists(saved) and not second_session(driver, xml_files[1], saved):
            return 1
        own_dirs = [os.path.join(os.path.abspath(SOURCE_DIR), "src"),
                    os.path.dirname(os.path.abspath(PROGRAM))]
        for xml_file in xml_files:
            if not check(os.path.exists(xml_file), f"memcheck wrote its report {os.path.basename(xml_file)}"):
                continue
            own, others, total = own_errors(xml_file, own_dirs)
            for error in own:
                print(describe(error))
            print(f"     memcheck: {total} reports, {others} of them in libraries alone", flush=True)
            check(not own, f"no definite leak or memory error in the program's own code: {len(own)}")
    finally:
        for program in (driver.programs if driver else []):
            if program.poll() is None:
                program.terminate()
                try:
                    program.wait(60)
                except subprocess.TimeoutExpired:
                    program.kill()
                    program.wait()
        session.stop()
        keep = os.environ.get("ORRELIN_MEMCHECK_XML")  # a folder that keeps the reports
        if keep:
            for name in ("first.xml", "second.xml"):
                if os.path.exists(os.path.join(root, name)):
                    shutil.copy(os.path.join(root, name), keep)
        shutil.rmtree(root, ignore_errors=True)
    print(f"{len(failures)} of the checks failed" if failures else "every check passed")
    return 1 if failures else 0


class Driver:
    """Keys, windows and the accessibility tree of one program under memcheck."""

    def __init__(self, session, pyatspi):
        self.session = session
        self.pyatspi = pyatspi
        self.programs = []

    def start(self, xml_file, *args):
        program = subprocess.Popen(
            ["valgrind", "--tool=memcheck", "--leak-check=full", "--show-leak-kinds=definite",
             "--errors-for-leak-kinds=definite", "--num-callers=40", "--child-silent-after-fork=yes",
             # The GL driver is unloaded when the about box closes: its frames keep their names.
             "--keep-debuginfo=yes",
             # Memcheck runs one thread at a time: without this the run's worker thread can
             # keep the window's thread (and its answers to the accessibility bus) waiting.
             "--fair-sched=yes",
             f"--suppressions={os.path.join(SOURCE_DIR, 'tests/valgrind.supp')}",
             "--xml=yes", f"--xml-file={xml_file}", os.path.abspath(PROGRAM), *args],
            env=self.session.env)
        self.programs.append(program)
        desktop = self.pyatspi.Registry.getDesktop(0)
        # The program's own entry (memcheck runs it in the process it was started as), not
        # one an earlier start left on the desktop.
        app = wait_for(lambda: next((a for a in desktop if a is not None and a.name == "orrelin"
                                     and a.get_process_id() == program.pid), None))
        frame = find_window(app, "frame") if app else None
        return program, app, frame

    def key(self, *keys):
        self.session.run(["xdotool", "key", "--delay", "60", *keys])

    def type_text(self, text):
        self.session.run(["xdotool", "type", "--delay", "20", text])

    def windows(self, title):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                              env=self.session.env, capture_output=True, text=True).stdout.split()

    def focus_window(self, title):
        # No window manager gives a new window the focus: the test does.
        windows = self.windows(title)
        if windows:
            self.session.run(["xdotool", "windowfocus", "--sync", windows[0]])

    def press(self, node, name):
        button = find(node, "push button", name) if node is not None else None
        if button is not None:
            button.queryAction().doAction(0)
        return button is not None

    def answer_alert(self, app, button, timeout=WAIT):
        alert = find_window(app, "alert", None, timeout)
        if alert is None:
            return None
        texts = " ".join(c.name for c in alert if c.name)
        self.press(alert, button)
        wait_for(lambda: window(app, "alert", None) is None)
        return texts

    def exit(self, program, app, unsaved):
        self.focus_window("Orrelin")
        self.key("alt+f")
        self.key("x")
        if unsaved:
            # The query typed is an unsaved change: the program asks, and is told not to save.
            check(self.answer_alert(app, "No") is not None, "File > Exit asks whether to save the changes")
        try:
            code = program.wait(WAIT)  # memcheck's leak search at exit takes a while of its own
        except subprocess.TimeoutExpired:
            check(False, "File > Exit ends the program")
            return None
        check(code == 0, f"File > Exit ends the program with exit code 0 under memcheck: {code}")
        return code


def run_query(driver, query, text):
    query.queryComponent().grabFocus()
    driver.key("ctrl+a")
    driver.type_text(text)
    driver.key("F5")


def first_session(driver, xml_file, saved):
    """Everything the program is driven through in its first start; False when it could not end."""
    program, app, frame = driver.start(xml_file)
    if not check(frame is not None, "the main window shows on the accessibility bus"):
        return False
    label_for = driver.pyatspi.RELATION_LABEL_FOR
    tables = labelled(frame, "Tables In Database:", label_for)
    check(tables is not None and wait_for(lambda: find_accessible(tables, "list item", "Customers")) is not None,
          "the start connects to the data source: the Tables list holds its tables")
    query = find(frame, "text", "Query Text")
    messages = find(frame, "text", "Messages")
    results = find(frame, "table", "QUERY RESULTS")
    rows = labelled(frame, "Number of Rows..............................", label_for)
    if not check(None not in (query, messages, results, rows),
                 "the query box, Messages pane, result list and row count are there"):
        return False

    driver.focus_window("Orrelin")
    run_query(driver, query, "SELECT Nothing FROM Nowhere")
    check(wait_for(lambda: "Error In Query Statement" in query_text(messages)),
          "a failing query's error shows in the Messages pane")
    if wait_for(lambda: window(app, "alert", None), 2):
        driver.answer_alert(app, "OK")

    # A run on the worker thread, cancelled: its rows so far stay.
    run_query(driver, query, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                             "WHERE x < 50000000) SELECT x FROM c")
    check(wait_for(lambda: results.queryTable().nRows > 0), "a long run shows its first rows")
    driver.key("Escape")
    check(wait_for(lambda: query_text(messages).startswith("Cancelled after ")),
          "Esc cancels the run: " + repr(query_text(messages)))

    run_query(driver, query, QUERY)
    check(wait_for(lambda: rows.name == "10") and results.queryTable().nRows == 10,
          "the query lists its 10 rows")

    # Find: a text that is there selects its row, one that is nowhere is reported.
    results.queryComponent().grabFocus()
    driver.key("ctrl+f")
    dialog = find_window(app, "dialog", "Find")
    if check(dialog is not None, "Ctrl+F opens the Find dialog"):
        driver.focus_window("Find")
        driver.type_text("Sakura")
        driver.key("Tab", "Down", "Return")
        check(wait_for(lambda: results.queryTable().isRowSelected(7)), "Find selects the row with the text")
        if wait_for(lambda: window(app, "alert", None), 2):
            driver.answer_alert(app, "OK")
        if wait_for(lambda: window(app, "dialog", "Find"), 2):
            driver.focus_window("Find")
            driver.key("Escape")
        wait_for(lambda: window(app, "dialog", "Find") is None)
    driver.focus_window("Orrelin")
    results.queryComponent().grabFocus()
    driver.key("ctrl+f")
    if check(find_window(app, "dialog", "Find") is not None, "Ctrl+F opens the Find dialog again"):
        driver.focus_window("Find")
        driver.type_text("Zanzibar")
        driver.key("Return")
        said = driver.answer_alert(app, "OK")
        check(said is not None and "Search Text Was Not Found" in said, f"a text that is nowhere is reported: {said}")
        if wait_for(lambda: window(app, "dialog", "Find"), 2):
            driver.focus_window("Find")
            driver.key("Escape")
        check(wait_for(lambda: window(app, "dialog", "Find") is None), "Escape closes Find")

    # The catalog: the table properties view, and back.
    switch = find(frame, "push button", "Switch")
    if check(switch is not None, "the Switch Views button is there"):
        switch.queryAction().doAction(0)
        catalog = find(frame, "table", "Table Properties")
        check(catalog is not None and wait_for(lambda: catalog.queryTable().nRows > 0),
              "the table properties view lists the catalog")
        switch.queryAction().doAction(0)
        check(wait_for(lambda: find_accessible(frame, "table", "QUERY RESULTS").getState().contains(
            driver.pyatspi.STATE_SHOWING)), "Switch Views brings the query view back")

    # The about box and its OpenGL scene. While the scene draws, the program under memcheck
    # has little time left for the accessibility bus: its windows are found on the X server.
    driver.focus_window("Orrelin")
    driver.key("alt+h")
    driver.key("a")
    if check(wait_for(lambda: driver.windows("About Orrelin")), "Help > About opens the about box"):
        about = find_window(app, "dialog", "About Orrelin")
        check(about is not None and find(about, "label", "Orrelin Version 1.0") is not None,
              "the about box shows the version")
        time.sleep(3)  # a few frames of the scene
        # Return presses OK; a box this slow may have closed itself first (it does after
        # 15 s) and said so in a message box, which Return closes too.
        for title in ("About Orrelin", "Nosey Nabber", "About Orrelin", "Nosey Nabber"):
            if driver.windows(title):
                driver.focus_window(title)
                driver.key("Return")
                wait_for(lambda: not driver.windows(title), 60)
        check(wait_for(lambda: not driver.windows("About Orrelin") and not driver.windows("Nosey Nabber")),
              "the about box is closed")

    # Save As through the file dialog.
    driver.focus_window("Orrelin")
    driver.key("alt+f")
    driver.key("a")
    dialog = wait_for(lambda: next((d for d in app if d.getRoleName() == "dialog"), None))
    if check(dialog is not None, "Save As asks for a file"):
        driver.focus_window(dialog.name)
        check(wait_for(lambda: any(n.getState().contains(driver.pyatspi.STATE_FOCUSED)
                                   for n in all_of(dialog, "text"))), "the file name box has the focus")
        driver.key("ctrl+a")
        driver.type_text(saved)
        driver.key("Return")
        expected = bytes([len(QUERY)]) + QUERY.encode() + bytes([len(DSN)]) + DSN.encode()
        check(wait_for(lambda: os.path.exists(saved) and open(saved, "rb").read() == expected),
              "the saved file holds the query and the data source")
    saved_ok = os.path.exists(saved)
    return driver.exit(program, app, unsaved=not saved_ok) is not None


def second_session(driver, xml_file, saved):
    program, app, frame = driver.start(xml_file, saved)
    if not check(frame is not None, "the program starts again with the saved file"):
        return False
    query = find(frame, "text", "Query Text")
    check(query is not None and wait_for(lambda: query_text(query) == QUERY), "the query box holds the saved query")
    return driver.exit(program, app, unsaved=False) is not None


def query_text(node):
    return node.queryText().getText(0, -1)


def all_of(node, role):
    found, stack = [], [node]
    while stack:
        current = stack.pop()
        if current is None:
            continue
        if current.getRoleName() == role:
            found.append(current)
        stack.extend(child for child in current)
    return found


if __name__ == "__main__":
    sys.exit(main())
