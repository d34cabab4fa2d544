"""Joining a partner whose computer is off never freezes the window.

Run by run_silent.sh as root, which makes the copy's network namespace:
10.9.0.1/24 on one end of a veth pair whose other end, in a second
namespace, is up with no address at all, and a permanent neighbour entry
for 10.9.0.2 with a MAC address nobody has. Every SYN to 10.9.0.2 leaves
the copy's namespace and vanishes; nothing ever answers, not even with a
refusal, as with a partner's computer switched off.

Each attempt starts as a person starts it: Bestand > Verbinden...,
"10.9.0.2" typed in the address dialog, Return. The copy's SYN to
10.9.0.2:1200 waiting for an answer (SYN_SENT in its /proc/PID/net/tcp)
tells that the attempt runs; the trace tells what the status bar shows.

  - the UI thread: /proc/PID/task/PID/syscall, sampled every 10 ms for
    3 s, never shows the main thread in connect() (x86_64 syscall 42),
    where a blocking connect to a silent address sits for two minutes. A
    numeric address needs no lookup, so no name-service traffic is waited
    on either; connect is the call to check. At least half the samples must
    find the thread waiting for events (poll, ppoll, epoll_wait or
    epoll_pwait): a thread that loops while it connects is no better than
    one that blocks.
  - a menu: during that attempt, Alt+B opens "Bestand"; the time from the
    key press (XTEST) to the popup being mapped (MapNotify) is measured
    three times. The status bar says "Verbinden met 10.9.0.2...".
  - Afsluiten: a fresh attempt; Bestand > Afsluiten ends the program.
  - left alone: another attempt ends after the copy's bound of 10 s with a
    message box (title "Quillon") whose text, as a screen reader reads it
    (AT-SPI, through atspi.py's desktop buses and reader; this copy alone
    runs with its accessibility on), is ">>>kon niet verbinden: Connection
    timed out"; the box is not there before the bound.

The issue's figures for a responsive window are 100 ms to an open menu and
1 s to an ended program. Checked as hard limits they would fail on a busy
2-core machine (or under AddressSanitizer, whose exit alone may take that
long), so the suite checks the middle of three menu timings and the exit
against PROMPT, several seconds: a frozen window misses that by minutes.
The figures measured are printed beside the issue's; with --strict (or
SILENT_STRICT=1) the issue's figures are the limits, for a quiet machine.

Every check runs and says PASS or FAIL; the driver fails when any did.

usage: silent_address.py PROGRAM WORKDIR NAMESPACE [--strict]
"""

import collections
import os
import re
import signal
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from atspi import Desktop, Reader, become_subreaper  # noqa: E402
from copies import Game  # noqa: E402
from netns import SYN_SENT, sockets  # noqa: E402
from xsession import Failure, MapWatch, Session, wait_for  # noqa: E402

SILENT = "10.9.0.2"
GUARD = 30.0        # hang guard for what should take a second or two
CONNECTING = f"Verbinden met {SILENT}..."
TIMED_OUT = ">>>kon niet verbinden: Connection timed out"
BOX = "Quillon"
BOUND = 10.0        # the copy's bound for an attempt
# The status is traced just before the attempt's clock starts, so the box
# comes at least BOUND after it; EARLY is slack for a copy that traces late.
EARLY = 1.0
PROMPT = 5.0        # "at once" to a person on a busy machine
ISSUE_MENU, ISSUE_EXIT = 0.1, 1.0
CONNECT = 42
WAITING = {7, 271, 232, 281}    # poll, ppoll, epoll_wait, epoll_pwait
SAMPLES, SAMPLE_EVERY = 300, 0.01


