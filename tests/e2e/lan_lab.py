"""What the drivers of the private network share.

run_lan.sh builds the network: hosts a, b and c with their own avahi-daemon,
host d with none (and, for lan_hostile.py, host e with its own). Each copy
runs on its host under one Xvfb and is driven with xdotool like a person
would. With VEXMOOR_TEST_TRACE set a copy prints its status line and the
partner list of its address dialog as they change, with the monotonic
clock's time; that is what is read here.
"""

import os
import signal
import subprocess
import sys
import time

from copies import trace_lines
from netns import in_netns
from xsession import Failure, Session, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
TITLE = "Vexmoor"
DIALOG = "IP-adres"
NO_SEARCH = "Automatisch zoeken niet beschikbaar"
ADDRESS = {"a": "192.0.2.1", "b": "192.0.2.2", "c": "192.0.2.3", "d": "192.0.2.4"}
GUARD = 20.0   # hang guard for anything that should take a second or two


class Copy:
    """One copy of the program on host `host`."""

    def __init__(self, lab, host, position, daemon=True):
        self.lab, self.host, self.session = lab, host, lab.session
        cwd = os.path.join(lab.work, host, "cwd")
        os.makedirs(cwd, exist_ok=True)
        bus = os.path.join(lab.work, host, "bus")
        self.log = os.path.join(lab.work, f"copy-{host}.log")
        argv = in_netns(lab.prefix + host, [
            "env", f"DBUS_SYSTEM_BUS_ADDRESS=unix:path={bus}", "VEXMOOR_TEST_TRACE=1",
            f"LSAN_OPTIONS=suppressions={HERE}/lan-lsan.supp", lab.program])
        self.started = time.monotonic()
        self.proc = self.session.start(argv, cwd, os.path.basename(self.log))
        self.wid = self.session.wait_window(self.proc.pid, TITLE, timeout=GUARD)
        self.shown = time.monotonic()
        self.session.xdo("windowmove", "--sync", self.wid, *position)
        self.dialog = None

    # ---- what the copy shows

    def lines(self):
        """(time, what, text) of every trace line; other output apart."""
        return trace_lines(self.log)

    def trace(self, what, since=0.0):
        return [(t, text) for t, w, text in self.lines()[0] if w == what and t >= since]

    def status(self):
        seen = self.trace("status")
        return seen[-1][1] if seen else None

    def listed(self, since=0.0):
        """Every state of the dialog's list since `since`: (time, rows)."""
        return [(t, text.split(" | ") if text else []) for t, text in self.trace("partners", since)]

    def rows(self):
        seen = self.listed()
        return seen[-1][1] if seen else None

    # ---- what a person does

    def menu(self, *keys):
        self.session.keys(self.wid, "alt+b", *keys)

    def open_dialog(self):
        since = time.monotonic()
        self.menu("v")
        self.dialog = self.session.wait_window(self.proc.pid, DIALOG, timeout=GUARD)
        wait_for(f"{self.host}'s dialog to show its list", lambda: self.listed(since), GUARD)
        return since

    def close_dialog(self, key="Escape"):
        self.session.keys(self.dialog, key)
        self.session.wait_window_gone(self.proc.pid, DIALOG, timeout=GUARD)
        self.dialog = None

    def listen(self):
        since = time.monotonic()
        self.menu("l")
        if self.lab.daemons:
            wait_for(f"{self.host} to be announced", lambda: self.trace("announced", since), GUARD)

    def exit(self):
        self.menu("a")
        if self.proc.wait(GUARD) != 0:
            raise Failure(f"{self.host} ended with status {self.proc.returncode} (see {self.log})")


def row_of(rows, host):
    """The row for the copy on `host`, or None."""
    for row in rows or []:
        name, address, *_ = row.split("\t") + [""]
        if name.endswith(" op vex-" + host) or name.split(" #")[0].endswith(" op vex-" + host):
            if address != ADDRESS[host]:
                raise Failure(f"{host} is listed with address {address!r}")
            return row
    return None


class Lab:
    def __init__(self, program, work, prefix):
        self.program, self.work, self.prefix = program, work, prefix
        self.session = Session(work)
        self.daemons = True
        self.figures = []

    def restart_daemon(self, host):
        pid_file = os.path.join(self.work, host, "avahi.pid")
        with open(pid_file) as f:
            pid = int(f.read())
        os.kill(pid, signal.SIGTERM)
        wait_for(f"the avahi-daemon of {host} to end", lambda: not os.path.exists(f"/proc/{pid}"), GUARD)
        subprocess.run(["sh", os.path.join(self.work, host, "start-avahi.sh")], check=True)


def appears(copy, host, since, want=lambda row: True):
    """Waits until copy's open dialog lists host (row passing want); the time it showed."""
    def seen():
        for t, rows in copy.listed(since):
            row = row_of(rows, host)
            if row and want(row):
                return t
        return None
    return wait_for(f"{copy.host}'s dialog to list {host}", seen, GUARD)


def leaves(copy, host, since):
    def seen():
        for t, rows in copy.listed(since):
            if row_of(rows, host) is None:
                return t
        return None
    return wait_for(f"{host} to leave {copy.host}'s dialog", seen, GUARD)


def drive(body):
    """Runs body(lab) on the network of run_lan.sh's arguments; exits 1 on a Failure."""
    program, work, prefix = sys.argv[1:4]
    lab = Lab(program, work, prefix)
    try:
        body(lab)
    except Failure as failure:
        print(f"FAIL  {failure}", flush=True)
        sys.exit(1)
    finally:
        lab.session.close()
