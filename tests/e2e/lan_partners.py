"""Copies on separate hosts of a private network find each other.

Run by run_lan.sh, which builds the network (see lan_lab.py): hosts a, b and
c with their own avahi-daemon, host d with none. What a copy traces is read.

usage: lan_partners.py PROGRAM WORKDIR PREFIX [--measure RUNS]
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lan_lab import ADDRESS, DIALOG, GUARD, NO_SEARCH, Copy, appears, drive, leaves, row_of  # noqa: E402
from xsession import Failure, wait_for  # noqa: E402


def playing(row):
    return row is not None and row.split("\t")[2] == "speelt"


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


def main():
    if len(sys.argv) > 5 and sys.argv[4] == "--measure":
        drive(lambda lab: run_measure(lab, int(sys.argv[5])))
    else:
        drive(run_table)


if __name__ == "__main__":
    main()