class SilentGame(Game):
    def __init__(self, session, program, workdir, namespace, strict):
        super().__init__(session, program, workdir)
        self.namespace = namespace
        self.strict = strict
        self.watch = MapWatch(session.display)
        self.failed = []

    def check(self, name, step):
        """Runs one check; a failure is told with a screenshot and the next
        check still runs. Returns whether it passed."""
        try:
            step()
        except Failure as failure:
            path = self.save(re.sub(r"\W+", "-", name).strip("-"))
            print(f"FAIL  {name}: {failure}\n  screenshot: {os.path.basename(path)}", flush=True)
            self.failed.append(name)
            return False
        print(f"PASS  {name}", flush=True)
        return True

    def on_one_copy(self, label, checks, screen_reader=False):
        """Starts a copy's attempt, runs checks (name, step(board)) on it and
        ends the copy."""
        board = []
        try:
            if self.check(f"the {label} copy's SYN to {SILENT} is out",
                          lambda: board.append(self.attempt(label, screen_reader))):
                for name, step in checks:
                    self.check(name, lambda: step(board[0]))
        finally:
            for copy in list(self.boards):
                self.session.stop(copy.proc)
                self.boards.remove(copy)

    def attempt(self, label, screen_reader=False):
        """Starts a copy and has it join the silent address; returns its
        board once its SYN is out."""
        if screen_reader:
            self.session.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        try:
            board = self.start_copy(label, (10, 40), self.namespace, trace=True, timeout=GUARD)
        finally:
            self.session.env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        self.menu(board, "b", "v")
        dialog = self.session.wait_window(board.pid, "IP-adres", timeout=GUARD)
        self.session.keys(dialog, "ctrl+a")
        self.session.type_text(dialog, SILENT)
        self.session.keys(dialog, "Return")
        board.returned = time.monotonic()
        wait_for(f"the {label}'s SYN to {SILENT}:1200", lambda: syn_sent(board.pid), GUARD)
        return board

    def still_trying(self, board, what):
        if not syn_sent(board.pid) or self.session.windows(board.pid, BOX):
            raise Failure(f"the attempt was over before {what}; nothing was measured during it")

    def limit(self, issue):
        return issue if self.strict else PROMPT

    # ---- the checks

    def ui_thread(self, board):
        path = f"/proc/{board.pid}/task/{board.pid}/syscall"
        seen = collections.Counter()
        for _ in range(SAMPLES):
            try:
                with open(path) as f:
                    first = f.read().split(" ", 1)[0].strip()
            except OSError:
                raise Failure(f"the copy ended while its main thread was sampled ({dict(seen)})")
            seen[int(first) if first.lstrip("-").isdigit() else first] += 1
            time.sleep(SAMPLE_EVERY)
        self.still_trying(board, "the samples were taken")
        told = ", ".join(f"{key}: {count}" for key, count in seen.most_common())
        print(f"  main thread's system calls over {SAMPLES} samples: {told}", flush=True)
        if seen[CONNECT]:
            raise Failure(f"the UI thread was inside connect() in {seen[CONNECT]} of {SAMPLES} "
                          "samples: the window is frozen while it connects")
        waiting = sum(seen[n] for n in WAITING)
        if waiting * 2 < SAMPLES:
            raise Failure(f"the UI thread waited for events in only {waiting} of {SAMPLES} "
                          "samples while the attempt ran")

    def menu_opens(self, board):
        self.session.focus(board.wid)
        took = []
        for _ in range(3):
            self.watch.drain()
            pressed = self.watch.press("Alt_L", "b")
            popup = self.watch.wait_popup(PROMPT)
            if popup is None:
                raise Failure(f"Alt+B opened no menu within {PROMPT:.0f} s while it connects "
                              f"(opened before: {fmt(took)})")
            took.append(popup[1] - pressed)
            self.watch.press("Escape")
            if not self.watch.wait_unmapped(popup[0], PROMPT):
                raise Failure(f"Escape did not close the menu within {PROMPT:.0f} s")
        self.still_trying(board, "the menu was opened three times")
        middle = statistics.median(took)
        limit = self.limit(ISSUE_MENU)
        print(f"  Alt+B to the Bestand menu mapped: {fmt(took)}, median {middle * 1000:.0f} ms "
              f"(the issue's bound: {ISSUE_MENU * 1000:.0f} ms)", flush=True)
        # The middle of three, so that one scheduling hiccup does not decide.
        if middle > limit:
            raise Failure(f"the menu took {middle * 1000:.0f} ms (median of three), more than "
                          f"{limit * 1000:.0f} ms")

    def status_says(self, board):
        try:
            wait_for(f"the status bar to say {CONNECTING!r}",
                     lambda: self.statuses(board)[-1:] == [CONNECTING], GUARD)
        except Failure as failure:
            raise Failure(f"{failure}; it said {self.statuses(board)}")
        self.still_trying(board, "the status bar was read")

    def exit_ends(self, board):
        pressed = time.monotonic()
        self.menu(board, "b", "a")
        limit = self.limit(ISSUE_EXIT)
        try:
            status = board.proc.wait(limit)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program still runs {limit:.0f} s after Bestand > Afsluiten "
                          "during an attempt")
        took = time.monotonic() - pressed
        print(f"  Afsluiten to the program's end: {took:.2f} s (the issue's bound: "
              f"{ISSUE_EXIT:.0f} s)", flush=True)
        if status != 0:
            raise Failure(f"the program ended with status {status} after Afsluiten")

    def left_alone(self, board):
        try:
            box = self.session.wait_window(board.pid, BOX, timeout=BOUND + GUARD)
        except Failure as failure:
            raise Failure(f"{failure}: the attempt was not ended by the copy's bound of "
                          f"{BOUND:.0f} s")
        came = time.monotonic()
        since = [when for when, text in self.statuses_timed(board) if text == CONNECTING]
        start = since[-1] if since else board.returned
        print(f"  the box came {came - start:.1f} s after the status said {CONNECTING!r}",
              flush=True)
        if came - start < BOUND - EARLY:
            raise Failure(f"the attempt gave up after {came - start:.1f} s, before the bound "
                          f"of {BOUND:.0f} s")
        text = self.box_text(board)
        if text != [TIMED_OUT]:
            raise Failure(f"the box says {text!r}, not {TIMED_OUT!r}")
        self.session.keys(box, "Return")
        self.session.wait_window_gone(board.pid, BOX, timeout=GUARD)

    def box_text(self, board):
        """What a screen reader reads in the copy's box: the names of its
        labels that are not empty (the text; the icon's label has none)."""
        reader = Reader(board.pid)
        S = reader.pyatspi
        seen = []

        def labels():
            seen[:] = []
            for node, _ in reader.nodes():
                if node.getRole() in (S.ROLE_ALERT, S.ROLE_DIALOG) and node.name == BOX:
                    seen.extend(child.name for child in node
                                if child is not None and child.getRole() == S.ROLE_LABEL
                                and child.name)
            return seen
        try:
            reader.wait("the box to be read", labels, GUARD)
        except Failure as failure:
            raise Failure(f"{failure}: the copy's tree holds no box {BOX!r} with a text")
        return list(seen)

    # ---- what the copy traced

    def statuses_timed(self, board):
        return self.trace(board, "status")

    def statuses(self, board):
        return [text for _, text in self.statuses_timed(board)]


