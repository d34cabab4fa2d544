"""Figures of the whole program, on a private Xvfb display.

  start-up  time from exec to the first frame on the screen, and peak memory
            (VmHWM), beside a bare Qt window of the same size in the same run
  idle      CPU time and wakeups of one copy over 10 s: no link, hosting a
            scripted partner, joined to a scripted partner
  latency   from a click on a cell (injected into the X server) to the
            move's bytes at the scripted partner's socket
  partner   two copies linked on one display: from a click on a cell of
            one copy to the mark's first pixel on the partner's screen,
            beside the same click to the mark on the clicked copy's own
            screen

It ends with the goals, each as one figure: start-up time and peak memory
as ratios to the bare window, idle wakeups per second with and without a
link, and the partner's screen as a ratio to the own screen. With
--repeat N it measures everything N times and gives each goal's min,
median and max over the rounds.

With --desktop every round runs beside a private sound server (a null sink)
and a system bus, as a desktop session has; without, the program finds
neither and looks for them now and then. The bare window is also measured
with one line of text in it, to show what any window with words pays.

usage: measure.py PROGRAM BARE_WINDOW [--runs N] [--clicks N] [--idle S]
                  [--partner-clicks N] [--repeat N] [--desktop]
Uses port 1200 on 127.0.0.1; run it by hand, on an otherwise quiet machine.
"""

import argparse
import contextlib
import ctypes
import os
import platform
import socket
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "e2e"))
from xsession import CELL_H, CELL_W, Board, Session, wait_for  # noqa: E402

PORT = 1200
# A point inside the main window (and the bare one) at its place 209,110.
PROBE = (209 + 196, 110 + 225)


