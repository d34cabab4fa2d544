"""A copy behind a home router is reached from the internet.

Run by run_internet.sh as root. The router lab (tests/support/router_lab.sh)
puts the host's copy in "home" behind a router with NAT, NAT-PMP and UPnP
IGD (miniupnpd) and a partner's copy in "internet". With VEXMOOR_TEST_TRACE
set a copy prints its internet panel as it changes; that, the router's
forwarding table and the boards on the screen are what is read here.

  - reachable: a copy started for the first time asks the router for
    nothing and its panel says "uit"; once the player turns "Via internet
    bereikbaar" on, the panel offers the router's outside address, the
    router forwards 1200 to the copy, a partner on the internet connects to
    that address and the two play a move each way; after "Afsluiten" the
    router forwards nothing more. Started again with the same settings, the
    copy maps 1200 at once, the switch untouched; turned off, the mapping
    goes.
  - taken: another home computer holds 1200 on the router; the copy gets
    another outside port, offers address:port, and a partner connects to it.
  - no router: with no miniupnpd the window comes as fast as ever and the
    panel says, without a message box, that no router answered.
  - second NAT: the router's outside address is carrier-grade NAT space;
    the panel does not offer it.

usage: internet_copies.py PROGRAM WORKDIR TAG [--measure RUNS]
With --measure it starts a copy behind the router RUNS times instead and
prints the median time from its start to the panel offering the address
(the switch turned on once before, and remembered).
(TAG names the labs' namespaces: vxh-TAGa, vxr-TAGa, ...)
"""

import os
import re
import signal
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from copies import Game, join, play_out  # noqa: E402
from netns import ESTABLISHED, on_port  # noqa: E402
from xsession import Failure, Session, wait_for  # noqa: E402

LAB = os.path.join(HERE, "..", "support", "router_lab.sh")
WAN = "80.100.100.1"
GUARD = 30.0   # hang guard for what a router takes a few seconds for
PANEL = {
    "off": "Internet: uit",
    "no router": "Internet: geen router gevonden",
    "second NAT": "Internet: niet bereikbaar (tweede router)",
}


class Lab:
    """One router lab, driven through the shell library's functions."""

    def __init__(self, tag, wan=None):
        out = subprocess.run(["bash", "-c", f'source "{LAB}" && lab_up "$1" $2 >&2 && echo "$LAB_DIR"',
                              "lab", tag, wan or ""], capture_output=True, text=True, timeout=60)
        if out.returncode != 0:
            raise Failure(f"the router lab did not come up: {out.stderr.strip()}")
        self.dir = out.stdout.strip()
        self.tag = tag

    def call(self, *words):
        out = subprocess.run(["bash", "-c", f'source "{LAB}" && "$@"', "lab", *words],
                             env=dict(os.environ, LAB_DIR=self.dir), capture_output=True,
                             text=True, timeout=60)
        if out.returncode != 0:
            raise Failure(f"{' '.join(words)} failed: {out.stderr.strip()}")
        return out.stdout

    def mappings(self):
        """The router's forwarding now: {outside port: "inside address:port"}."""
        return {int(ext): inside for ext, inside in
                (line.split() for line in self.call("lab_mappings").splitlines() if line.strip())}

    def down(self):
        self.call("lab_down")


