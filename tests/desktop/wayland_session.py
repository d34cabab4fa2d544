"""A private GNOME desktop on native Wayland, for the real program.

mutter (Debian 12's, 43) headless, as a Wayland compositor only (no X11 at
all), on a virtual monitor, with a session bus of its own, in a runtime
directory of the test's own. Its clients are started with Qt's Wayland
platform and the protocol log (WAYLAND_DEBUG) on; mutter logs its window
operations and focus changes. Every process dies with the Python process
that started it, and close() stops each by its PID, newest first.
"""

import os
import re
import shutil
import signal
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))  # xsession, netns
from netns import enter_private  # noqa: E402
from xsession import Failure, Session, die_with_parent, wait_for  # noqa: E402

DISPLAY_NAME = "vexmoor-wayland"
SKIPPED = 77
# Generous: the copies may be sanitizer builds on a busy machine.
TIMEOUT = 60.0
# What a test needs installed; scripts/install-deps.sh installs them.
TOOLS = ["mutter", "dbus-daemon"]
QT_WAYLAND_PLUGIN = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so"


def missing_tools():
    missing = [tool for tool in TOOLS if not shutil.which(tool)]
    if not os.path.exists(QT_WAYLAND_PLUGIN):
        missing.append("qt6-wayland")
    return missing


class WaylandDesktop:
    def __init__(self, workdir, size="1024x768"):
        self.workdir = workdir
        self.procs = []
        self.runtime = os.path.join(workdir, "runtime")
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        bus = os.path.join(self.runtime, "bus")
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, HOME=workdir,
                        XDG_CONFIG_HOME=os.path.join(workdir, "settings"),
                        DBUS_SESSION_BUS_ADDRESS=f"unix:path={bus}", LANG="C.UTF-8")
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE"):
            self.env.pop(name, None)
        for name in [name for name in self.env if name.startswith("LC_")]:
            del self.env[name]
        self.bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                f"--address=unix:path={bus}"], log="bus.log")
        wait_for("the session bus", lambda: os.path.exists(bus))
        self.mutter = self._spawn(["mutter", "--headless", "--wayland", "--no-x11",
                                   "--virtual-monitor", size, "--wayland-display", DISPLAY_NAME],
                                  log="mutter.log", env={"MUTTER_DEBUG": "window-ops,focus"})
        socket = os.path.join(self.runtime, DISPLAY_NAME)
        wait_for("mutter's Wayland socket", lambda: self._alive(self.mutter, "mutter")
                 and os.path.exists(socket), timeout=30)
        self.env.update(WAYLAND_DISPLAY=DISPLAY_NAME, QT_QPA_PLATFORM="wayland")

    def _alive(self, proc, name):
        if proc.poll() is not None:
            raise Failure(f"{name} ended at start (see its log in the work folder)")
        return True

    def _spawn(self, argv, cwd=None, log=None, env=None):
        out = open(os.path.join(self.workdir, log), "ab") if log else subprocess.DEVNULL
        proc = subprocess.Popen(argv, cwd=cwd or self.workdir, env=dict(self.env, **(env or {})),
                                stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                preexec_fn=die_with_parent)
        self.procs.append(proc)
        return proc

    def start(self, argv, cwd, log, env=None, protocol=False):
        """Starts a Wayland client of this desktop; with protocol, its log
        holds every request and event (WAYLAND_DEBUG)."""
        extra = dict(env or {})
        if protocol:
            extra["WAYLAND_DEBUG"] = "1"
        return self._spawn(argv, cwd=cwd, log=log, env=extra)

    def log(self, name):
        try:
            with open(os.path.join(self.workdir, name), "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    def focused(self):
        """The window mutter gave the focus last (W0, W1, ...), or None."""
        found = re.findall(r"FOCUS: \* Focus --> (W\d+)", self.log("mutter.log"))
        return found[-1] if found else None

    # Terminated by its PID, killed when it does not end in time.
    stop = Session.stop

    def close(self):
        for proc in reversed(self.procs):
            self.stop(proc)


def main(doc, scenario, tools=()):
    """Runs a driver: `doc` is its usage, `scenario(desktop, *arguments)`
    its test, its last argument the work folder (emptied first; the logs of
    the run stay in it). Skipped when something it needs is not installed,
    or when no network namespace of its own can be made (it needs root):
    then the program's port 1200 is the test's alone."""
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    if len(sys.argv) < 2:
        sys.exit(doc)
    *arguments, workdir = (os.path.abspath(a) for a in sys.argv[1:])
    missing = missing_tools() + [tool for tool in tools if not shutil.which(tool)]
    if missing:
        print(f"SKIPPED: {' '.join(missing)} not installed (scripts/install-deps.sh installs them)")
        sys.exit(SKIPPED)
    if not enter_private():
        print("SKIPPED: no network namespace of the test's own (needs root)")
        sys.exit(SKIPPED)
    shutil.rmtree(workdir, ignore_errors=True)
    os.makedirs(workdir)
    desktop = None
    try:
        desktop = WaylandDesktop(workdir)
        scenario(desktop, *arguments)
        print("PASS")
        status = 0
    except Failure as failure:
        print(f"FAIL: {failure}")
        status = 1
    finally:
        if desktop:
            desktop.close()
    sys.exit(status)
