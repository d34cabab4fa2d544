"""Copies on separate hosts of a private network find each other.

Run by run_lan.sh, which builds the network: hosts a, b and c with their own
avahi-daemon, host d with none. Each copy runs on its host under one Xvfb
and is driven with xdotool like a person would. With VEXMOOR_TEST_TRACE set
a copy prints its status line and the partner list of its address dialog
as they change, with the monotonic clock's time; that is what is read here.

usage: lan_partners.py PROGRAM WORKDIR PREFIX [--measure RUNS]
"""

import os
import signal
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from xsession import Failure, Session, wait_for  # noqa: E402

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
        argv = ["ip", "netns", "exec", lab.prefix + host, "env",
                f"DBUS_SYSTEM_BUS_ADDRESS=unix:path={bus}", "VEXMOOR_TEST_TRACE=1",
                f"LSAN_OPTIONS=suppressions={HERE}/lan-lsan.supp", lab.program]
        self.started = time.monotonic()
        self.proc = self.session.start(argv, cwd, os.path.basename(self.log))
        self.wid = self.session.wait_window(self.proc.pid, TITLE, timeout=GUARD)
        self.shown = time.monotonic()
        self.session.xdo("windowmove", "--sync", self.wid, *position)
        self.dialog = None

    # ---- what the copy shows

    def lines(self):
        """(time, what, text) of every trace line; other output apart."""
        traced, other = [], []
        with open(self.log, errors="replace") as f:
            for line in f.read().splitlines():
                stamp, _, rest = line.partition(" ")
                what, sep, text = rest.partition(": ")
                try:
                    traced.append((float(stamp), what, text)) if sep else other.append(line)
                except ValueError:
                    other.append(line)
        return traced, other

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


def playing(row):
    return row is not None and row.split("\t")[2] == "speelt"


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


def linked(copy, partner):
    wait_for(f"{copy.host} to show 'Verbonden met: {ADDRESS[partner]}'",
             lambda: copy.status() == "Verbonden met: " + ADDRESS[partner], GUARD)


# ---- the table

