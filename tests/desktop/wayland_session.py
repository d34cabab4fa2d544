"""A private Wayland desktop, for the real program.

WaylandDesktop is GNOME's compositor: mutter (Debian 12's, 43) headless, as
a Wayland compositor only (no X11 at all), on a virtual monitor, with a
session bus of its own, in a runtime directory of the test's own; mutter
logs its window operations and focus changes. WestonDesktop is weston
(10) headless, drawing in memory, with its Xwayland beside it and its
screenshots. Their clients are started with Qt's Wayland platform and the
protocol log (WAYLAND_DEBUG) on. Every process dies with the Python
process that started it, and close() stops each by its PID, newest first.
"""

import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import zlib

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
        self._private(workdir)
        bus = os.path.join(self.runtime, "bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={bus}"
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

    def _private(self, workdir):
        """A runtime directory and an environment of the desktop's own,
        with nothing of the desktop the tests run on."""
        self.workdir = workdir
        self.procs = []
        self.runtime = os.path.join(workdir, "runtime")
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, HOME=workdir,
                        XDG_CONFIG_HOME=os.path.join(workdir, "settings"), LANG="C.UTF-8")
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE", "XDG_CURRENT_DESKTOP",
                     "DBUS_SESSION_BUS_ADDRESS"):
            self.env.pop(name, None)
        for name in [name for name in self.env if name.startswith("LC_")]:
            del self.env[name]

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


class WestonDesktop(WaylandDesktop):
    """weston's desktop shell, headless, at a scale of 1, its background one
    flat colour and no panel, with Xwayland; screenshot() is what it shows."""

    BACKGROUND = (0x20, 0x40, 0x60)
    TOOLS = ["weston", "weston-screenshooter", "Xwayland"]

    def __init__(self, workdir, size=(800, 600)):
        self._private(workdir)
        config = os.path.join(workdir, "weston.ini")
        with open(config, "w") as f:
            f.write("[core]\nidle-time=0\n[shell]\npanel-position=none\n"
                    "background-color=0xff%02x%02x%02x\n" % self.BACKGROUND)
        # --debug offers the screenshot protocol to the screenshot tool.
        self.weston = self._spawn(["weston", "--backend=headless-backend.so", "--use-pixman",
                                   f"--width={size[0]}", f"--height={size[1]}", f"--socket={DISPLAY_NAME}",
                                   "--xwayland", "--debug", f"--config={config}"], log="weston.log")
        socket = os.path.join(self.runtime, DISPLAY_NAME)
        wait_for("weston's Wayland socket", lambda: self._alive(self.weston, "weston")
                 and os.path.exists(socket), timeout=30)
        self.env.update(WAYLAND_DISPLAY=DISPLAY_NAME, QT_QPA_PLATFORM="wayland")

    def x_display(self):
        """Xwayland's display, as weston names it in its log (it listens
        from the start and starts Xwayland when the first X client comes)."""
        found = re.findall(r"xserver listening on display (:\d+)", self.log("weston.log"))
        return found[-1] if found else None

    def screenshot(self):
        folder = os.path.join(self.workdir, "screenshots")
        os.makedirs(folder, exist_ok=True)
        before = set(os.listdir(folder))
        subprocess.run(["weston-screenshooter"], cwd=folder, env=self.env, timeout=TIMEOUT,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        made = sorted(set(os.listdir(folder)) - before)
        if not made:
            raise Failure("weston made no screenshot")
        with open(os.path.join(folder, made[-1]), "rb") as f:
            return Picture(f.read())


class Picture:
    """An 8-bit RGB or RGBA PNG, as weston writes its screenshots."""

    def __init__(self, data):
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            raise Failure("the screenshot is no PNG")
        chunks, at = {}, 8
        while at < len(data):
            length, kind = struct.unpack(">I4s", data[at:at + 8])
            chunks.setdefault(kind, []).append(data[at + 8:at + 8 + length])
            at += 12 + length
        self.width, self.height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"][0])
        if depth != 8 or colour not in (2, 6) or interlace:
            raise Failure(f"a PNG of depth {depth}, colour type {colour}, interlace {interlace}")
        self._step = 3 if colour == 2 else 4
        raw = zlib.decompress(b"".join(chunks[b"IDAT"]))
        stride = self.width * self._step
        rows, previous = [], bytearray(stride)
        for y in range(self.height):
            start = y * (stride + 1)
            kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
            self._unfilter(kind, row, previous)
            rows.append(row)
            previous = row
        self._rows = rows

    def _unfilter(self, kind, row, up):
        step = self._step
        for i in range(len(row)):
            left = row[i - step] if i >= step else 0
            corner = up[i - step] if i >= step else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up[i]) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up[i]) // 2) & 0xFF
            elif kind == 4:
                p = left + up[i] - corner
                pa, pb, pc = abs(p - left), abs(p - up[i]), abs(p - corner)
                row[i] = (row[i] + (left if pa <= pb and pa <= pc else up[i] if pb <= pc else corner)) & 0xFF

    def pixel(self, x, y):
        i = x * self._step
        return tuple(self._rows[y][i:i + 3])


def main(doc, scenario, tools=(), desktop_type=WaylandDesktop):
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
        desktop = desktop_type(workdir)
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
