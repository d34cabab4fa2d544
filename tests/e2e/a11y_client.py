"""The program as a screen reader reads it, through AT-SPI.

One copy runs on a private Xvfb display with a session bus and the
accessibility bus of its own, started the way a desktop starts them. A
real AT-SPI client (pyatspi, as the Orca screen reader uses it) reads the
copy's controls and listens to what it tells; the keys go in through the X
server as a person's would (xdotool), and a plain socket on the game port
plays the partner. Checked: every focusable control has a name of its own;
Tab reaches the board and the arrow keys move between cells; Enter sends
the move; the partner's move, the game's end and the link's end are told
while the focus stays where it is; the chat panel's log and input line are
named.

As root the whole session runs in a network namespace of its own, so port
1200 is the test's alone; otherwise it uses the machine's loopback. The
session, the desktop and the reader serve language_client.py too.

usage: /usr/bin/python3 a11y_client.py PROGRAM WORKDIR
"""

import ctypes
import os
import shutil
import signal
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import Failure, Session, wait_for  # noqa: E402

TITLE = "Vexmoor"
PORT = 1200
CLONE_NEWNET = 0x40000000
PR_SET_CHILD_SUBREAPER = 36
PLACES = ["linksboven", "middenboven", "rechtsboven", "linksmidden", "midden",
          "rechtsmidden", "linksonder", "middenonder", "rechtsonder"]
DESCRIPTION = "object:property-change:accessible-description"
FOCUSED = "object:state-changed:focused"
# What a screen reader listens to; every one of them is recorded.
EVENTS = ["object:", "window:", "focus:"]


def private_network():
    """A network namespace of the test's own, where one can be made."""
    if os.geteuid() != 0 or not shutil.which("ip"):
        return False
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(CLONE_NEWNET) != 0:
        return False
    return os.system("ip link set lo up") == 0


