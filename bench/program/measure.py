"""Figures of the whole program, on a private Xvfb display.

  start-up  time from exec to the first frame on the screen, and peak memory
            (VmHWM), beside a bare Qt window of the same size in the same run
  idle      CPU time and wakeups of one copy over 10 s: no link, hosting a
            scripted partner, joined to a scripted partner
  latency   from a click on a cell (injected into the X server) to the
            move's bytes at the scripted partner's socket

usage: measure.py PROGRAM BARE_WINDOW [--runs N] [--clicks N] [--idle S]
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
from xsession import Board, Session, wait_for  # noqa: E402

PORT = 1200
# A point inside the main window (and the bare one) at its place 209,110.
PROBE = (209 + 196, 110 + 225)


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
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {display}")
        self.root = self.x11.XDefaultRootWindow(self.dpy)

    def pixel(self, x, y):
        image = self.x11.XGetImage(self.dpy, self.root, x, y, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
        value = self.x11.XGetPixel(image, 0, 0) & 0xFFFFFF
        self.x11.XDestroyImage(image)
        return value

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

def first_frame(session, probe, argv, cwd):
    """Seconds from exec to the first non-black pixel at PROBE, and the
    process's VmHWM in KiB once it has settled."""
    wait_for("an empty screen", lambda: probe.pixel(*PROBE) == 0, timeout=10, interval=0.005)
    start = time.perf_counter()
    proc = session.start(argv, cwd, "startup.log")
    while probe.pixel(*PROBE) == 0:
        if time.perf_counter() - start > 20:
            raise RuntimeError(f"{argv[0]} showed nothing in 20 s")
    shown = time.perf_counter() - start
    time.sleep(1.5)
    peak = status(proc.pid, "VmHWM")
    session.stop(proc)
    return shown, peak


def measure_startup(session, probe, program, bare, runs, cwd):
    results = {"program": [], "bare Qt window": []}
    for i in range(runs + 1):
        for name, argv in (("program", [program]), ("bare Qt window", [bare])):
            shown, peak = first_frame(session, probe, argv, cwd)
            if i > 0:   # the first round only warms the caches
                results[name].append((shown, peak))
    print(f"\nstart-up to first frame and peak memory, {runs} runs each (median, min-max)")
    for name, values in results.items():
        times = [v[0] * 1000 for v in values]
        peaks = [v[1] / 1024 for v in values]
        print(f"  {name:15s} {statistics.median(times):6.1f} ms ({min(times):.1f}-{max(times):.1f})"
              f"   VmHWM {statistics.median(peaks):6.1f} MiB ({min(peaks):.1f}-{max(peaks):.1f})")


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
    idle(proc.pid, seconds, "no link (listening)")
    with socket.create_connection(("127.0.0.1", PORT), timeout=10):
        idle(proc.pid, seconds, "link up, hosting")
    session.stop(proc)

    with joined_copy(session, program, cwd) as (proc, board, conn):
        idle(proc.pid, seconds, "link up, joined")
        latency(session, probe, board, conn, clicks)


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


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("bare_window")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--clicks", type=int, default=120)
    parser.add_argument("--idle", type=float, default=10.0)
    args = parser.parse_args()

    print(f"{platform.node()}: {os.cpu_count()} cores, {platform.platform()}, Xvfb 1024x600x24")
    with tempfile.TemporaryDirectory(prefix="vexmoor-bench.") as cwd:
        session = Session(cwd)
        try:
            probe = XProbe(session.display)
            measure_startup(session, probe, os.path.abspath(args.program),
                            os.path.abspath(args.bare_window), args.runs, cwd)
            measure_idle_and_latency(session, probe, os.path.abspath(args.program), cwd,
                                     args.idle, args.clicks)
        finally:
            session.close()


if __name__ == "__main__":
    main()
