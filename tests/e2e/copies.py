"""A copy's game on the private display: starting copies, reading their
boards, chat panels and traces, and doing what a person does with them.
Shared by the drivers of two or more copies.
"""

import os
import subprocess
import time

from netns import in_netns
from xsession import GREEN, RED, WHITE, Board, Failure, near, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
TITLE = "Vexmoor"
# The window's width without and with its chat panel, and where the panel's
# log view and input line are in the client area.
CLOSED_WIDTH, PANEL_WIDTH = 393, 353
MEMO = (400, 227, 338, 182)
INPUT_Y = MEMO[1] + MEMO[3] + 3 + 11


def trace_lines(log):
    """(time, what, text) of every line a copy traced (VEXMOOR_TEST_TRACE)
    in log, and its other lines apart."""
    traced, other = [], []
    with open(log, errors="replace") as f:
        for line in f.read().splitlines():
            stamp, _, rest = line.partition(" ")
            what, sep, text = rest.partition(": ")
            try:
                traced.append((float(stamp), what, text)) if sep else other.append(line)
            except ValueError:
                other.append(line)
    return traced, other


class Game:
    """Copies of the program on one session, played as people play them,
    every step checked on the screen."""

    settings = None  # none set: the session's own folder

    def __init__(self, session, program, workdir):
        self.session = session
        self.program = program
        self.workdir = workdir
        self.shots = 0
        self.boards = []
        self.marks = ["."] * 9

    def start_copy(self, label, position, namespace=None, trace=False, timeout=20.0):
        """Starts a copy in a working directory of its own (in the named
        network namespace, if one is given) and puts its window at position.
        With trace the copy traces what it shows (VEXMOOR_TEST_TRACE), read
        by trace(); its log is board.log, its process board.proc."""
        cwd = os.path.join(self.workdir, label)
        os.makedirs(cwd, exist_ok=True)
        log = f"{label}.log"
        env = {}
        if trace:
            env.update(VEXMOOR_TEST_TRACE="1", LSAN_OPTIONS=f"suppressions={HERE}/lan-lsan.supp")
        if self.settings:
            env["XDG_CONFIG_HOME"] = os.path.join(self.settings, label)
        started = time.monotonic()
        proc = self.session.start(in_netns(namespace, [self.program]), cwd, log, env)
        wid = self.session.wait_window(proc.pid, TITLE, timeout)
        self.session.xdo("windowmove", "--sync", wid, *position)
        board = Board(self.session, proc.pid, wid, label)
        board.log = os.path.join(self.workdir, log)
        board.started = started
        board.proc = proc
        self.boards.append(board)
        return board

    def fresh_settings(self, step):
        """Each step's copies start with no remembered choices; a copy
        started again within the step finds its own."""
        self.settings = os.path.join(self.workdir, "settings", step)

    def trace(self, board, kind):
        """Every text of a kind ("internet", "status", ...) the copy traced,
        with the monotonic time."""
        return [(t, text) for t, what, text in trace_lines(board.log)[0] if what == kind]

    def exit(self, board, timeout=30.0):
        """Bestand > Afsluiten; the copy must end with status 0."""
        self.menu(board, "b", "a")
        if board.proc.wait(timeout) != 0:
            raise Failure(f"the {board.label} ended with status {board.proc.returncode}")
        self.boards.remove(board)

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

    # ---- the chat panel

    def open_chat(self, board):
        self.menu(board, "b", "o")
        wait_for(f"the window of the {board.label} to grow for its chat panel",
                 lambda: self.session.geometry(board.wid)[2] == CLOSED_WIDTH + PANEL_WIDTH)
        board.locate()

    def say(self, board, text):
        """Clicks into the panel's input line and types a line."""
        self.session.click(board.box[0] + MEMO[0] + 60, board.client_top + INPUT_Y)
        self.session.type_text(board.wid, text)
        self.session.keys(board.wid, "Return")

    def memo_text(self, board):
        """What the chat log view shows, copied to the clipboard as a person would."""
        self.session.click(board.box[0] + MEMO[0] + 60, board.client_top + MEMO[1] + 40)
        self.session.keys(board.wid, "ctrl+a", "ctrl+c")
        result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.session.env,
                                capture_output=True, timeout=15)
        return result.stdout.decode("utf-8", "replace")

    def expect_memo(self, board, text):
        seen = []

        def shows():
            seen.append(self.memo_text(board))
            return seen[-1] == text
        try:
            wait_for(f"the chat log view of the {board.label} to show {text!r}", shows, timeout=20,
                     interval=0.5)
        except Failure as failure:
            raise Failure(f"{failure}; it shows {seen[-1] if seen else ''!r}")


def join(game, board, address, linked):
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
