"""Two real copies of the program play each other as two people would.

The first copy hosts on port 1200; the second cannot bind it, closes the
message box that says so and joins 127.0.0.1 through the address dialog.
They play a win, a new game after the symbol swap won by the other side,
and a draw; then the host breaks the link, listens again and the joiner
reconnects with the address it remembered. Every step is checked on the
screen: marks and cell colours of both boards.

usage: two_copies.py PROGRAM WORKDIR [SCREENSHOT.png]
"""

import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from copies import Game, join, play_out  # noqa: E402
from netns import ESTABLISHED, LISTEN, enter_private, on_port, sockets  # noqa: E402
from xsession import Failure, Session, wait_for  # noqa: E402


def linked():
    # Both ends of one loopback connection on port 1200 show up.
    return sum(1200 in (local[1], remote[1]) for local, remote, _ in sockets(state=ESTABLISHED)) >= 2


def listening():
    return on_port("self", 1200, LISTEN)


def run(program, workdir, screenshot):
    session = Session(workdir)
    game = Game(session, program, workdir)
    return play_out(game, [lambda: scenario(game, session, screenshot)],
                    "two copies: win, swap, win, draw, break and reconnect all seen on screen")


def scenario(game, session, screenshot):
    if listening():
        raise Failure("port 1200 is already taken on this machine; end what holds it first")

    a = game.start_copy("host", (10, 40))
    wait_for("the host to listen on 1200", listening)

    b = game.start_copy("joiner", (413, 40))
    # The second copy cannot bind 1200 and says so in a message box.
    box = session.wait_window(b.pid, "Quillon")
    session.keys(box, "Return")
    session.wait_window_gone(b.pid, "Quillon")
    b.locate()
    game.cleared("at start")

    join(game, b, "127.0.0.1", linked)
    host_txt = os.path.join(game.workdir, "joiner", "host.txt")
    check_host_txt(host_txt)

    # The joiner takes O, so the host (X) opens.
    game.choose_o(b)
    time.sleep(0.3)
    if not linked():
        raise Failure("the link dropped when the joiner opened the Spel menu to choose O")

    # Game 1: the host wins the top row.
    marks_of = {"host": "X", "joiner": "O"}
    game.play([(a, 1), (b, 4), (a, 2), (b, 5)], marks_of)
    if screenshot:
        width = b.box[0] + b.box[2] - a.box[0]
        session.screenshot().save_png(screenshot, box=(a.box[0], a.box[1], width, a.box[3]))
    game.play([(a, 3)], marks_of, {"host": "gggwwwwww", "joiner": "rrrwwwwww"})

    # The symbols have swapped: the winner starts the next game.
    game.new_game(a)
    game.cleared("after Nieuw Spel of the winner")

    # Game 2: the joiner, now X, opens and wins the left column.
    marks_of = {"host": "O", "joiner": "X"}
    game.play([(b, 1), (a, 2), (b, 4), (a, 5), (b, 7)], marks_of,
              {"host": "rwwrwwrww", "joiner": "gwwgwwgww"})
    game.new_game(b)
    game.cleared("after game 2")

    # Game 3: the host is X again and the board fills without a line.
    marks_of = {"host": "X", "joiner": "O"}
    game.play([(a, 1), (b, 2), (a, 3), (b, 5), (a, 4), (b, 6), (a, 8), (b, 7), (a, 9)], marks_of)
    # After a draw either side may start again; the other answers in kind.
    game.new_game(b)
    game.cleared("after the draw")

    # The host breaks the link, listens again, and the joiner reconnects to
    # the address it remembered.
    game.menu(a, "b", "b")
    wait_for("the link to drop", lambda: not linked() and not listening())
    game.menu(a, "b", "l")
    wait_for("the host to listen again", listening)
    join(game, b, None, linked)
    check_host_txt(host_txt)

    # One move over the new link: the joiner holds X after the draw.
    game.play([(b, 5)], {"host": "O", "joiner": "X"})


def check_host_txt(path):
    try:
        with open(path, "rb") as f:
            content = f.read()
    except OSError:
        raise Failure(f"the joiner wrote no {path}")
    if content != b"127.0.0.1":
        raise Failure(f"host.txt holds {content!r}, not b'127.0.0.1'")


if __name__ == "__main__":
    # Ended from outside: unwind, so that the copies and Xvfb are ended too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    # A network namespace of its own, loopback alone, so that nothing the
    # copies send (a look for a router included) leaves the machine.
    if not enter_private(user_namespace=True):
        print("SKIPPED: cannot make a network namespace here (needs root or user namespaces)")
        sys.exit(77)
    sys.exit(run(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]),
                 sys.argv[3] if len(sys.argv) == 4 else None))
