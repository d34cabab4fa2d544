"""Driving real copies of the program on a private X server.

An Xvfb display, the copies started on it, xdotool for keys and clicks
(XTEST clicks of its own and the bells the copies ring: XHand),
and xwd screenshots read into memory for pixel checks. Every child process
dies with the Python process that started it (also when that one is killed
outright), and Session.close() ends them in order on every normal way out.
Used by the end-to-end tests (with copies.py for a copy's game, netns.py
for network namespaces and atspi.py for a screen reader's view) and by the
whole-program benchmarks.
"""

import ctypes
import fcntl
import os
import select
import signal
import struct
import subprocess
import time
import zlib

# Client area of the main window, under the menu bar; the status bar takes
# its bottom 21 pixels. Cells are 121 x 118.
CLIENT_H = 434
CELL_W, CELL_H = 121, 118
CELL_POS = [(8, 40), (135, 40), (262, 39),
            (8, 164), (135, 164), (262, 164),
            (8, 288), (135, 288), (262, 288)]

GREEN = (0, 128, 0)
RED = (255, 0, 0)
WHITE = (255, 255, 255)   # the base colour of the default palette

_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def die_with_parent():
    """For preexec_fn: the child is killed when the process that started it dies."""
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


class Failure(Exception):
    """A check or a wait failed; the message says what a person would see."""