def syn_sent(pid):
    """Whether the process's namespace has a SYN to the silent address out."""
    return any(remote == (SILENT, 1200) for _, remote, _ in sockets(pid, SYN_SENT))


def fmt(times):
    return ", ".join(f"{t * 1000:.0f} ms" for t in times) or "none"


def run(program, workdir, namespace, strict):
    become_subreaper()
    session = Session(workdir)
    try:
        desktop = Desktop(session, workdir)
    except Failure:
        session.close()
        raise
    game = SilentGame(session, program, workdir, namespace, strict)
    try:
        game.on_one_copy("first", [("the UI thread is never in connect()", game.ui_thread),
                                   ("a menu opens while it connects", game.menu_opens),
                                   (f"the status bar says {CONNECTING!r}", game.status_says)])
        game.on_one_copy("second", [("Afsluiten ends the program during an attempt",
                                     game.exit_ends)])
        game.on_one_copy("third", [(f"an attempt left alone ends after {BOUND:.0f} s with a box",
                                    game.left_alone)], screen_reader=True)
    finally:
        game.watch.close()
        desktop.close()
    if game.failed:
        print(f"FAILED: {len(game.failed)} check(s): {'; '.join(game.failed)}", flush=True)
        return 1
    print("a silent address: the UI thread never in connect(), a menu opens, Afsluiten ends it, "
          f"the attempt ends after {BOUND:.0f} s with its box", flush=True)
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    args = sys.argv[1:]
    strict = "--strict" in args or os.environ.get("SILENT_STRICT") == "1"
    args = [a for a in args if a != "--strict"]
    if len(args) != 3:
        sys.exit(__doc__)
    sys.exit(run(os.path.abspath(args[0]), os.path.abspath(args[1]), args[2], strict))
