"""The program as a screen reader reads it, through AT-SPI.

One copy runs on a private Xvfb display with a session bus and the
accessibility bus of its own, started the way a desktop starts them. A
real AT-SPI client (pyatspi, as the Orca screen reader uses it) reads the
copy's controls and listens to what it tells; the keys go in through the X
server as a person's would (xdotool), and a plain socket on the game port
plays the partner. Checked: every focusable control has a name of its own;
Tab reaches the board and the arrow keys move between cells; each cell
says whose turn it is; Enter sends the move; the partner's move, the game's end and the link's end are told
while the focus stays where it is; the chat panel's log and input line are
named.

As root the whole session runs in a network namespace of its own, so port
1200 is the test's alone; otherwise it uses the machine's loopback. The
session, the desktop and the reader are atspi.py's.

usage: /usr/bin/python3 a11y_client.py PROGRAM WORKDIR
"""

import os
import signal
import socket
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi import DESCRIPTION, FOCUSED, Reader, cell_name, check_names, run  # noqa: E402
from xsession import Failure  # noqa: E402

TITLE = "Vexmoor"
PORT = 1200


class Partner:
    """A plain socket on the copy's game port, playing the partner."""

    def __init__(self):
        self.sock = socket.create_connection(("127.0.0.1", PORT), timeout=10)
        self.sock.settimeout(10)
        self.got = b""

    def expect_move(self, n):
        want = f"{n}\r\n".encode()
        deadline = time.monotonic() + 10
        while not self.got.startswith(want):
            if time.monotonic() > deadline or len(self.got) >= len(want):
                raise Failure(f"the partner got {self.got!r}, not the move {want!r}")
            self.got += self.sock.recv(64)
        self.got = self.got[len(want):]

    def move(self, n):
        self.sock.sendall(f"{n}\r\n".encode())


def told(reader, since, *words):
    """The description changes told since event number `since`, and the one
    holding all `words` if there is one."""
    news = [e for e in reader.events[since:] if e[0] == DESCRIPTION and e[2]]
    return news, next((e for e in news if all(w in e[2] for w in words)), None)


def expect_told(reader, what, focus, *words):
    """Waits for news holding `words` on the focused cell `focus`, and checks
    that the focus never moved meanwhile."""
    since = len(reader.events)

    def arrived():
        return told(reader, since, *words)[1]
    try:
        event = reader.wait(what, arrived)
    except Failure:
        raise Failure(f"{what} was not told: description changes {told(reader, since)[0]}")
    if event[1] != focus:
        raise Failure(f"{what} was told on {event[1]!r}, not on the focused {focus!r}")
    moved = [e for e in reader.events[since:] if e[0] == FOCUSED]
    if moved or reader.focused() != focus:
        raise Failure(f"the focus moved while {what} was told: {moved}, now on {reader.focused()!r}")
    return event


def expect_turn(reader, name, *words):
    """Waits for the cell `name` to describe the turn in `words`."""
    def described():
        return next((n.description or "" for n, _ in reader.nodes() if n.name == name), "")
    reader.wait(f"{name!r} to say {words}", lambda: all(w in described() for w in words))


def keys(session, wid, *names):
    session.pressed += len(names)
    session.keys(wid, *names)


def expect_focus(reader, name, after):
    reader.wait(f"the focus on {name!r} after {after}", lambda: reader.focused() == name)


def walk(reader, session, wid, steps):
    """Presses each key and checks the cell the focus is on after it."""
    for key, n in steps:
        keys(session, wid, key)
        expect_focus(reader, cell_name(n), key)


def scenario(session, program, workdir):
    cwd = os.path.join(workdir, "copy")
    os.makedirs(cwd)
    session.env.update(QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    session.pressed = 0
    copy = session.start([program], cwd, "copy.log")
    wid = session.wait_window(copy.pid, TITLE)
    reader = Reader(copy.pid)
    reader.wait("the copy to listen", lambda: reader.named("Luisteren"))
    if reader.named("Luisteren mislukt"):
        raise Failure(f"port {PORT} is already taken on this machine; end what holds it first")

    controls = check_names(reader, "the main window")
    for n in range(1, 10):
        if ("text", cell_name(n)) not in controls:
            raise Failure(f"cell {n} is not named {cell_name(n)!r}: {controls}")
    if reader.named("Gewonnen: 0") == []:
        raise Failure("the won counter is not read with its label")

    partner = Partner()
    reader.wait("the link", lambda: reader.named("Verbonden met: 127.0.0.1"))

    # The board is first: the window's focus starts in its first cell, Tab
    # goes on in reading order; the arrows move in the grid, without wrapping.
    session.focus(wid)
    expect_focus(reader, cell_name(1), "the window took the focus")
    expect_turn(reader, cell_name(1), "Je speelt X", "aan zet")
    walk(reader, session, wid, [("Tab", 2), ("shift+Tab", 1), ("Left", 1), ("Up", 1),
                                ("Right", 2), ("Down", 5), ("Left", 4), ("Up", 1)])

    # One game: Enter plays the focused cell; a cell taken under the focus
    # hands it to the next free one; the partner's last move wins for him.
    pressed = session.pressed
    keys(session, wid, "Return")
    partner.expect_move(1)
    expect_focus(reader, cell_name(2), "the move on cell 1")
    expect_turn(reader, cell_name(2), "Je speelt X", "wacht op de zet van je partner")
    partner.move(5)
    expect_told(reader, "the partner's move", cell_name(2), "O", "vak 5", "midden")
    expect_focus(reader, cell_name(2), "the partner's move")
    if not reader.named(cell_name(5, "O")):
        raise Failure(f"cell 5 is not named {cell_name(5, 'O')!r} after the partner's move")
    walk(reader, session, wid, [("Down", 8), ("Right", 9)])   # over the taken cell 5
    keys(session, wid, "Return")
    partner.expect_move(9)
    expect_focus(reader, cell_name(8), "the move on the last cell")
    partner.move(3)
    expect_told(reader, "the partner's move", cell_name(8), "O", "vak 3")
    walk(reader, session, wid, [("Up", 2)])   # over 5
    keys(session, wid, "Return")
    partner.expect_move(2)
    expect_focus(reader, cell_name(4), "the move on cell 2")
    partner.move(7)
    expect_told(reader, "the game's end", cell_name(4), "O", "vak 7", "verloren")
    print(f"keys pressed for the game: {session.pressed - pressed}")
    for n in (3, 5, 7):
        if not reader.named(cell_name(n, "O", "winnende rij van de partner")):
            raise Failure(f"cell {n} does not say it is in the partner's completed line")

    # The link's end is told too.
    partner.sock.close()
    expect_told(reader, "the link's end", cell_name(4), "verbroken")

    # The chat panel, opened by Alt and its letters.
    keys(session, wid, "alt+b", "o")
    reader.wait("the chat panel", lambda: reader.named("Bericht aan de partner"))
    controls = check_names(reader, "the window with the chat panel")
    for name in ("Chatgesprek", "Bericht aan de partner", "Adres van de partner:"):
        if name not in [n for _, n in controls]:
            raise Failure(f"the chat panel has no control named {name!r}: {controls}")
    session.stop(copy)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(run(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), scenario))