class InternetGame(Game):
    def start_in(self, label, position, namespace):
        return self.start_copy(label, position, namespace, trace=True, timeout=GUARD)

    def panel(self, board):
        """Every text the internet panel showed, with the monotonic time;
        only this copy's, when an earlier one of the label wrote the log."""
        return [(when, text) for when, text in self.trace(board, "internet")
                if when >= board.started]

    def expect_panel(self, board, wanted, timeout=GUARD):
        """Waits for the panel to show a text that matches `wanted` (a
        pattern); returns it and when it came."""
        def shown():
            seen = self.panel(board)
            return seen and re.fullmatch(wanted, seen[-1][1])
        try:
            wait_for(f"the {board.label}'s internet panel to show {wanted!r}", shown, timeout,
                     interval=0.2)
        except Failure as failure:
            raise Failure(f"{failure}; it showed {[text for _, text in self.panel(board)]}")
        when, text = self.panel(board)[-1]
        print(f"  {board.label}: {text!r}", flush=True)
        return text, when

    def switch_internet(self, board):
        """Bestand > Via internet bereikbaar, by its letter."""
        self.menu(board, "b", "i")

    def reach_out(self, board):
        """The switch turned on, as a player does on a first start."""
        self.expect_panel(board, re.escape(PANEL["off"]))
        self.switch_internet(board)


def established(pid, port=1200):
    """Whether the process has a connection on `port`, at either end."""
    return on_port(pid, port, ESTABLISHED)


def reachable(game, tag):
    game.marks = ["."] * 9
    game.fresh_settings("reachable")
    lab = Lab(tag)
    try:
        lab.call("lab_router_start")
        a = game.start_in("host", (10, 40), f"vxh-{tag}")
        game.expect_panel(a, re.escape(PANEL["off"]))
        # Nothing asked of the router: the window is up and idle, and the
        # first start never opens a port. (The mapping below, once asked
        # for, comes within a second or two; this wait is well beyond it.)
        time.sleep(5)
        if lab.mappings():
            raise Failure(f"a first start opened ports on the router: {lab.mappings()}")
        game.switch_internet(a)
        text, when = game.expect_panel(a, re.escape(f"Internet: {WAN}") + "( of .*)?")
        if lab.mappings().get(1200) != "192.168.77.2:1200" or len(lab.mappings()) != 1:
            raise Failure(f"the router forwards {lab.mappings()}, not 1200 to the host alone")

        b = game.start_in("partner", (800, 40), f"vxi-{tag}")
        join(game, b, WAN, linked=lambda: established(a.pid) and established(b.pid))
        game.choose_o(b)
        marks_of = {"host": "X", "partner": "O"}
        game.play([(a, 1), (b, 5)], marks_of)
        game.save("played-across-the-router")

        game.exit(a)
        # The mapping goes before the program ends, not some time later.
        if lab.mappings():
            raise Failure(f"after Afsluiten the router still forwards {lab.mappings()}")
        game.exit(b)

        # The switch is remembered: the next start maps at once.
        a = game.start_in("host", (10, 40), f"vxh-{tag}")
        text, when = game.expect_panel(a, re.escape(f"Internet: {WAN}") + "( of .*)?")
        print(f"  start to mapped, remembered: {when - a.started:.2f} s", flush=True)
        if lab.mappings().get(1200) != "192.168.77.2:1200":
            raise Failure(f"started again, the router forwards {lab.mappings()}")
        game.switch_internet(a)
        game.expect_panel(a, re.escape(PANEL["off"]))
        wait_for("the router to forget the mapping", lambda: not lab.mappings(), GUARD, interval=0.2)
        game.exit(a)
    finally:
        lab.down()


