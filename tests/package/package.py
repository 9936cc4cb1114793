#!/usr/bin/python3
"""The Debian package: built from the tree (scripts/make-deb.sh), its files, control fields and
the lintian, desktop-entry and AppStream checks; then unpacked and started as an installation
runs, with a HOME of its own; then, where the machine allows it, installed and removed.

    package.py SOURCE_DIR DEB_BUILD_DIR SQLITE_DRIVER

The unpacked package runs in a mount namespace of its own in which its usr/ lies over /usr, so
that every file is where the package puts it (the activation file names /usr/bin/orrelin) while
the system's own /usr stays untouched. Installing (apt-get install of the file, then apt-get
remove) needs root and no package "orrelin" there already; the test otherwise says why it leaves
that part out."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from session import Session, find_accessible as find, make_data_source, wait_for  # noqa: E402

failures = []

# Every file the package installs, and nothing else.
FILES = {
    "usr/bin/orrelin",
    "usr/share/applications/orrelin.desktop",
    "usr/share/dbus-1/services/Orrelin.Document.service",
    "usr/share/doc/orrelin/changelog.gz",
    "usr/share/doc/orrelin/copyright",
    "usr/share/doc/orrelin/help/index.html",
    "usr/share/doc-base/orrelin.orrelin",
    "usr/share/icons/hicolor/48x48/apps/orrelin.png",
    "usr/share/icons/hicolor/scalable/apps/orrelin.svg",
    "usr/share/man/man1/orrelin.1.gz",
    "usr/share/metainfo/io.github.orrelin.Orrelin.metainfo.xml",
    "usr/share/mime/packages/orrelin.xml",
    "usr/share/orrelin/ZAF.bmp",
}
RECOMMENDS = {"libsqliteodbc", "odbc-postgresql", "odbc-mariadb", "xdg-utils"}
NO_BITMAP = "D3DXCreateTextureFromFile"


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def project_version(source_dir):
    text = open(os.path.join(source_dir, "CMakeLists.txt"), encoding="utf-8").read()
    return re.search(r"^project\(Orrelin VERSION ([0-9.]+)", text, re.M).group(1)


def package_files(deb):
    listing = run(["dpkg-deb", "-c", deb], check=True).stdout.splitlines()
    # Regular files only ("-rw-r--r-- root/root 123 date time ./usr/...").
    return {line.split(None, 5)[5][2:] for line in listing if line.startswith("-")}


def check_package(source_dir, deb):
    version = project_version(source_dir)
    arch = run(["dpkg", "--print-architecture"], check=True).stdout.strip()
    check(os.path.basename(deb) == f"orrelin_{version}_{arch}.deb", f"the package is named by the version: {deb}")
    fields = {name: run(["dpkg-deb", "-f", deb, name], check=True).stdout.strip()
              for name in ("Package", "Version", "Architecture", "Depends", "Recommends", "Section")}
    check(fields["Package"] == "orrelin" and fields["Version"] == version and fields["Architecture"] == arch,
          f"its name, version and architecture: {fields['Package']} {fields['Version']} {fields['Architecture']}")
    program = run(["sh", "-c", f"dpkg-deb --fsys-tarfile '{deb}' | tar -xO ./usr/bin/orrelin > /dev/null"])
    check(program.returncode == 0, "the package holds the program")
    depends = {d.strip().split()[0] for d in fields["Depends"].split(",")}
    check({"libqt6widgets6", "libqt6dbus6", "libodbc2", "libodbcinst2", "libc6", "qt6-qpa-plugins"} <= depends,
          f"its dependencies come from the linked libraries: {fields['Depends']}")
    recommends = {d.strip() for d in fields["Recommends"].split(",")}
    check(recommends == RECOMMENDS, f"it recommends the three databases' drivers and xdg-utils: {fields['Recommends']}")
    files = package_files(deb)
    check(files == FILES, "its files are the program's and no others"
          + ("" if files == FILES else "; differing: " + ", ".join(sorted(files ^ FILES))))

    lintian = run(["lintian", "--fail-on", "error,warning", "--display-level", ">=warning", deb])
    reported = [line for line in lintian.stdout.splitlines() if re.match(r"^[EW]: ", line)]
    check(lintian.returncode == 0 and not reported, "lintian reports no error and no warning"
          + "".join("\n     " + line for line in reported))


def check_unpacked_files(source_dir, root):
    share = os.path.join(root, "usr/share")
    valid = run(["desktop-file-validate", os.path.join(share, "applications/orrelin.desktop")])
    check(valid.returncode == 0 and not valid.stdout.strip(), "desktop-file-validate passes " + valid.stdout.strip())
    meta = run(["appstreamcli", "validate", "--no-net", os.path.join(share, "metainfo/io.github.orrelin.Orrelin.metainfo.xml")])
    check(meta.returncode == 0, "appstreamcli validate --no-net passes" + ("" if meta.returncode == 0 else "\n" + meta.stdout))
    text = open(os.path.join(share, "metainfo/io.github.orrelin.Orrelin.metainfo.xml"), encoding="utf-8").read()
    version = project_version(source_dir)
    check(f'<release version="{version}"' in text and "docs/main-window.png</image>" in text
          and "<content_rating" in text and "<launchable type=\"desktop-id\">orrelin.desktop</launchable>" in text,
          "the metainfo has the release, the screenshot, the content rating and the desktop entry")
    # The desktop entry and the MIME package are the ones the program writes for itself.
    for installed, own in (("applications/orrelin.desktop", "orrelin.desktop"), ("mime/packages/orrelin.xml", "orrelin.xml")):
        same = open(os.path.join(share, installed), "rb").read() == \
            open(os.path.join(source_dir, "res/desktop", own), "rb").read()
        check(same, f"{installed} is the program's own res/desktop/{own}")
    # The scalable icon is the 48x48 one's drawing: drawn at that size they differ only at the edges.
    drawn = os.path.join(root, "drawn.png")
    rsvg = run(["rsvg-convert", "-w", "48", "-h", "48", "-o", drawn,
                os.path.join(share, "icons/hicolor/scalable/apps/orrelin.svg")])
    compare = run(["compare", "-metric", "RMSE", drawn, os.path.join(share, "icons/hicolor/48x48/apps/orrelin.png"),
                   "null:"])
    difference = re.search(r"\(([0-9.e-]+)\)", compare.stderr)
    check(rsvg.returncode == 0 and difference is not None and float(difference.group(1)) < 0.03,
          "the scalable icon draws as the 48x48 one: " + rsvg.stderr + compare.stderr)
    # The one version: the program's own, the package's and the manual page's.
    shown = run([os.path.join(root, "usr/bin/orrelin"), "--version"],
                env=dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=root)).stdout
    manual = run(["sh", "-c", f"zcat '{share}/man/man1/orrelin.1.gz' | head -n 1"]).stdout
    check(version in shown.split() and f'"Orrelin {version}"' in manual,
          f"the program and its manual page say the version {version}: {shown.strip()}; {manual.strip()}")
    service = open(os.path.join(share, "dbus-1/services/Orrelin.Document.service"), encoding="utf-8").read()
    check('\nExec="/usr/bin/orrelin" /Automation\n' in service, "the activation file starts the installed program")


def files_under(folder):
    found = []
    for base, _, names in os.walk(folder):
        found += [os.path.relpath(os.path.join(base, name), folder) for name in names]
    return sorted(found)


def running(session, program_args, cwd):
    return subprocess.Popen(program_args, env=session.env, cwd=cwd)


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def about_box_finds_its_logo(session, app):
    """Opens the about box from the menu; a logo it cannot read shows a message box as it opens."""
    # With no window manager to do it, the test gives the main window the keyboard focus.
    windows = run(["xdotool", "search", "--onlyvisible", "--name", "Orrelin"], env=session.env).stdout.split()
    if not check(bool(windows), "the main window is on the display"):
        return
    session.run(["xdotool", "windowfocus", "--sync", windows[0]])
    session.run(["xdotool", "key", "--delay", "30", "alt+h", "a"])
    shown = wait_for(lambda: find(app, "dialog", "About Orrelin") or find(app, "alert", None))
    screenshot(session, "about.png")
    alert = find(app, "alert", None)
    texts = [c.name for c in alert] if alert is not None else []
    check(shown is not None and alert is None, "the about box opens and finds its logo" + " ".join(texts))
    about = find(app, "dialog", "About Orrelin")
    if about is not None and alert is None:
        session.run(["xdotool", "key", "Return"])
        check(wait_for(lambda: find(app, "dialog", "About Orrelin") is None), "Return closes it")


def screenshot(session, name):
    # ORRELIN_PACKAGE_SHOTS=FOLDER keeps pictures of the display for a person to look at.
    folder = os.environ.get("ORRELIN_PACKAGE_SHOTS")
    if folder:
        os.makedirs(folder, exist_ok=True)
        run(["import", "-window", "root", os.path.join(folder, name)], env=session.env)


def application(pyatspi, pid=None):
    desktop = pyatspi.Registry.getDesktop(0)
    return wait_for(lambda: next((a for a in desktop if a is not None and a.name == "orrelin"
                                  and find(a, "frame", None) is not None
                                  and (pid is None or a.get_process_id() == pid)), None), 30)


def inside(root, source_dir, sqlite_driver):
    """In the namespace: the unpacked usr/ over /usr, a session of the test's own."""
    mount = run(["mount", "-t", "overlay", "overlay", "-o", f"lowerdir={root}/usr:/usr", "/usr"])
    if not check(mount.returncode == 0, "the unpacked files lie over /usr " + mount.stderr):
        return
    home = tempfile.mkdtemp(prefix="orrelin-package-")
    session = Session(home)
    started = []
    try:
        session.start()
        data = session.env["XDG_DATA_HOME"]
        # A data source the program reconnects to, so that no chooser waits for an answer; the
        # profile names no folder for the logo.
        odbc = make_data_source(home, source_dir, sqlite_driver, "Package Sample")
        session.env.update({"ODBCSYSINI": odbc, "ODBCINI": os.path.join(odbc, "odbc.ini")})
        profile = os.path.join(session.env["XDG_CONFIG_HOME"], "Varnholt Systems, Inc")
        os.makedirs(profile)
        with open(os.path.join(profile, "Orrelin.conf"), "w") as f:
            f.write("[Database]\nLastDatabase=Package Sample\n")
        # What the bus gives the programs it starts, as a desktop session tells it.
        session.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                     "org.freedesktop.DBus.UpdateActivationEnvironment",
                     f"dict:string:string:ODBCSYSINI,{odbc},ODBCINI,{odbc}/odbc.ini"], stdout=subprocess.DEVNULL)
        import pyatspi  # after the session: it reads the buses from the environment

        # The automation service, started by the bus through the unpacked activation file.
        reply = run(["dbus-send", "--session", "--print-reply", "--dest=Orrelin.Document", "/Orrelin/Document",
                     "org.freedesktop.DBus.Properties.Get", "string:Orrelin.IOrrelin", "string:ClassId"],
                    env=session.env, timeout=60)
        check(reply.returncode == 0 and "variant" in reply.stdout,
              "/Automation answers through the activation file " + reply.stderr.strip())

        # An ordinary start from a folder without a logo and without a profile entry.
        cwd = tempfile.mkdtemp(prefix="cwd-", dir=home)
        program = running(session, ["/usr/bin/orrelin"], cwd)
        started.append(program)
        app = application(pyatspi, program.pid)
        if check(app is not None, "the unpacked program starts and shows its window"):
            about_box_finds_its_logo(session, app)
        stop(program)
        written = files_under(data) if os.path.isdir(data) else []
        check(not written, "nothing is written into the data folder: " + ", ".join(written))
    finally:
        for process in started:
            stop(process)
        session.stop()
        shutil.rmtree(home, ignore_errors=True)