class _XImageHead(ctypes.Structure):
    """The leading fields of Xlib's XImage."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class XProbe:
    """The test's own X connection: reads single pixels and clicks through
    the XTest extension, without starting a process per action."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.c_void_p
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XGetPixel.restype = ctypes.c_ulong
        self.x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        self.x11.XDestroyImage.argtypes = [ctypes.c_void_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {display}")
        self.root = self.x11.XDefaultRootWindow(self.dpy)

    def pixel(self, x, y):
        image = self.x11.XGetImage(self.dpy, self.root, x, y, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
        value = self.x11.XGetPixel(image, 0, 0) & 0xFFFFFF
        self.x11.XDestroyImage(image)
        return value

    def ink(self, x, y, width):
        """How many pixels of the row width wide from x, y are dark enough to
        be a mark's strokes (what the end-to-end test calls ink)."""
        image = self.x11.XGetImage(self.dpy, self.root, x, y, width, 1, 0xFFFFFFFF, 2)
        fields = ctypes.cast(image, ctypes.POINTER(_XImageHead)).contents
        step = fields.bits_per_pixel // 8
        row = ctypes.string_at(fields.data, width * step)
        self.x11.XDestroyImage(image)
        # Blue, green and red in the low three bytes (the server's order is
        # the client's on one machine).
        return sum(1 for i in range(0, len(row), step)
                   if row[i] < 90 and row[i + 1] < 90 and row[i + 2] < 90)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self.x11.XFlush(self.dpy)

    def click(self):
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 0, 0)
        self.x11.XFlush(self.dpy)


def status(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise KeyError(field)


# ---- start-up and memory

def shared_libraries(pid):
    """The shared objects mapped into pid (each file once)."""
    with open(f"/proc/{pid}/maps") as f:
        return {line.split()[5] for line in f
                if len(line.split()) > 5 and ".so" in os.path.basename(line.split()[5])}


def first_frame(session, probe, argv, cwd):
    """Seconds from exec to the first non-black pixel at PROBE, the
    process's VmHWM in KiB once it has settled, and its mapped libraries."""
    wait_for("an empty screen", lambda: probe.pixel(*PROBE) == 0, timeout=10, interval=0.005)
    start = time.perf_counter()
    proc = session.start(argv, cwd, "startup.log")
    while probe.pixel(*PROBE) == 0:
        if time.perf_counter() - start > 20:
            raise RuntimeError(f"{argv[0]} showed nothing in 20 s")
    shown = time.perf_counter() - start
    time.sleep(1.5)
    peak = status(proc.pid, "VmHWM")
    libraries = shared_libraries(proc.pid)
    session.stop(proc)
    return shown, peak, libraries


def measure_startup(session, probe, program, bare, runs, cwd):
    starts = (("program", [program]), ("bare Qt window", [bare]), ("with a line of text", [bare, "--text"]))
    results = {name: [] for name, _ in starts}
    libraries = {}
    for i in range(runs + 1):
        for name, argv in starts:
            shown, peak, libraries[name] = first_frame(session, probe, argv, cwd)
            if i > 0:   # the first round only warms the caches
                results[name].append((shown, peak))
    print(f"\nstart-up to first frame and peak memory, {runs} runs each (median, min-max)")
    medians = {}
    for name, values in results.items():
        times = [v[0] * 1000 for v in values]
        peaks = [v[1] / 1024 for v in values]
        medians[name] = (statistics.median(times), statistics.median(peaks))
        print(f"  {name:19s} {medians[name][0]:6.1f} ms ({min(times):.1f}-{max(times):.1f})"
              f"   VmHWM {medians[name][1]:6.1f} MiB ({min(peaks):.1f}-{max(peaks):.1f})"
              f"   {len(libraries[name])} shared libraries")
    extra = sorted(os.path.basename(path) for path in
                   libraries["program"] - libraries["bare Qt window"])
    print(f"  mapped by the program only: {' '.join(extra)}")
    program, bare, text = (medians[name] for name, _ in starts)
    # The goals are against the bare window. The window with a line of text
    # shows how much of the distance any window with words in it goes.
    print(f"  the window with a line of text / bare window: start-up {text[0] / bare[0]:.2f}x,"
          f" memory {text[1] / bare[1]:.2f}x")
    print(f"  program / the window with a line of text:     start-up {program[0] / text[0]:.2f}x,"
          f" memory {program[1] / text[1]:.2f}x")
    return {"start-up": program[0] / bare[0], "memory": program[1] / bare[1]}


# ---- idle load

def load(pid):
    """(CPU seconds, wakeups, voluntary switches) of all threads of pid."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    cpu = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    wakeups = voluntary = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                wakeups += int(f.read().split()[2])
            voluntary += status(f"{pid}/task/{tid}", "voluntary_ctxt_switches")
        except (OSError, KeyError):
            pass   # a thread that ended meanwhile
    return cpu, wakeups, voluntary


def idle(pid, seconds, label):
    time.sleep(2)   # let start-up and connect settle
    before = load(pid)
    time.sleep(seconds)
    after = load(pid)
    cpu, wakeups, voluntary = (b - a for a, b in zip(before, after))
    threads = len(os.listdir(f"/proc/{pid}/task"))
    print(f"  {label:28s} CPU {100 * cpu / seconds:5.2f} %   wakeups {wakeups / seconds:7.1f}/s"
          f"   voluntary switches {voluntary / seconds:7.1f}/s   threads {threads}")
    return wakeups / seconds


def start_copy(session, program, cwd):
    proc = session.start([program], cwd, "copy.log")
    wid = session.wait_window(proc.pid, "Vexmoor")
    return proc, Board(session, proc.pid, wid, "copy")


def join_partner(session, board, listener):
    """The copy cannot bind 1200 (the partner holds it): close the message
    box, then Bestand > Verbinden... 127.0.0.1. Returns the partner's end."""
    box = session.wait_window(board.pid, "Quillon")
    session.keys(box, "Return")
    session.wait_window_gone(board.pid, "Quillon")
    session.keys(board.wid, "alt+b", "v")
    dialog = session.wait_window(board.pid, "IP-adres")
    session.keys(dialog, "ctrl+a")
    session.type_text(dialog, "127.0.0.1")
    session.keys(dialog, "Return")
    listener.settimeout(10)
    conn, _ = listener.accept()
    return conn


@contextlib.contextmanager
def joined_copy(session, program, cwd):
    """A copy joined to a scripted partner that listens on PORT: yields the
    copy's process, its board and the partner's end; stops the copy after."""
    with socket.socket() as listener:
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", PORT))
        listener.listen(1)
        proc, board = start_copy(session, program, cwd)
        with join_partner(session, board, listener) as conn:
            yield proc, board, conn
    session.stop(proc)


def measure_idle_and_latency(session, probe, program, cwd, seconds, clicks):
    print(f"\nidle load over {seconds:.0f} s")
    proc, board = start_copy(session, program, cwd)
    figures = {"idle, not linked": idle(proc.pid, seconds, "no link (listening)")}
    with socket.create_connection(("127.0.0.1", PORT), timeout=10):
        hosting = idle(proc.pid, seconds, "link up, hosting")
    session.stop(proc)

    with joined_copy(session, program, cwd) as (proc, board, conn):
        joined = idle(proc.pid, seconds, "link up, joined")
        latency(session, probe, board, conn, clicks)
    figures["idle, linked"] = max(hosting, joined)
    return figures


# ---- click to wire

def latency(session, probe, board, conn, clicks):
    """Clicks cells of the copy (it holds X); the partner reads the move, then
    answers "C" so that the copy clears its board and may move again. The
    cells take turns: two quick presses on one spot would make a double
    click."""
    conn.settimeout(5)
    times = []
    for i in range(clicks):
        n = (1, 5, 9, 3, 7)[i % 5]
        wait_for(f"an empty cell {n}", lambda: board.cell(session.screenshot(), n)[1] is None,
                 timeout=5, interval=0.005)
        session.xdo("mousemove", *board.cell_centre(n))
        start = time.perf_counter()
        probe.click()
        got = b""
        while not got.endswith(b"\n"):
            chunk = conn.recv(16)
            if not chunk:
                raise RuntimeError("the copy closed the link")
            got += chunk
        times.append((time.perf_counter() - start) * 1000)
        if got != f"{n}\r\n".encode():
            raise RuntimeError(f"the copy sent {got!r} for a click on cell {n}")
        conn.sendall(b"C\r\n")
    times.sort()
    print(f"\nclick on a cell to the move's bytes at the partner, {clicks} clicks")
    print(f"  median {statistics.median(times):.2f} ms   p90 {times[int(0.9 * len(times))]:.2f} ms"
          f"   min {times[0]:.2f} ms   max {times[-1]:.2f} ms")


# ---- a move on the partner's screen

# Two games that end in a draw, so that no line is coloured and each copy
# moves as often as the other: the holder of X opens, both swap symbols at
# the draw, and the other one opens the next game.
DRAW = ((0, 1), (1, 2), (0, 3), (1, 5), (0, 4), (1, 6), (0, 8), (1, 7), (0, 9))
# Pixels of a cell's middle row that must turn dark before a mark counts as
# shown: a text cursor is one pixel wide, a mark's strokes are far wider.
MARK_INK = 4
# Between two reads of the screen the probe sleeps this long, so that it
# leaves the copies and the X server their share of two cores.
POLL_PAUSE = 0.0001


def mark_row(board, n):
    """x, y and width of the middle row of cell n, inside its frame."""
    x, y = board.cell_origin(n)
    return x + 4, y + CELL_H // 2, CELL_W - 8


def percentile(values, share):
    values = sorted(values)
    return values[min(len(values) - 1, int(share * len(values)))]


def two_linked_copies(session, cwd, program):
    """Copy A hosts; copy B cannot bind the port, says so, and joins A
    through its address dialog. B takes O, so A (X) opens."""
    boards, procs = [], []
    for label, position in (("A", (10, 40)), ("B", (413, 40))):
        home = os.path.join(cwd, label)
        os.makedirs(home, exist_ok=True)
        proc = session.start([program], home, f"{label}.log")
        procs.append(proc)
        wid = session.wait_window(proc.pid, "Vexmoor")
        session.xdo("windowmove", "--sync", wid, *position)
        boards.append(Board(session, proc.pid, wid, label))
    a, b = boards
    box = session.wait_window(b.pid, "Quillon")
    session.keys(box, "Return")
    session.wait_window_gone(b.pid, "Quillon")
    b.locate()
    session.keys(b.wid, "alt+b", "v")
    dialog = session.wait_window(b.pid, "IP-adres")
    session.keys(dialog, "ctrl+a")
    session.type_text(dialog, "127.0.0.1")
    session.keys(dialog, "Return")
    session.wait_window_gone(b.pid, "IP-adres")
    time.sleep(1)   # the link's own start, and B's status line
    session.keys(b.wid, "alt+s", "Down", "Return")   # Spel > O
    return a, b, procs


def partner_screen(session, probe, program, cwd, clicks):
    """Clicks cells of A and B in turn, as two players would, and times each
    click to the mark's first pixel on both screens: the clicked copy's own
    (the program's whole path from input to screen) and its partner's (the
    same, plus the move over the link and the partner's drawing of it)."""
    a, b, procs = two_linked_copies(session, cwd, program)
    own, partner = [], []
    opener = 0
    while len(own) < clicks:
        for who, n in DRAW:
            if len(own) == clicks:
                break
            mover = (a, b)[(opener + who) % 2]
            other = (a, b)[(opener + who + 1) % 2]
            rows = [mark_row(mover, n), mark_row(other, n)]
            wait_for(f"cell {n} empty on both screens",
                     lambda: all(probe.ink(*row) < MARK_INK for row in rows),
                     timeout=10, interval=0.005)
            probe.move(*mover.cell_centre(n))
            time.sleep(0.05)
            start = time.perf_counter()
            probe.click()
            seen = [None, None]
            while None in seen:
                for i, row in enumerate(rows):
                    if seen[i] is None and probe.ink(*row) >= MARK_INK:
                        seen[i] = (time.perf_counter() - start) * 1000
                if time.perf_counter() - start > 10:
                    raise RuntimeError(f"the mark in cell {n} of {mover.label} did not show "
                                       f"on both screens in 10 s")
                time.sleep(POLL_PAUSE)
            own.append(seen[0])
            partner.append(seen[1])
        # A draw: both swap symbols, and the new holder of X opens after
        # Spel > Nieuw Spel.
        opener = 1 - opener
        new_game = (a, b)[opener]
        session.keys(new_game.wid, "alt+s", "Down", "Down", "Return")
        rows = [mark_row(board, n) for board in (a, b) for n in range(1, 10)]
        wait_for("both boards empty after Nieuw Spel",
                 lambda: all(probe.ink(*row) < MARK_INK for row in rows), timeout=10)
    for proc in procs:
        session.stop(proc)
    print(f"\na click on a cell to the mark's first pixel, {clicks} clicks, each copy in turn")
    for label, times in (("on its own screen", own), ("on the partner's screen", partner)):
        print(f"  {label:24s} median {statistics.median(times):6.2f} ms   p90 "
              f"{percentile(times, 0.9):6.2f} ms   p99 {percentile(times, 0.99):6.2f} ms"
              f"   min {min(times):.2f} ms   max {max(times):.2f} ms")
    return {"partner's screen": statistics.median(partner) / statistics.median(own),
            "partner's p99": percentile(partner, 0.99)}


# ---- the goals

# Each goal's figure, what it is measured in, and the bound it must keep.
GOALS = (
    ("start-up", "exec to first frame, program / bare window", "x", 1.3),
    ("memory", "peak memory (VmHWM), program / bare window", "x", 1.25),
    ("idle, not linked", "idle wakeups, not linked", "/s", 0.0),
    ("idle, linked", "idle wakeups, linked (the more of hosting and joined)", "/s", 0.0),
    ("partner's screen", "click to mark, partner's screen / own screen, median", "x", 1.5),
    ("partner's p99", "click to mark on the partner's screen, p99", " ms", 10.0),
)


def report_goals(rounds):
    print(f"\ngoals, over {len(rounds)} round{'s' if len(rounds) > 1 else ''}"
          " (min / median / max)")
    for key, text, unit, bound in GOALS:
        values = [r[key] for r in rounds if key in r]
        if not values:
            continue
        # The p99 must stay under its bound; the others may reach theirs.
        strict = unit == " ms"
        median = statistics.median(values)
        kept = median < bound if strict else median <= bound
        print(f"  {text:56s} {min(values):7.2f} / {median:7.2f} / {max(values):7.2f}{unit}"
              f"   goal {'<' if strict else '<='} {bound:g}{unit}: {'kept' if kept else 'missed'}")


def accepts(path):
    with socket.socket(socket.AF_UNIX) as s:
        try:
            s.connect(path)
            return True
        except OSError:
            return False


def desktop_services(session, cwd):
    """What a desktop session has running, private to this round: a sound
    server with a null sink (found through XDG_RUNTIME_DIR, as on a desktop)
    and a system bus (without an mDNS daemon on it)."""
    runtime = session.env["XDG_RUNTIME_DIR"]
    env = dict(session.env, HOME=cwd, XDG_CONFIG_HOME=cwd, PULSE_STATE_PATH=cwd,
               DBUS_SESSION_BUS_ADDRESS=f"unix:path={cwd}/no-bus")
    env.pop("DISPLAY", None)
    session.spawn(["pulseaudio", "--daemonize=no", "--system=no", "-n", "--exit-idle-time=-1",
                    "--use-pid-file=no", "--realtime=no", "--high-priority=no", "--disallow-exit",
                    "--log-target=stderr", "--load=module-null-sink",
                    "--load=module-native-protocol-unix"], env=env, log="pulseaudio.log")
    bus = os.path.join(cwd, "system_bus_socket")
    session.spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                    f"--address=unix:path={bus}"], env=env, log="dbus.log")
    wait_for("the sound server", lambda: accepts(os.path.join(runtime, "pulse", "native")), timeout=15)
    wait_for("the system bus", lambda: accepts(bus), timeout=15)
    session.env["DBUS_SYSTEM_BUS_ADDRESS"] = f"unix:path={bus}"


