"""A screen reader's view of a copy, through AT-SPI.

The buses a desktop session has (a session bus and the accessibility bus
its launcher starts) on the private display, and a real AT-SPI client
(pyatspi, as the Orca screen reader uses it) that reads a copy's tree and
hears what it tells. Debian's client library, for /usr/bin/python3.
"""

import ctypes
import os
import signal
import subprocess
import time

from netns import enter_private
from xsession import Failure, Session, wait_for

PR_SET_CHILD_SUBREAPER = 36
PLACES = ["linksboven", "middenboven", "rechtsboven", "linksmidden", "midden",
          "rechtsmidden", "linksonder", "middenonder", "rechtsonder"]
DESCRIPTION = "object:property-change:accessible-description"
FOCUSED = "object:state-changed:focused"
# What a screen reader listens to; every one of them is recorded.
EVENTS = ["object:", "window:", "focus:"]


def become_subreaper():
    """Processes the buses start and leave behind become this one's children."""
    ctypes.CDLL(None).prctl(PR_SET_CHILD_SUBREAPER, 1)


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

    # A bound, not a pace: what a copy shows arrives in well under a second
    # on a quiet machine, and a sanitizer build on a busy one may take many.
    def wait(self, what, condition, timeout=30.0):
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


def run(program, workdir, scenario):
    """Runs scenario(session, program, workdir) on a session with the
    desktop's buses; as root in a network namespace of its own, so that
    port 1200 is the test's alone. PASS or FAIL: returns the exit status."""
    become_subreaper()
    private = enter_private()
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