def check_unpacked_run(root, source_dir, sqlite_driver):
    # Root makes the namespace directly; anyone else in a user namespace of their own.
    unshare = ["unshare", "--mount"] if os.geteuid() == 0 else ["unshare", "--mount", "--map-root-user"]
    if run(unshare + ["true"]).returncode != 0:
        print("skip the unpacked program's start: this machine makes no mount namespace", flush=True)
        return
    child = subprocess.run(unshare + ["/usr/bin/python3", os.path.abspath(__file__), "--inside", root,
                                          source_dir, sqlite_driver])
    check(child.returncode == 0, "the unpacked program's checks")


def installable():
    if os.geteuid() != 0:
        return "not root"
    status = run(["dpkg-query", "-W", "-f=${db:Status-Status}", "orrelin"]).stdout
    if status not in ("", "not-installed", "config-files"):
        return f"a package orrelin is already here ({status})"
    return None


def check_install(deb):
    why = installable()
    if why:
        print(f"skip installing and removing it: {why}", flush=True)
        return
    files = package_files(deb)
    # apt waits for the package database while another installation holds it; every dependency
    # is here already, so it fetches nothing.
    apt = ["apt-get", "-y", "-q", "--no-install-recommends", "-o", "DPkg::Lock::Timeout=300"]
    installed = run(apt + ["install", os.path.abspath(deb)], env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    home = tempfile.mkdtemp(prefix="orrelin-package-")
    session = Session(home)
    # The driver manager finds the user's file through the password database, not HOME.
    session.env["ODBCINI"] = os.path.join(home, "odbc.ini")
    try:
        if not check(installed.returncode == 0,
                     "it installs" + ("" if installed.returncode == 0 else "\n" + installed.stdout + installed.stderr)):
            return
        session.start()
        import pyatspi
        # The menu's entry, as the desktop starts it.
        launch = subprocess.run(["gio", "launch", "/usr/share/applications/orrelin.desktop"], env=session.env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, timeout=30)
        check(launch.returncode == 0, "gio launch starts the menu's entry")
        app = application(pyatspi)
        pid = app.get_process_id() if app is not None else None
        exe = os.readlink(f"/proc/{pid}/exe") if pid else ""
        check(exe == "/usr/bin/orrelin", f"the installed program runs from the menu: {exe}")
        if pid:
            os.kill(pid, signal.SIGTERM)
    finally:
        session.stop()
        shutil.rmtree(home, ignore_errors=True)
        if installed.returncode == 0 or "orrelin" in run(["dpkg-query", "-W", "orrelin"]).stdout:
            removed = run(apt + ["remove", "orrelin"], env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
            check(removed.returncode == 0, "it is removed " + removed.stderr)
            left = sorted(f for f in files if os.path.lexists("/" + f))
            left += [d for d in ("/usr/share/orrelin", "/usr/share/doc/orrelin") if os.path.lexists(d)]
            check(not left, "no file of the package is left: " + ", ".join(left))


def main():
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    if sys.argv[1] == "--inside":
        inside(*sys.argv[2:5])
        return 1 if failures else 0
    source_dir, build_dir, sqlite_driver = sys.argv[1:4]
    built = run([os.path.join(source_dir, "scripts/make-deb.sh"), build_dir])
    if not check(built.returncode == 0, "make-deb.sh builds the package " + built.stderr):
        return 1
    deb = built.stdout.strip().splitlines()[-1]
    check_package(source_dir, deb)
    root = tempfile.mkdtemp(prefix="orrelin-unpacked-")
    try:
        run(["dpkg-deb", "-x", deb, root], check=True)
        check_unpacked_files(source_dir, root)
        check_unpacked_run(root, source_dir, sqlite_driver)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    check_install(deb)
    print(f"{len(failures)} of the checks failed" if failures else "every check passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
