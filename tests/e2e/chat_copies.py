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
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from two_copies import Game, TITLE, join, play_out, port_states  # noqa: E402
from xsession import Board, Failure, Session, _die_with_parent, wait_for  # noqa: E402

NET = "10.213.7."
HOST_IP, JOINER_IP = NET + "1", NET + "2"
CLOSED_WIDTH, PANEL_WIDTH = 393, 353
MEMO = (400, 227, 338, 182)     # in the client area
INPUT_Y = MEMO[1] + MEMO[3] + 3 + 11


class Namespaces:
    """Network namespaces held open by a sleeping process each; they go
    when those processes end, and with them the veth pair."""

    def __init__(self, session):
        self.session = session

    def new(self):
        proc = subprocess.Popen(["unshare", "--net", "--", "sleep", "3600"],
                                stdin=subprocess.DEVNULL, preexec_fn=_die_with_parent)
        self.session.procs.append(proc)
        path = f"/proc/{proc.pid}/ns/net"
        wait_for("a new network namespace", lambda: os.readlink(path) != os.readlink(
            "/proc/self/ns/net"), timeout=10)
        self.run(proc.pid, "ip", "link", "set", "lo", "up")
        return proc.pid

    def run(self, pid, *argv):
        subprocess.run(["nsenter", f"--net=/proc/{pid}/ns/net", "--", *argv], check=True,
                       timeout=15, capture_output=True)

    def link(self, a, b):
        subprocess.run(["ip", "link", "add", "vexchat0", "netns", str(a), "type", "veth",
                        "peer", "name", "vexchat1", "netns", str(b)], check=True, timeout=15,
                       capture_output=True)
        for pid, dev, ip in ((a, "vexchat0", HOST_IP), (b, "vexchat1", JOINER_IP)):
            self.run(pid, "ip", "addr", "add", ip + "/24", "dev", dev)
            self.run(pid, "ip", "link", "set", dev, "up")


def in_namespace(pid, program):
    return ["nsenter", f"--net=/proc/{pid}/ns/net", "--", program]


def established(pid):
    return "01" in port_states(pid)


def listening(pid):
    return "0A" in port_states(pid)


class ChatGame(Game):
    def start_in(self, label, position, ns):
        cwd = os.path.join(self.workdir, label)
        os.makedirs(cwd, exist_ok=True)
        proc = self.session.start(in_namespace(ns, self.program), cwd, f"{label}.log")
        wid = self.session.wait_window(proc.pid, TITLE)
        self.session.xdo("windowmove", "--sync", wid, *position)
        board = Board(self.session, proc.pid, wid, label)
        self.boards.append(board)
        return board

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


def run(program, workdir):
    if shutil.which("chat.exe"):
        raise SystemExit(f"a chat.exe is on the search path ({shutil.which('chat.exe')}); "
                         "this test needs a machine without one")
    probe = subprocess.run(["unshare", "--net", "--", "true"], capture_output=True)
    if probe.returncode != 0:
        print("SKIPPED: cannot make network namespaces here (needs root)", flush=True)
        return 77
    session = Session(workdir, width=1600, height=600)
    game = ChatGame(session, program, workdir)
    return play_out(game, [lambda: scenario(game, session), lambda: launcher(game, session)],
                    "two copies: a game and a conversation in the chat panels; chat.exe first")


def scenario(game, session):
    spaces = Namespaces(session)
    host_ns, joiner_ns = spaces.new(), spaces.new()
    spaces.link(host_ns, joiner_ns)

    a = game.start_in("host", (10, 40), host_ns)
    wait_for("the host to listen on 1200", lambda: listening(host_ns))
    b = game.start_in("joiner", (800, 40), joiner_ns)
    wait_for("the joiner to listen on 1200", lambda: listening(joiner_ns))
    join(game, b, HOST_IP, linked=lambda: established(host_ns) and established(joiner_ns))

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
    if not (established(host_ns) and established(joiner_ns)):
        raise Failure("the game link dropped while the two chatted")
    game.play([(b, 5), (a, 9)], marks_of)
    game.save("chatted-and-played")

    # Closing the panel gives the window back its size.
    game.menu(a, "b", "o")
    wait_for("the host's window to shrink back",
             lambda: session.geometry(a.wid)[2] == CLOSED_WIDTH)


def launcher(game, session):
    """A chat.exe in the working directory is started; no panel opens."""
    spaces = Namespaces(session)
    ns = spaces.new()
    cwd = os.path.join(game.workdir, "launcher")
    os.makedirs(cwd, exist_ok=True)
    marker = os.path.join(cwd, "chat.exe started")
    with open(os.path.join(cwd, "chat.exe"), "w") as f:
        f.write(f"#!/bin/sh\n: > '{marker}'\n")
    os.chmod(os.path.join(cwd, "chat.exe"), 0o755)
    c = game.start_in("launcher", (10, 40), ns)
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
