"""A desktop session of the test's own: an X server, a session bus and the accessibility
bus, each started here and stopped by its process id; and what the scripts that drive the
program in it share."""

import os
import signal
import subprocess
import tempfile
import time


def _read_line(fd, timeout):
    deadline = time.monotonic() + timeout
    data = b""
    while time.monotonic() < deadline:
        import select
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            chunk = os.read(fd, 256)
            if not chunk:
                break
            data += chunk
            if b"\n" in data:
                return data.split(b"\n", 1)[0].decode()
    raise RuntimeError("no line from the started process")


class Session:
    def __init__(self, root):
        self.root = root
        self.processes = []
        self.env = dict(os.environ)

    def _start(self, args, **kwargs):
        process = subprocess.Popen(args, env=self.env, **kwargs)
        self.processes.append(process)
        return process

    def start(self):
        for name in ("home", "config", "data", "cache", "runtime"):
            os.makedirs(os.path.join(self.root, name), mode=0o700, exist_ok=True)
        self.env.update({
            "HOME": os.path.join(self.root, "home"),
            "XDG_CONFIG_HOME": os.path.join(self.root, "config"),
            "XDG_DATA_HOME": os.path.join(self.root, "data"),
            "XDG_CACHE_HOME": os.path.join(self.root, "cache"),
            "XDG_RUNTIME_DIR": os.path.join(self.root, "runtime"),
        })
        for name in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                     "AT_SPI_BUS_ADDRESS", "SESSION_MANAGER"):
            self.env.pop(name, None)

        read_end, write_end = os.pipe()
        self._start(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                     "-screen", "0", "1280x1024x24"],
                    pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.env["DISPLAY"] = ":" + _read_line(read_end, 20).strip()
        os.close(read_end)

        bus = self._start(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = _read_line(bus.stdout.fileno(), 20).strip()

        # The accessibility bus, and the registry on it, started by the test rather than
        # activated, so that each one is stopped by its own id.
        self._start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        a11y_address = self._wait_a11y_address()
        self._start(["/usr/libexec/at-spi2-registryd"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # What a screen reader does on start: the toolkits then join the accessibility bus.
        self.run(["dbus-send", "--session", "--type=method_call", "--print-reply",
                  "--dest=org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                  "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true"],
                 stdout=subprocess.DEVNULL)
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        # pyatspi, in this process, reads the buses from the environment. The program asks
        # the session bus for the accessibility bus, as under a desktop.
        for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
            os.environ[key] = self.env[key]
        os.environ["AT_SPI_BUS_ADDRESS"] = a11y_address

    def _wait_a11y_address(self):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            out = subprocess.run(
                ["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                 "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                env=self.env, capture_output=True, text=True)
            if out.returncode == 0 and out.stdout.strip():
                return out.stdout.strip()
            time.sleep(0.1)
        raise RuntimeError("the accessibility bus did not start")

    def run(self, args, **kwargs):
        return subprocess.run(args, env=self.env, check=True, **kwargs)

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def set_up_sample(session, root, source_dir, sqlite_driver, dsn, program):
    """Gives the session's program one SQLite data source `dsn` over the sample database,
    and a profile that makes its first start reconnect to it and find the about box's logo
    beside the built `program`."""
    odbc = make_data_source(root, source_dir, sqlite_driver, dsn)
    session.env.update({"ODBCSYSINI": odbc, "ODBCINI": os.path.join(odbc, "odbc.ini")})
    profile = os.path.join(session.env["XDG_CONFIG_HOME"], "Varnholt Systems, Inc")
    os.makedirs(profile)
    with open(os.path.join(profile, "Orrelin.conf"), "w") as f:
        f.write(f"[Database]\nLastDatabase={dsn}\n\n[Install]\n"
                f"PathToExecutable={os.path.dirname(os.path.abspath(program))}/\n")


def make_data_source(root, source_dir, sqlite_driver, dsn):
    """An ODBC configuration in `root` with one SQLite data source `dsn` over the sample
    database; returns the folder to give as ODBCSYSINI."""
    db = os.path.join(root, "sample.db")
    folder = os.path.join(source_dir, "res/sample")
    sql = "".join(open(os.path.join(folder, name), encoding="utf-8").read()
                  for name in sorted(os.listdir(folder)) if name.endswith(".sql"))
    subprocess.run(["sqlite3", "-bail", db], input=sql, text=True, check=True, stdout=subprocess.DEVNULL)
    odbc = os.path.join(root, "odbc")
    os.makedirs(odbc)
    with open(os.path.join(odbc, "odbcinst.ini"), "w") as f:
        f.write(f"[SQLite3]\nDriver={sqlite_driver}\n")
    with open(os.path.join(odbc, "odbc.ini"), "w") as f:
        f.write(f"[{dsn}]\nDriver=SQLite3\nDatabase={db}\nNoCreat=1\nStepAPI=1\n")
    return odbc


def label_target(label, relation_label_for):
    """The control that `label` is the label for, or None."""
    if label is None:
        return None
    for relation in label.getRelationSet():
        if relation.getRelationType() == relation_label_for and relation.getNTargets():
            return relation.getTarget(0)
    return None


def wait_for(probe, timeout=15.0, interval=0.1):
    """What `probe` gives once it gives something, or its last answer at the timeout."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = probe()
        except Exception:  # the tree changes under us while the program works
            value = None
        if value or time.monotonic() > deadline:
            return value
        time.sleep(interval)


def find_accessible(node, role, name=None):
    """The first accessible below `node` (itself included) of that role and name, depth first."""
    stack = [node]
    while stack:
        current = stack.pop()
        if current is None:
            continue
        if current.getRoleName() == role and (name is None or current.name == name):
            return current
        stack.extend(reversed([child for child in current]))
    return None