def run_table(lab):
    copies = {}

    def lists_new_copy():
        b = copies["b"] = Copy(lab, "b", (0, 0))
        b.open_dialog()
        a = copies["a"] = Copy(lab, "a", (420, 0))
        shown = appears(b, "a", a.started)
        announcing, announced = a.trace("announcing")[0][0], a.trace("announced")[0][0]
        if playing(row_of(b.rows(), "a")):
            raise Failure("a free copy is listed as 'speelt'")
        return (f"listed {shown - a.started:.2f} s after a started "
                f"(its daemon probed {announced - announcing:.2f} s)")

    def chosen_entry_connects():
        a, b = copies["a"], copies["b"]
        lab.session.keys(b.dialog, "Tab", "Return")
        lab.session.wait_window_gone(b.proc.pid, DIALOG, timeout=GUARD)
        b.dialog = None
        linked(b, "a")
        linked(a, "b")
        with open(os.path.join(lab.work, "b", "cwd", "host.txt")) as f:
            if f.read() != ADDRESS["a"]:
                raise Failure("host.txt does not hold the chosen address")
        return "both say 'Verbonden met: '"

    def third_sees_playing():
        c = copies["c"] = Copy(lab, "c", (0, 480))
        since = c.open_dialog()
        appears(c, "a", since, playing)
        for _, rows in c.listed(since):
            if row_of(rows, "b"):
                raise Failure("b joined a and stopped listening, yet c lists it")
        c.close_dialog()
        c.listen()
        return "a 'speelt'; b, which joined, is not listed"

    def own_dialog_never_lists_itself():
        a = copies["a"]
        since = a.open_dialog()
        appears(a, "c", since)
        for _, rows in a.listed():
            if row_of(rows, "a"):
                raise Failure("a's own dialog lists a")
        a.close_dialog()
        a.listen()
        return "lists c, never a"

    def daemons_restart():
        a, c = copies["a"], copies["c"]
        since = c.open_dialog()
        appears(c, "a", since, lambda row: not playing(row))
        restarted = time.monotonic()
        lab.restart_daemon("a")
        lab.restart_daemon("c")
        wait_for("c's dialog to notice its daemon gone",
                 lambda: any(rows == [NO_SEARCH] for _, rows in c.listed(restarted)), GUARD)
        back = appears(c, "a", restarted)
        return f"a listed again {back - restarted:.2f} s after both daemons restarted"

    def exit_leaves_list():
        a, c = copies["a"], copies["c"]
        since = time.monotonic()
        a.exit()
        gone = leaves(c, "a", since)
        lab.figures.append(("gone", gone - since))
        return f"gone {gone - since:.2f} s after Afsluiten"

    def no_daemon():
        b = copies["b"]
        b.listen()
        lab.daemons = False
        d = copies["d"] = Copy(lab, "d", (420, 480))
        since = time.monotonic()
        d.menu("v")
        d.dialog = lab.session.wait_window(d.proc.pid, DIALOG, timeout=GUARD)
        opened = time.monotonic() - since
        first = wait_for("d's list", lambda: d.listed(since), GUARD)[0]
        if first[1] != [NO_SEARCH]:
            raise Failure(f"d's list shows {first[1]!r}")
        lab.session.keys(d.dialog, "ctrl+a")
        lab.session.type_text(d.dialog, ADDRESS["b"])
        lab.session.keys(d.dialog, "Return")
        lab.session.wait_window_gone(d.proc.pid, DIALOG, timeout=GUARD)
        linked(d, "b")
        linked(b, "d")
        # The sound path says once that there is no sound server here;
        # that line is not the one counted.
        other = [line for line in d.lines()[1]
                 if not line.startswith("vexmoor: no sound server")]
        if len(other) > 1 or (other and "local network" not in other[0]):
            raise Failure(f"d wrote more than its one line on stderr: {other!r}")
        return (f"window after {d.shown - d.started:.2f} s, dialog after {opened:.2f} s, "
                f"typed address connects; stderr: {other!r}")

    table = [
        ("B's open dialog lists A once A starts", lists_new_copy),
        ("choosing A's entry and OK connects both", chosen_entry_connects),
        ("C sees A as 'speelt' while A plays with B", third_sees_playing),
        ("A's own dialog never lists A", own_dialog_never_lists_itself),
        ("daemons restart: announcing and browsing resume", daemons_restart),
        ("A exits: its entry leaves C's open dialog", exit_leaves_list),
        ("no daemon: the dialog works by typing, nothing waits", no_daemon),
    ]
    for name, step in table:
        started = time.monotonic()
        detail = step()
        print(f"PASS  {name}: {detail} [{time.monotonic() - started:.1f} s]", flush=True)


# ---- measuring

def run_measure(lab, runs):
    b = Copy(lab, "b", (0, 0))
    b.open_dialog()
    listed, probed, gone = [], [], []
    for i in range(runs):
        a = Copy(lab, "a", (420, 0))
        shown = appears(b, "a", a.started)
        announcing, announced = a.trace("announcing")[-1][0], a.trace("announced")[-1][0]
        listed.append(shown - a.started)
        probed.append(announced - announcing)
        since = time.monotonic()
        a.exit()
        gone.append(leaves(b, "a", since) - since)
        print(f"run {i + 1}: listed after {listed[-1]:.2f} s, probing {probed[-1]:.2f} s, "
              f"gone after {gone[-1]:.2f} s", flush=True)
        os.rename(a.log, a.log + f".{i + 1}")

    def line(label, values):
        return (f"{label:<48} {min(values):5.2f} {statistics.median(values):6.2f} {max(values):5.2f}")
    print(f"\n{'over ' + str(runs) + ' runs, seconds':<42}   min median   max")
    print(line("copy started -> listed in the other's dialog", listed))
    print(line("its daemon's probing (announcing -> announced)", probed))
    print(line("Afsluiten -> gone from the other's dialog", gone))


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


def main():
    if len(sys.argv) > 5 and sys.argv[4] == "--measure":
        drive(lambda lab: run_measure(lab, int(sys.argv[5])))
    else:
        drive(run_table)


if __name__ == "__main__":
    main()