def taken(game, tag):
    """Another computer of the home holds 1200 on the router."""
    game.marks = ["."] * 9
    game.fresh_settings("taken")
    lab = Lab(tag)
    try:
        lab.call("lab_router_start", "secure_mode=no")
        lab.call("lab_home", "upnpc", "-e", "another", "-a", "192.168.77.3", "1200", "1200", "TCP",
                 "3600")
        if lab.mappings().get(1200) != "192.168.77.3:1200":
            raise Failure(f"the other computer's mapping is not there: {lab.mappings()}")
        a = game.start_in("host", (10, 40), f"vxh-{tag}")
        game.reach_out(a)
        text, _ = game.expect_panel(a, re.escape(f"Internet: {WAN}:") + r"\d+( of .*)?")
        port = int(re.match(re.escape(WAN) + r":(\d+)", text[len("Internet: "):]).group(1))
        if port == 1200 or lab.mappings().get(port) != "192.168.77.2:1200":
            raise Failure(f"offered port {port}; the router forwards {lab.mappings()}")
        if lab.mappings().get(1200) != "192.168.77.3:1200":
            raise Failure(f"the other computer lost 1200: {lab.mappings()}")

        b = game.start_in("partner", (800, 40), f"vxi-{tag}")
        join(game, b, f"{WAN}:{port}", linked=lambda: established(a.pid) and established(b.pid, port))
        game.choose_o(b)
        game.play([(a, 3)], {"host": "X", "partner": "O"})
        with open(os.path.join(game.workdir, "partner", "host.txt"), "rb") as f:
            if f.read() != f"{WAN}:{port}".encode():
                raise Failure("host.txt does not keep the address as it was typed")
        game.exit(b)
        game.exit(a)
        if 1200 not in lab.mappings() or port in lab.mappings():
            raise Failure(f"after Afsluiten the router forwards {lab.mappings()}")
    finally:
        lab.down()


def no_router(game, tag):
    game.fresh_settings("no-router")
    lab = Lab(tag)
    try:
        a = game.start_in("host", (10, 40), f"vxh-{tag}")
        print(f"  window after {time.monotonic() - a.started:.2f} s", flush=True)
        game.reach_out(a)
        game.expect_panel(a, re.escape(PANEL["no router"]), timeout=120)
        if game.session.windows(a.pid, "Quillon"):
            raise Failure("a message box came up")
        game.exit(a)
    finally:
        lab.down()


def second_nat(game, tag):
    game.fresh_settings("second-nat")
    lab = Lab(tag, "100.64.0.1/10")
    try:
        lab.call("lab_router_start")
        a = game.start_in("host", (10, 40), f"vxh-{tag}")
        game.reach_out(a)
        game.expect_panel(a, re.escape(PANEL["second NAT"]))
        if any("100.64" in text for _, text in game.panel(a)):
            raise Failure("the panel offered the carrier-grade NAT address")
        game.exit(a)
    finally:
        lab.down()


def measure(game, tag, runs):
    game.fresh_settings("measure")
    lab = Lab(tag)
    try:
        lab.call("lab_router_start")
        a = game.start_in("host", (10, 40), f"vxh-{tag}")
        game.reach_out(a)
        game.expect_panel(a, re.escape(f"Internet: {WAN}") + "( of .*)?")
        game.exit(a)
        took = []
        for _ in range(runs):
            a = game.start_in("host", (10, 40), f"vxh-{tag}")
            _, when = game.expect_panel(a, re.escape(f"Internet: {WAN}") + "( of .*)?")
            took.append(when - a.started)
            game.exit(a)
            if lab.mappings():
                raise Failure(f"after Afsluiten the router still forwards {lab.mappings()}")
        print(f"start to mapped, {runs} runs: median {statistics.median(took):.3f} s, "
              f"fastest {min(took):.3f} s, slowest {max(took):.3f} s", flush=True)
    finally:
        lab.down()


def run(program, workdir, tag, runs=0):
    session = Session(workdir, width=1600, height=600)
    game = InternetGame(session, program, workdir)
    if runs:
        return play_out(game, [lambda: measure(game, tag + "m", runs)], "measured")
    steps = [lambda: reachable(game, tag + "a"), lambda: taken(game, tag + "b"),
             lambda: no_router(game, tag + "c"), lambda: second_nat(game, tag + "d")]
    return play_out(game, steps, "a copy behind a home router: reached from the internet, on "
                    "another port when 1200 is taken, no router, a second NAT")


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    if len(sys.argv) not in (4, 6) or (len(sys.argv) == 6 and sys.argv[4] != "--measure"):
        sys.exit(__doc__)
    sys.exit(run(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3],
                 int(sys.argv[5]) if len(sys.argv) == 6 else 0))
