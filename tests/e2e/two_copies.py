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
from xsession import GREEN, RED, WHITE, Board, Failure, Session, near, wait_for  # noqa: E402

TITLE = "Vexmoor"
PORT_HEX = "04B0"   # 1200
TCP_LISTEN, TCP_ESTABLISHED = "0A", "01"


def port_states(pid="self"):
    """The TCP states of local sockets on port 1200, from /proc/net as the
    process pid sees it (its network namespace)."""
    states = []
    for table in (f"/proc/{pid}/net/tcp", f"/proc/{pid}/net/tcp6"):
        try:
            with open(table) as f:
                rows = f.read().splitlines()[1:]
        except OSError:
            continue
        for row in rows:
            fields = row.split()
            if fields[1].endswith(":" + PORT_HEX) or fields[2].endswith(":" + PORT_HEX):
                states.append(fields[3])
    return states


def linked():
    # Both ends of one loopback connection show up.
    return port_states().count(TCP_ESTABLISHED) >= 2


def listening():
    return TCP_LISTEN in port_states()


class Game:
    def __init__(self, session, program, workdir):
        self.session = session
        self.program = program
        self.workdir = workdir
        self.shots = 0
        self.boards = []
        self.marks = ["."] * 9

    def start_copy(self, label, position):
        """Starts a copy in a working directory of its own and puts its
        window at position."""
        cwd = os.path.join(self.workdir, label)
        os.makedirs(cwd, exist_ok=True)
        proc = self.session.start([self.program], cwd, f"{label}.log")
        wid = self.session.wait_window(proc.pid, TITLE)
        self.session.xdo("windowmove", "--sync", wid, *position)
        board = Board(self.session, proc.pid, wid, label)
        self.boards.append(board)
        return board

    # ---- what a person sees

    def look(self, board, expect, colours=None):
        """True when every cell of board shows the mark in expect (a string
        of nine ".", "X" or "O") and the colour in colours (nine "w", "g" or
        "r"; all window colour when not given)."""
        image = self.session.screenshot()
        colours = colours or "w" * 9
        wanted = {"w": WHITE, "g": GREEN, "r": RED}
        for n in range(1, 10):
            background, mark = board.cell(image, n)
            if (mark or ".") != expect[n - 1] or not near(background, wanted[colours[n - 1]]):
                return False
        return True

    def expect(self, board, marks, colours=None, what=None, timeout=10.0):
        try:
            wait_for(what or f"{board.label} to show {marks} {colours or ''}",
                     lambda: self.look(board, marks, colours), timeout)
        except Failure as failure:
            self.describe(board)
            raise failure

    def describe(self, board):
        image = self.session.screenshot()
        seen = [board.cell(image, n) for n in range(1, 10)]
        print(f"  {board.label} shows: "
              + " ".join(f"{n}:{mark or '.'}{background}" for n, (background, mark)
                         in enumerate(seen, 1)), flush=True)

    def save(self, label):
        self.shots += 1
        path = os.path.join(self.workdir, f"{self.shots:02d}-{label}.png")
        self.session.screenshot().save_png(path)
        return path

    # ---- what a person does

    def menu(self, board, access_key, *items):
        self.session.keys(board.wid, f"alt+{access_key}", *items)

    def choose_o(self, board):
        self.menu(board, "s", "Down", "Return")

    def new_game(self, board):
        self.menu(board, "s", "Down", "Down", "Return")

    def play(self, moves, marks_of, colours=None):
        """Plays moves, a list of (board, cell); marks_of[label] is the letter
        that a board shows for its own marks. As the two copies hold
        different symbols, both boards show the same marks after each move.
        colours[label] is what each board's cells look like after the last
        move; before it they keep the window colour."""
        for i, (board, n) in enumerate(moves):
            self.session.click(*board.cell_centre(n))
            self.marks[n - 1] = marks_of[board.label]
            last = i == len(moves) - 1
            for seen in self.boards:
                self.expect(seen, "".join(self.marks), (colours or {}).get(seen.label) if last
                            else None, what=f"move {n} of the {board.label} "
                            f"on the board of the {seen.label}")

    def cleared(self, what):
        self.marks = ["."] * 9
        for board in self.boards:
            self.expect(board, "." * 9, what=f"an empty board on the {board.label} {what}")


def play_out(game, steps, done):
    """Runs steps (callables) in order; a failure is told with a screenshot.
    Every copy and the X server are ended on every way out."""
    try:
        for step in steps:
            step()
    except Failure as failure:
        path = game.save("failure")
        print(f"FAILED: {failure}\n  screenshot: {os.path.basename(path)}", flush=True)
        return 1
    finally:
        game.session.close()
    print(done, flush=True)
    return 0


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

    join(game, b, address="127.0.0.1")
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
    join(game, b, address=None)
    check_host_txt(host_txt)

    # One move over the new link: the joiner holds X after the draw.
    game.play([(b, 5)], {"host": "O", "joiner": "X"})


def join(game, board, address, linked=linked):
    """Bestand > Verbinden...: types address, or confirms the one offered;
    then waits until linked() holds."""
    session = game.session
    game.menu(board, "b", "v")
    dialog = session.wait_window(board.pid, "IP-adres")
    if address is not None:
        session.keys(dialog, "ctrl+a")
        session.type_text(dialog, address)
    session.keys(dialog, "Return")
    session.wait_window_gone(board.pid, "IP-adres")
    wait_for("the joiner to be linked to the host", linked)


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
    sys.exit(run(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]),
                 sys.argv[3] if len(sys.argv) == 4 else None))