def one_round(args):
    figures = {}
    with tempfile.TemporaryDirectory(prefix="vexmoor-bench.") as cwd:
        session = Session(cwd)
        try:
            if args.desktop:
                desktop_services(session, cwd)
            probe = XProbe(session.display)
            program = os.path.abspath(args.program)
            figures.update(measure_startup(session, probe, program,
                                           os.path.abspath(args.bare_window), args.runs, cwd))
            figures.update(measure_idle_and_latency(session, probe, program, cwd,
                                                    args.idle, args.clicks))
            figures.update(partner_screen(session, probe, program, cwd, args.partner_clicks))
        finally:
            session.close()
    return figures


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("bare_window")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--clicks", type=int, default=120)
    parser.add_argument("--idle", type=float, default=10.0)
    parser.add_argument("--partner-clicks", type=int, default=180)
    parser.add_argument("--repeat", type=int, default=1)
    parser.add_argument("--desktop", action="store_true",
                        help="run a private sound server and system bus, as a desktop session has")
    args = parser.parse_args()

    print(f"{platform.node()}: {os.cpu_count()} cores, {platform.platform()}, Xvfb 1024x600x24,"
          f" {'with' if args.desktop else 'without'} a sound server and system bus")
    rounds = []
    for i in range(args.repeat):
        print(f"\n==== round {i + 1} of {args.repeat}, load average {load_average()}")
        rounds.append(one_round(args))
        report_goals(rounds[-1:])
    if args.repeat > 1:
        report_goals(rounds)
    print(f"\nload average at the end: {load_average()}")


if __name__ == "__main__":
    main()