def descendants(pid):
    """Every process below pid, children first found first."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        parents.setdefault(ppid, []).append(int(entry))
    found, queue = [], [pid]
    while queue:
        for child in parents.get(queue.pop(0), []):
            found.append(child)
            queue.append(child)
    return found


class Desktop:
    """The buses a desktop session has, started on the session's display:
    a session bus, and the accessibility bus its launcher starts."""

    def __init__(self, session, workdir):
        self.session = session
        address = "unix:path=" + os.path.join(workdir, "session-bus")
        session.env["DBUS_SESSION_BUS_ADDRESS"] = address
        # The client below finds both buses through these, as on a desktop.
        os.environ.update(DISPLAY=session.display, DBUS_SESSION_BUS_ADDRESS=address)
        self.bus = session.start(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                  "--address=" + address], workdir, "session-bus.log")
        wait_for("the session bus", lambda: os.path.exists(address[len("unix:path="):]))
        self.launcher = session.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                      workdir, "at-spi.log")
        # Asked whether the launcher holds its name, not for the address:
        # asking the name itself would have the bus start a launcher of its own.
        wait_for("the accessibility bus", lambda: "true" in subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
            capture_output=True, text=True).stdout, timeout=20)

    def close(self):
        """Ends the session's processes, then what the buses started (the
        accessibility bus, the registry): this process is their reaper, so
        each is ended and reaped by its process id."""
        self.session.close()
        left = descendants(os.getpid())
        for pid in left:
            os.kill(pid, signal.SIGTERM)
        deadline = time.monotonic() + 5
        for pid in left:
            while os.waitpid(pid, os.WNOHANG) == (0, 0):
                if time.monotonic() > deadline:
                    os.kill(pid, signal.SIGKILL)
                time.sleep(0.02)


class Reader:
    """The screen reader's side: the copy's accessible tree and what it tells."""

    def __init__(self, pid):
        import pyatspi
        from gi.repository import GLib
        self.pyatspi = pyatspi
        self.context = GLib.MainContext.default()
        self.events = []
        self.popup = None   # the popup menu shown last
        self._listener = self._heard
        pyatspi.Registry.registerEventListener(self._listener, *EVENTS)
        desktop = pyatspi.Registry.getDesktop(0)
        self.app = self.wait("the copy on the accessibility bus", lambda: next(
            (a for a in desktop if a is not None and a.get_process_id() == pid), None), timeout=20)

    def close(self):
        """Stops listening, so that a reader of the next copy hears alone."""
        self.pyatspi.Registry.deregisterEventListener(self._listener, *EVENTS)

    def _heard(self, event):
        self.events.append(self._record(event))
        # A popup menu that is no window's child (a context menu) is found
        # only this way, as a screen reader finds it.
        try:
            if (event.type == "object:state-changed:showing" and event.detail1
                    and event.source.getRole() == self.pyatspi.ROLE_POPUP_MENU):
                self.popup = event.source
        except Exception:  # gone meanwhile
            pass

    @staticmethod
    def _record(event):
        """(type, source's name, what changed): a description as the screen
        reader reads it from the source when told that it changed."""
        try:
            source = event.source
            told = source.description if event.type == DESCRIPTION else str(event.any_data or "")
            return event.type, source.name, told
        except Exception:  # gone meanwhile
            return event.type, None, ""

    def pump(self, seconds=0.0):
        end = time.monotonic() + seconds
        while True:
            while self.context.iteration(False):
                pass
            if time.monotonic() >= end:
                return
            time.sleep(0.01)

    def wait(self, what, condition, timeout=10.0):
        def step():
            self.pump()
            return condition()
        return wait_for(what, step, timeout)

    def nodes(self):
        """Every node of the copy's tree, with its state set."""
        found = []

        def walk(node):
            found.append((node, node.getState()))
            for i in range(node.childCount):
                child = node.getChildAtIndex(i)
                if child is not None:
                    walk(child)
        walk(self.app)
        return found

    def controls(self):
        """(role, name) of every control the focus can reach now."""
        S = self.pyatspi
        return [(n.getRoleName(), n.name) for n, state in self.nodes()
                if state.contains(S.STATE_FOCUSABLE) and state.contains(S.STATE_SHOWING)
                and n.getRole() not in (S.ROLE_MENU_ITEM, S.ROLE_MENU, S.ROLE_MENU_BAR)]

    def focused(self):
        S = self.pyatspi
        for node, state in self.nodes():
            if state.contains(S.STATE_FOCUSED) and node.getRole() != S.ROLE_FRAME:
                return node.name
        return None

    def named(self, prefix):
        return [n.name for n, _ in self.nodes() if (n.name or "").startswith(prefix)]


def cell_name(n, content="leeg", line=""):
    return f"Vak {n}, {PLACES[n - 1]}: {content}" + (f", {line}" if line else "")


def check_names(reader, what):
    controls = reader.controls()
    unnamed = [role for role, name in controls if not name]
    names = [name for _, name in controls if name]
    twice = sorted({name for name in names if names.count(name) > 1})
    if unnamed or twice:
        raise Failure(f"{what}: controls without a name: {unnamed}; names used twice: {twice}")
    return controls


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
    walk(reader, session, wid, [("Tab", 2), ("shift+Tab", 1), ("Left", 1), ("Up", 1),
                                ("Right", 2), ("Down", 5), ("Left", 4), ("Up", 1)])

    # One game: Enter plays the focused cell; a cell taken under the focus
    # hands it to the next free one; the partner's last move wins for him.
    pressed = session.pressed
    keys(session, wid, "Return")
    partner.expect_move(1)
    expect_focus(reader, cell_name(2), "the move on cell 1")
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


def run(program, workdir, scenario=scenario):
    # Processes the buses start and leave behind become this one's children.
    ctypes.CDLL(None).prctl(PR_SET_CHILD_SUBREAPER, 1)
    private = private_network()
    print(f"network: {'a namespace of its own' if private else 'the machine loopback'}")
    session = Session(workdir)
    desktop = None
    try:
        desktop = Desktop(session, workdir)
        scenario(session, program, workdir)
        print("PASS")
        return 0
    except Failure as failure:
        print(f"FAIL: {failure}")
        return 1
    finally:
        if desktop:
            desktop.close()
        else:
            session.close()


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(run(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])))
