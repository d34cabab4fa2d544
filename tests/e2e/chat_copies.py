"""Two real copies of the program play a game and talk through their chat
panels, as two people on two computers would.

Each copy runs in a network namespace of its own, joined to the other by a
veth pair, so that each has its own side-chat port 1024 and its own game
port 1200, as on two machines. No chat.exe is anywhere, so "Open Chatten"
opens the panel: the host says "hallo", the joiner answers "hoi", each sees
both lines in its chat log view (read from the screen's clipboard after select-all
and copy, as a person would copy them), the game link is still up and a
move still goes through. A third copy with a chat.exe in its working
directory starts that program and opens no panel.

usage: chat_copies.py PROGRAM WORKDIR
"""

import os
import shutil
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from copies import CLOSED_WIDTH, Game, join, play_out  # noqa: E402
from netns import ESTABLISHED, LISTEN, Netns, can_make, on_port, veth  # noqa: E402
from xsession import Failure, Session, wait_for  # noqa: E402

NET = "10.213.7."
HOST_IP, JOINER_IP = NET + "1", NET + "2"


def established(pid):
    return on_port(pid, 1200, ESTABLISHED)


def listening(pid):
    return on_port(pid, 1200, LISTEN)


def run(program, workdir):
    if shutil.which("chat.exe"):
        raise SystemExit(f"a chat.exe is on the search path ({shutil.which('chat.exe')}); "
                         "this test needs a machine without one")
    if not can_make():
        print("SKIPPED: cannot make network namespaces here (needs root)", flush=True)
        return 77
    session = Session(workdir, width=1600, height=600)
    game = Game(session, program, workdir)
    spaces = []

    def namespace(role):
        spaces.append(Netns(f"vxchat{role}-{os.getpid()}"))
        return spaces[-1]
    try:
        return play_out(game, [lambda: scenario(game, session, namespace),
                               lambda: launcher(game, session, namespace)],
                        "two copies: a game and a conversation in the chat panels; chat.exe first")
    finally:
        for space in spaces:
            space.delete()


def scenario(game, session, namespace):
    host_ns, joiner_ns = namespace("h"), namespace("j")
    veth(host_ns, "vexchat0", HOST_IP + "/24", joiner_ns, "vexchat1", JOINER_IP + "/24")

    a = game.start_copy("host", (10, 40), host_ns.name)
    wait_for("the host to listen on 1200", lambda: listening(a.pid))
    b = game.start_copy("joiner", (800, 40), joiner_ns.name)
    wait_for("the joiner to listen on 1200", lambda: listening(b.pid))
    join(game, b, HOST_IP, linked=lambda: established(a.pid) and established(b.pid))

    # The joiner takes O; the host opens the game.
    game.choose_o(b)
    marks_of = {"host": "X", "joiner": "O"}
    game.play([(a, 1)], marks_of)

    # Both open their chat; the joiner's listener is on from then on.
    game.open_chat(b)
    game.open_chat(a)
    game.save("panels-open")
    game.say(a, "hallo")
    game.expect_memo(b, "Partner: hallo")
    game.say(b, "hoi")
    game.expect_memo(a, "Ik: hallo\nPartner: hoi")
    game.expect_memo(b, "Partner: hallo\nIk: hoi")

    # The game goes on over the same link.
    if not (established(a.pid) and established(b.pid)):
        raise Failure("the game link dropped while the two chatted")
    game.play([(b, 5), (a, 9)], marks_of)
    game.save("chatted-and-played")

    # Closing the panel gives the window back its size.
    game.menu(a, "b", "o")
    wait_for("the host's window to shrink back",
             lambda: session.geometry(a.wid)[2] == CLOSED_WIDTH)


def launcher(game, session, namespace):
    """A chat.exe in the working directory is started; no panel opens."""
    ns = namespace("l")
    cwd = os.path.join(game.workdir, "launcher")
    os.makedirs(cwd, exist_ok=True)
    marker = os.path.join(cwd, "chat.exe started")
    with open(os.path.join(cwd, "chat.exe"), "w") as f:
        f.write(f"#!/bin/sh\n: > '{marker}'\n")
    os.chmod(os.path.join(cwd, "chat.exe"), 0o755)
    c = game.start_copy("launcher", (10, 40), ns.name)
    game.menu(c, "b", "o")
    wait_for("chat.exe to start", lambda: os.path.exists(marker))
    time.sleep(1.0)  # room for a panel that should not come
    if session.geometry(c.wid)[2] != CLOSED_WIDTH:
        raise Failure("the chat panel opened although chat.exe was there")


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(run(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])))
