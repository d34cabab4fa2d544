"""A daemon that hangs: the window never waits for it.

Run by run_lan.sh (LAN_DRIVER=lan_frozen.py). Copies on hosts a, b and c
find each other: c listens, b keeps its dialog open to watch a. Then a's
avahi-daemon is stopped outright (SIGSTOP), so that every call to it waits
for D-Bus's timeout of 25 s. Meanwhile a's address dialog opens and closes
at once, again and again (each opening stops the game server and so
withdraws the announcement, each one browses), and "Luisteren" answers at
once. Once the daemon goes on (SIGCONT), a carries out what was asked of
it meanwhile: it is announced again and its dialog lists c. Stopped again,
the daemon does not hold up Afsluiten either, and once it goes on it
drops a's announcement from b's list.

usage: lan_frozen.py PROGRAM WORKDIR PREFIX
"""

import os
import signal
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from lan_lab import DIALOG, GUARD, Copy, appears, drive, leaves, row_of  # noqa: E402
from xsession import Failure, wait_for  # noqa: E402

# "At once" to a person, generous for a busy machine, and far below the
# 25 s a call to a stopped daemon waits.
PROMPT = 8.0
LISTENING = "Luisteren..."


class Daemon:
    """Host's avahi-daemon, stopped and let go on; never left stopped."""

    def __init__(self, lab, host):
        with open(os.path.join(lab.work, host, "avahi.pid")) as f:
            self.pid = int(f.read())
        self.stopped = False

    def stop(self):
        os.kill(self.pid, signal.SIGSTOP)
        self.stopped = True
        return time.monotonic()

    def go_on(self):
        if self.stopped:
            os.kill(self.pid, signal.SIGCONT)
            self.stopped = False
        return time.monotonic()


def prompt(what, seconds):
    if seconds > PROMPT:
        raise Failure(f"{what} took {seconds:.1f} s with the daemon stopped")


def open_and_close(copy):
    """Opens a's dialog and closes it on Esc; the seconds each took."""
    since = time.monotonic()
    copy.menu("v")
    copy.dialog = copy.session.wait_window(copy.proc.pid, DIALOG, timeout=GUARD)
    opened = time.monotonic() - since
    prompt("opening the dialog", opened)
    pressed = time.monotonic()
    copy.close_dialog()
    closed = time.monotonic() - pressed
    prompt("closing the dialog", closed)
    return opened, closed


def run(lab):
    daemon = Daemon(lab, "a")
    try:
        Copy(lab, "c", (0, 480))
        b = Copy(lab, "b", (0, 0))
        b.open_dialog()
        a = Copy(lab, "a", (420, 0))
        appears(b, "a", a.started)

        stopped = daemon.stop()
        times = [open_and_close(a) for _ in range(3)]
        pressed = time.monotonic()
        a.menu("l")
        wait_for("a to say 'Luisteren...'",
                 lambda: any(text == LISTENING for _, text in a.trace("status", pressed)), GUARD)
        prompt("'Luisteren'", time.monotonic() - pressed)
        slowest = max(max(pair) for pair in times)
        print(f"PASS  daemon stopped: the dialog opens and closes three times (at most {slowest:.2f} s), "
              f"'Luisteren' answers [{time.monotonic() - stopped:.1f} s stopped]", flush=True)

        went_on = daemon.go_on()
        wait_for("a to be announced again", lambda: a.trace("announced", went_on), GUARD)
        since = a.open_dialog()
        appears(a, "c", since)
        a.close_dialog()
        print(f"PASS  daemon going on: a announced again, its dialog lists c "
              f"[{time.monotonic() - went_on:.1f} s]", flush=True)

        a.listen()
        wait_for("b to list a", lambda: row_of(b.rows(), "a"), GUARD)
        daemon.stop()
        exiting = time.monotonic()
        a.exit()
        ended = time.monotonic() - exiting
        prompt("Afsluiten", ended)
        went_on = daemon.go_on()
        gone = leaves(b, "a", went_on)
        print(f"PASS  daemon stopped: a ends {ended:.2f} s after Afsluiten; going on, "
              f"its daemon drops it from b's list [{gone - went_on:.1f} s]", flush=True)
    finally:
        daemon.go_on()


if __name__ == "__main__":
    drive(run)
