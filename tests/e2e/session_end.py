"""The session's end is an "Afsluiten": a copy behind a home router that
the player made reachable from the internet, with its chat panel open (so
the router forwards 1200 and 1024 to it), is ended from outside.

Run by run_session_end.sh as root, in the router lab of internet_copies.py.

  - SIGTERM (a logout), SIGHUP (the terminal gone), SIGINT (Ctrl+C), and
    SIGTERM while the About box is open (a dialog's loop of its own): the router forwards nothing
    within 3 s of the signal and the copy ends with status 0.
  - The X server killed under the copy: Qt finds the connection broken and
    calls exit(1); the router forwards nothing within 3 s all the same.

It prints the router's forwarding before and after each, and how long
after the signal the last mapping went.

A program started in the background by a shell without job control finds
SIGINT ignored, and keeps it so, as programs do (Ctrl+C in that terminal
is not meant for it); the copies here start with every signal's default
handling (env --default-signal), as a desktop starts them.

usage: session_end.py PROGRAM WORKDIR TAG
(TAG names the lab's namespaces: vxh-TAG, vxr-TAG, ...)
"""

import os
import signal
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from copies import play_out  # noqa: E402
from internet_copies import WAN, InternetGame, Lab  # noqa: E402
from xsession import Failure, Session, wait_for  # noqa: E402

BOUND = 3.0    # the router forwards nothing this long after the signal
GUARD = 30.0   # hang guard for what a router takes a few seconds for


def defaults_wrapper(program, workdir):
    """A script that starts the program with every signal at its default
    handling, in the same process (the window's process id stays)."""
    path = os.path.join(workdir, "with-default-signals")
    with open(path, "w") as f:
        f.write(f'#!/bin/sh\nexec env --default-signal "{program}" "$@"\n')
    os.chmod(path, 0o755)
    return path


def reachable_with_chat(game, lab, tag, switch_on=False):
    """A copy whose router forwards the game's port and the chat's to it;
    with switch_on the player turns the switch on first (later starts
    remember it)."""
    a = game.start_in("host", (10, 40), f"vxh-{tag}")
    if switch_on:
        game.reach_out(a)
    game.expect_panel(a, r"Internet: " + WAN.replace(".", r"\.") + "( of .*)?")
    game.open_chat(a)
    wait_for("the router to forward 1200 and 1024", lambda: set(lab.mappings()) == {1200, 1024},
             GUARD, interval=0.2)
    return a


def ended_from_outside(game, lab, board, end, what, status):
    """Ends the copy with end(); the router must forward nothing within
    BOUND seconds, the copy end with `status`."""
    before = lab.mappings()
    sent = time.monotonic()
    end()
    left = before
    while left and time.monotonic() - sent < GUARD:
        left = lab.mappings()
        gone = time.monotonic() - sent
        if left:
            time.sleep(0.05)
    try:
        board.proc.wait(GUARD)
    except Exception:
        raise Failure(f"{what}: the copy did not end")
    print(f"  {what}: forwarded before {before}; after {gone:.2f} s {left or 'nothing'}; "
          f"status {board.proc.returncode}", flush=True)
    game.boards.remove(board)
    if left or gone > BOUND:
        raise Failure(f"{what}: the router still forwarded {left} {gone:.2f} s after it")
    if board.proc.returncode != status:
        raise Failure(f"{what}: the copy ended with status {board.proc.returncode}, not {status}")


def signals(game, tag):
    game.fresh_settings("signals")
    lab = Lab(tag)
    try:
        lab.call("lab_router_start")
        for name in ("SIGTERM", "SIGHUP", "SIGINT"):
            a = reachable_with_chat(game, lab, tag, switch_on=name == "SIGTERM")
            ended_from_outside(game, lab, a, lambda: os.kill(a.pid, getattr(signal, name)), name, 0)
        # A dialog's loop of its own on the stack: given up, then the exit.
        a = reachable_with_chat(game, lab, tag)
        game.menu(a, "h", "o")
        game.session.wait_window(a.pid, "Over dit spel")
        ended_from_outside(game, lab, a, lambda: os.kill(a.pid, signal.SIGTERM),
                           "SIGTERM with the About box open", 0)
    finally:
        lab.down()


def display_gone(program, workdir, tag):
    """The X server killed under the copy, on a display of its own."""
    session = Session(os.path.join(workdir, "display-gone"), width=800, height=600)
    game = InternetGame(session, program, session.workdir)
    game.fresh_settings("display-gone")
    lab = Lab(tag)
    try:
        lab.call("lab_router_start")
        a = reachable_with_chat(game, lab, tag, switch_on=True)
        # Qt's X11 platform ends the program with exit(1) when the
        # connection breaks; the status is Qt's.
        ended_from_outside(game, lab, a, session.xvfb.kill, "the X server killed", 1)
    finally:
        lab.down()
        session.close()


def run(program, workdir, tag):
    os.makedirs(os.path.join(workdir, "display-gone"), exist_ok=True)
    wrapped = defaults_wrapper(program, workdir)
    session = Session(workdir, width=800, height=600)
    game = InternetGame(session, wrapped, workdir)
    steps = [lambda: signals(game, tag + "s"), lambda: display_gone(wrapped, workdir, tag + "x")]
    return play_out(game, steps, "SIGTERM, SIGHUP, SIGINT and the display gone end a copy as "
                    "Afsluiten does: the router forwards nothing within 3 s")


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(run(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]))