def wait_for(what, condition, timeout=10.0, interval=0.02):
    """Polls condition() until it returns something true; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


# ---- screenshots

class Image:
    """A screenshot: width, height and 32-bit pixels read from xwd output."""

    def __init__(self, data):
        fields = struct.unpack(">25I", data[:100])
        header_size, bytes_per_line = fields[0], fields[12]
        self.width, self.height = fields[4], fields[5]
        byte_order, ncolors = fields[7], fields[19]
        # Xvfb at depth 24 hands out 32-bit pixels, or packed 24-bit ones
        # (with long lines) once a client has set up its own visual.
        self._step = fields[11] // 8
        if fields[3] != 24 or self._step not in (3, 4):
            raise Failure(f"xwd gave depth {fields[3]}, {self._step} bytes per pixel; "
                          "the X server must run at depth 24")
        self._lsb = byte_order == 0
        self._stride = bytes_per_line
        self._pixels = memoryview(data)[header_size + 12 * ncolors:]

    def pixel(self, x, y):
        i = y * self._stride + self._step * x
        b0, b1, b2 = self._pixels[i:i + 3]
        if self._lsb:
            return (b2, b1, b0)
        return tuple(self._pixels[i + self._step - 3:i + self._step])

    def save_png(self, path, box=None):
        """Writes the image, or the part box = (x, y, w, h) of it, as a PNG."""
        x0, y0, w, h = box or (0, 0, self.width, self.height)
        w, h = min(w, self.width - x0), min(h, self.height - y0)
        raw = bytearray()
        for y in range(y0, y0 + h):
            raw.append(0)
            for x in range(x0, x0 + w):
                raw.extend(self.pixel(x, y))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body
                    + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 6)))
            f.write(chunk(b"IEND", b""))


def near(colour, wanted, tolerance=8):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, wanted))


def is_ink(colour):
    return max(colour) < 90


# ---- the X session and the programs on it

def _reserve_display():
    """A display number that no other X server of this machine holds, and the
    open lock file that keeps it this session's until closed.

    Xvfb's own choice (-displayfd) only finds the numbers taken in its own
    network namespace: one started in a namespace of its own takes a number
    that a server outside already has and replaces that one's socket file,
    so that copies of a test running beside it reach the wrong server, or
    none. The lock is the tests' own, under /tmp as the socket files are.
    """
    start = os.getpid() % 400
    for i in range(400):
        number = 100 + (start + i) % 400
        lock = open(f"/tmp/.vexmoor-display-{number}.lock", "w")
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            lock.close()
            continue
        if os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
            lock.close()
            continue
        return number, lock
    raise Failure("no free X display number between 100 and 499")


class Session:
    def __init__(self, workdir, width=1024, height=600):
        self.workdir = workdir
        self.procs = []
        number, self._display_lock = _reserve_display()
        read_fd, write_fd = os.pipe()
        self.xvfb = self.spawn(["Xvfb", f":{number}", "-displayfd", str(write_fd), "-screen", "0",
                                 f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"],
                                pass_fds=(write_fd,), log="xvfb.log")
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            number = pipe.readline().strip()
        if not number:
            raise Failure("Xvfb did not start (see xvfb.log)")
        self.display = ":" + number.decode()
        self.env = dict(os.environ, DISPLAY=self.display)
        # The real X platform, whatever the suite sets for its other tests;
        # and no relay but the one a test names.
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("VEXMOOR_RELAY", None)
        runtime = os.path.join(workdir, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self.env.setdefault("XDG_RUNTIME_DIR", runtime)
        # The copies' remembered choices go to the run's own folder, never
        # into the settings of whoever runs the tests; every run starts
        # from none.
        self.env["XDG_CONFIG_HOME"] = os.path.join(workdir, "settings")
        # The copies speak the language of the locale they are given, so
        # the locale is the test's, not that of whoever runs the suite: C
        # (Dutch, as every test here expects) unless a test asks for
        # another through start(). LANG alone names it.
        for name in [name for name in self.env if name == "LANGUAGE" or name.startswith("LC_")]:
            del self.env[name]
        self.env["LANG"] = "C.UTF-8"

    def spawn(self, argv, cwd=None, log=None, env=None, **kwargs):
        """Starts a helper process (not on the display unless env says so),
        ended by close(); its output goes to log in the work folder."""
        out = open(os.path.join(self.workdir, log), "ab") if log else subprocess.DEVNULL
        proc = subprocess.Popen(argv, cwd=cwd or self.workdir, env=env, stdin=subprocess.DEVNULL,
                                stdout=out, stderr=subprocess.STDOUT,
                                preexec_fn=die_with_parent, **kwargs)
        self.procs.append(proc)
        return proc

    def start(self, argv, cwd, log, env=None):
        """Starts argv on the display with the session's environment and
        the variables of env besides."""
        return self.spawn(argv, cwd=cwd, log=log, env=dict(self.env, **(env or {})))

    def stop(self, proc, grace=3.0):
        if proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(grace)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()

    def close(self):
        for proc in reversed(self.procs):
            self.stop(proc)
        self._display_lock.close()

    # ---- xdotool and xwd

    def xdo(self, *args):
        result = subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True,
                                text=True, timeout=15)
        return result.stdout.strip() if result.returncode == 0 else None

    def windows(self, pid, name):
        """Visible windows of process pid whose title is exactly name."""
        found = self.xdo("search", "--all", "--onlyvisible", "--pid", pid, "--name", f"^{name}$")
        return found.split() if found else []

    def wait_window(self, pid, name, timeout=20.0):
        return wait_for(f'window "{name}" of process {pid}',
                        lambda: (self.windows(pid, name) or [None])[0], timeout)

    def wait_window_gone(self, pid, name, timeout=10.0):
        wait_for(f'window "{name}" of process {pid} to close',
                 lambda: not self.windows(pid, name), timeout)

    def geometry(self, wid):
        out = self.xdo("getwindowgeometry", "--shell", wid) or ""
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def focus(self, wid):
        self.xdo("windowfocus", "--sync", wid)

    def keys(self, wid, *keys):
        self.focus(wid)
        self.xdo("key", "--clearmodifiers", "--delay", 40, *keys)

    def type_text(self, wid, text):
        self.focus(wid)
        self.xdo("type", "--delay", 20, text)

    def click(self, x, y):
        self.xdo("mousemove", x, y, "click", 1)

    def screenshot(self):
        data = subprocess.run(["xwd", "-root", "-silent"], env=self.env, capture_output=True,
                              timeout=15, check=True).stdout
        return Image(data)


class Board:
    """The main window of one copy: where its cells are on the screen."""

    def __init__(self, session, pid, wid, label):
        self.session, self.pid, self.wid, self.label = session, pid, wid, label
        self.locate()

    def locate(self):
        x, y, w, h = self.session.geometry(self.wid)
        self.box = (x, y, w, h)
        self.client_top = y + h - CLIENT_H

    def cell_origin(self, n):
        cx, cy = CELL_POS[n - 1]
        return self.box[0] + cx, self.client_top + cy

    def cell_centre(self, n):
        x, y = self.cell_origin(n)
        return x + CELL_W // 2, y + CELL_H // 2

    def cell(self, image, n):
        """(background, mark) of cell n as shown: background an RGB triple
        taken beside the mark, mark None, "X" or "O"."""
        x0, y0 = self.cell_origin(n)
        samples = [image.pixel(x0 + dx, y0 + dy) for dx, dy in ((6, 8), (6, 59), (6, 108))]
        background = max(set(samples), key=samples.count)
        ink = [(x, y) for y in range(y0 + 4, y0 + CELL_H - 4, 2)
               for x in range(x0 + 4, x0 + CELL_W - 4, 2) if is_ink(image.pixel(x, y))]
        if len(ink) < 40:
            return background, None
        xs, ys = [p[0] for p in ink], [p[1] for p in ink]
        mx, my = (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2
        # An X crosses in the middle of its strokes; an O is hollow there.
        crossed = any(is_ink(image.pixel(mx + dx, my + dy))
                      for dx in range(-3, 4) for dy in range(-3, 4))
        return background, "X" if crossed else "O"


# ---- what the X server maps, as it happens

class MapWatch:
    """A connection of its own to the X server that presses keys through
    XTEST and sees the windows that get mapped and unmapped on the screen
    (SubstructureNotify on the root), so that the time from a key press to
    a popup being mapped is measured on one clock, without the start-up of
    a helper process in it."""

    _MAP_NOTIFY, _UNMAP_NOTIFY = 19, 18
    _SUBSTRUCTURE_NOTIFY = 1 << 19

    def __init__(self, display):
        self._x = ctypes.CDLL("libX11.so.6")
        self._xtest = ctypes.CDLL("libXtst.so.6")
        x = self._x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        for name in ("XFlush", "XPending", "XConnectionNumber", "XCloseDisplay"):
            getattr(x, name).argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self._xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                  ctypes.c_ulong]
        self._dpy = x.XOpenDisplay(display.encode())
        if not self._dpy:
            raise Failure(f"cannot open display {display}")
        x.XSelectInput(self._dpy, x.XDefaultRootWindow(self._dpy), self._SUBSTRUCTURE_NOTIFY)
        x.XFlush(self._dpy)

    def close(self):
        if self._dpy:
            self._x.XCloseDisplay(self._dpy)
            self._dpy = None

    def press(self, *keys):
        """Presses keys together (e.g. "Alt_L", "b") and lets them go; returns
        the monotonic time at which the presses left for the server."""
        codes = [self._x.XKeysymToKeycode(self._dpy, self._x.XStringToKeysym(k.encode()))
                 for k in keys]
        if not all(codes):
            raise Failure(f"no key code for one of {keys}")
        for code in codes:
            self._xtest.XTestFakeKeyEvent(self._dpy, code, 1, 0)
        pressed = time.monotonic()
        self._x.XFlush(self._dpy)
        for code in reversed(codes):
            self._xtest.XTestFakeKeyEvent(self._dpy, code, 0, 0)
        self._x.XFlush(self._dpy)
        return pressed

    def drain(self):
        """Forgets the events seen so far."""
        while self.next_event(0) is not None:
            pass

    def next_event(self, timeout):
        """(kind, window, override_redirect, time seen) of the next map or
        unmap of a top-level window; None when none comes within timeout."""
        deadline = time.monotonic() + timeout
        event = (ctypes.c_long * 24)()
        while True:
            while self._x.XPending(self._dpy):
                self._x.XNextEvent(self._dpy, event)
                seen = time.monotonic()
                kind = event[0] & 0xFFFFFFFF
                if kind == self._MAP_NOTIFY:
                    return "map", event[5], bool(event[6] & 0xFFFFFFFF), seen
                if kind == self._UNMAP_NOTIFY:
                    return "unmap", event[5], False, seen
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            select.select([self._x.XConnectionNumber(self._dpy)], [], [], left)

    def wait_popup(self, timeout):
        """Waits for a popup (an override-redirect window, as a menu is) to be
        mapped; returns (window, time seen) or None."""
        deadline = time.monotonic() + timeout
        while (left := deadline - time.monotonic()) > 0:
            event = self.next_event(left)
            if event is None:
                return None
            kind, window, override, seen = event
            if kind == "map" and override:
                return window, seen
        return None

    def wait_unmapped(self, window, timeout):
        deadline = time.monotonic() + timeout
        while (left := deadline - time.monotonic()) > 0:
            event = self.next_event(left)
            if event is None:
                return False
            if event[0] == "unmap" and event[1] == window:
                return True
        return False


# ---- a connection of the test's own to the X server

class XHand:
    """Clicks through XTEST, so that a click's time is when it left for the
    server (not an xdotool's start-up), and counts the bells rung on the
    server (XKB BellNotify): QApplication::beep() rings the server's bell."""

    _USE_CORE_KBD, _BELL_NOTIFY_MASK, _BELL_NOTIFY = 0x100, 1 << 8, 8

    def __init__(self, display):
        x = self._x = ctypes.CDLL("libX11.so.6")
        xtest = self._xtest = ctypes.CDLL("libXtst.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        pointer = ctypes.POINTER(ctypes.c_int)
        x.XkbQueryExtension.argtypes = [ctypes.c_void_p] + [pointer] * 5
        x.XkbSelectEvents.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_ulong,
                                      ctypes.c_ulong]
        for name in ("XPending", "XFlush", "XCloseDisplay"):
            getattr(x, name).argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        xtest.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                               ctypes.c_int, ctypes.c_ulong]
        xtest.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                               ctypes.c_ulong]
        self._dpy = x.XOpenDisplay(display.encode())
        if not self._dpy:
            raise Failure(f"cannot open display {display}")
        opcode, event, error, major, minor = (ctypes.c_int(v) for v in (0, 0, 0, 1, 0))
        if not x.XkbQueryExtension(self._dpy, *(ctypes.byref(v) for v in
                                                (opcode, event, error, major, minor))):
            raise Failure("the X server has no XKB")
        self._event = event.value
        x.XkbSelectEvents(self._dpy, self._USE_CORE_KBD, self._BELL_NOTIFY_MASK,
                          self._BELL_NOTIFY_MASK)
        self.rung = 0
        self.rings()

    def click(self, x, y):
        """Clicks button 1 at (x, y); returns the monotonic time of the press."""
        self._xtest.XTestFakeMotionEvent(self._dpy, -1, x, y, 0)
        self._xtest.XTestFakeButtonEvent(self._dpy, 1, 1, 0)
        pressed = time.monotonic()
        self._x.XFlush(self._dpy)
        self._xtest.XTestFakeButtonEvent(self._dpy, 1, 0, 0)
        self._x.XFlush(self._dpy)
        return pressed

    def rings(self):
        """How many bells have rung since this connection was made."""
        event = (ctypes.c_long * 24)()
        while self._x.XPending(self._dpy):
            self._x.XNextEvent(self._dpy, event)
            # XkbAnyEvent: type, serial, send_event, display, time, xkb_type.
            kind, xkb_kind = event[0] & 0xFFFFFFFF, event[5] & 0xFFFFFFFF
            if kind == self._event and xkb_kind == self._BELL_NOTIFY:
                self.rung += 1
        return self.rung

    def close(self):
        if self._dpy:
            self._x.XCloseDisplay(self._dpy)
            self._dpy = None
