"""A partner that floods one copy's game port with well-formed lines.

The partner sends "5" CR LF over and over, as fast as TCP takes it, for the
given time: each line after the first is a move for a taken cell. Once
hosting (the partner connects to the copy) and once joined (the copy joins
the partner). Printed per side: the bytes the partner got out, the copy's
resident memory before, at the end of the flood and at its peak, and for
one click on cell 1 halfway through, how long until the mark was on the
screen and until the move's bytes reached the partner.

usage: flood.py PROGRAM [--seconds S]
Uses port 1200 on 127.0.0.1; run it inside its own network namespace:
  unshare --net sh -c 'ip link set lo up && python3 bench/program/flood.py build/vexmoor'
"""

import argparse
import os
import select
import socket
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure import PORT, XProbe, joined_copy, start_copy, status  # noqa: E402
from xsession import Session, is_ink  # noqa: E402

CHUNK = b"5\r\n" * 20000


class Flooder(threading.Thread):
    """Sends CHUNK after CHUNK until stopped; notes when the move arrives."""

    def __init__(self, conn, move):
        super().__init__(daemon=True)
        self.conn, self.move = conn, move
        self.sent = 0
        self.got = b""
        self.move_at = None
        self.stop = threading.Event()

    def run(self):
        self.conn.setblocking(False)
        offset = 0
        while not self.stop.is_set():
            readable, writable, _ = select.select([self.conn], [self.conn], [], 0.1)
            if readable:
                data = self.conn.recv(64)
                if not data:
                    return
                self.got += data
                if self.move_at is None and self.move in self.got:
                    self.move_at = time.perf_counter()
            if writable:
                try:
                    n = self.conn.send(CHUNK[offset:])
                except BlockingIOError:
                    continue
                self.sent += n
                offset = (offset + n) % len(CHUNK)


def cell_has_ink(probe, board, n):
    x0, y0 = board.cell_origin(n)
    x, y = x0 + 40, y0 + 40   # the middle of the cell, where a mark's strokes are
    return any(is_ink(((v >> 16) & 255, (v >> 8) & 255, v & 255))
               for v in (probe.pixel(x + dx, y + dy) for dx in range(0, 40, 4) for dy in range(0, 40, 8)))


def flood(session, probe, proc, board, conn, seconds, label):
    time.sleep(1)
    before = status(proc.pid, "VmRSS")
    flooder = Flooder(conn, b"1\r\n")
    flooder.start()
    time.sleep(seconds / 2)
    session.xdo("mousemove", *board.cell_centre(1))
    clicked = time.perf_counter()
    probe.click()
    shown = None
    while shown is None and time.perf_counter() - clicked < seconds / 2:
        if cell_has_ink(probe, board, 1):
            shown = time.perf_counter()
    time.sleep(max(0.0, clicked + seconds / 2 - time.perf_counter()))
    end = status(proc.pid, "VmRSS")
    peak = status(proc.pid, "VmHWM")
    flooder.stop.set()
    flooder.join()

    def ms(t):
        return f"{(t - clicked) * 1000:.1f} ms" if t else f"not within {seconds / 2:.0f} s"
    print(f"  {label:8s} sent {flooder.sent / 1e6:6.2f} MB in {seconds:.0f} s;"
          f" VmRSS {before / 1024:.1f} MiB before, {end / 1024:.1f} MiB at the end"
          f" ({(end - before) / 1024:+.1f} MiB), VmHWM {peak / 1024:.1f} MiB;"
          f" click on cell 1: mark shown after {ms(shown)}, move at the partner after {ms(flooder.move_at)}")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("--seconds", type=float, default=30.0)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    print(f"flood of {args.program} for {args.seconds:.0f} s per side")
    with tempfile.TemporaryDirectory(prefix="vexmoor-flood.") as cwd:
        session = Session(cwd)
        try:
            probe = XProbe(session.display)
            proc, board = start_copy(session, program, cwd)
            with socket.create_connection(("127.0.0.1", PORT), timeout=10) as conn:
                flood(session, probe, proc, board, conn, args.seconds, "hosting")
            session.stop(proc)

            with joined_copy(session, program, cwd) as (proc, board, conn):
                flood(session, probe, proc, board, conn, args.seconds, "joined")
        finally:
            session.close()


if __name__ == "__main__":
    main()
