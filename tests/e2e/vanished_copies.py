"""A partner whose computer vanishes (cable, Wi-Fi, lid), with two real
copies of the program, each in a network namespace of its own joined by a
veth pair; the cut drops every packet between them with nftables.

  - No move pending: the host says "Luisteren..." again, with no box, and
    still listens on 1200; the joiner rings the bell (its link ended, as
    when the host quits).
  - The joiner's copy is started afresh and joins: the host takes it.
  - Cut again with the host's move pending (clicked after the cut): the
    same on both sides, within twice the bound.

The bound is VEXMOOR_TEST_SILENT_PEER_SECONDS when set (ctest sets a few
seconds), else the program's own; the times from the cut to each side's
notice are printed.

usage: vanished_copies.py PROGRAM WORKDIR
"""

import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from copies import Game, join, play_out  # noqa: E402
from netns import ESTABLISHED, LISTEN, Netns, can_make, on_port, veth  # noqa: E402
from xsession import Failure, Session, XHand, wait_for  # noqa: E402

NET = "10.213.9."
HOST_IP, JOINER_IP = NET + "1", NET + "2"
LISTENING = "Luisteren..."
BOUND = int(os.environ.get("VEXMOOR_TEST_SILENT_PEER_SECONDS") or 24)
# Room for a busy machine beyond what the bound promises.
SLACK = 15


def established(pid):
    return on_port(pid, 1200, ESTABLISHED)


def listening(pid):
    return on_port(pid, 1200, LISTEN)


def nft(ns, script):
    subprocess.run(ns.argv(["nft", "-f", "-"]), input=script, text=True, check=True,
                   timeout=15, capture_output=True)


def cut(host_ns, joiner_ns):
    """Every packet between the two lost: each drops what comes from the
    other."""
    chain = "type filter hook input priority -300;"
    nft(host_ns, f"table inet vxcut {{\n chain in {{ {chain} ip saddr {JOINER_IP} drop; }}\n}}\n")
    nft(joiner_ns, f"table inet vxcut {{\n chain in {{ {chain} policy drop; }}\n}}\n")


def mend(host_ns, joiner_ns):
    for ns in (host_ns, joiner_ns):
        nft(ns, "delete table inet vxcut\n")


def run(program, workdir):
    if not can_make() or not shutil.which("nft"):
        print("SKIPPED: cannot make network namespaces and nftables rules here (needs root)",
              flush=True)
        return 77
    session = Session(workdir, width=1600, height=600)
    game = Game(session, program, workdir)
    hand = XHand(session.display)
    spaces = []

    def namespace(role):
        spaces.append(Netns(f"vxgone{role}-{os.getpid()}"))
        return spaces[-1]

    def steps():
        try:
            scenario(game, session, hand, namespace)
        finally:
            hand.close()  # before play_out ends the display
    try:
        return play_out(game, [steps], f"a vanished partner noticed on both sides (bound {BOUND} s)")
    finally:
        for space in spaces:
            space.delete()


def scenario(game, session, hand, namespace):
    host_ns, joiner_ns = namespace("h"), namespace("j")
    veth(host_ns, "vexgone0", HOST_IP + "/24", joiner_ns, "vexgone1", JOINER_IP + "/24")

    host = game.start_copy("host", (10, 40), host_ns.name, trace=True)
    wait_for("the host to listen on 1200", lambda: listening(host.pid))
    joiner = game.start_copy("joiner", (800, 40), joiner_ns.name, trace=True)
    join(game, joiner, HOST_IP, linked=lambda: established(host.pid) and established(joiner.pid))

    vanish(game, hand, host, host_ns, joiner_ns, "no move pending", None)

    # The joiner's computer is back and its copy started afresh.
    session.stop(joiner.proc)
    game.boards.remove(joiner)
    again = game.start_copy("joiner-again", (800, 40), joiner_ns.name, trace=True)
    join(game, again, HOST_IP, linked=lambda: established(host.pid) and established(again.pid))

    vanish(game, hand, host, host_ns, joiner_ns, "the host's move pending",
           lambda: session.click(*host.cell_centre(1)))


def vanish(game, hand, host, host_ns, joiner_ns, case, move):
    rung = hand.rings()
    cut_at = time.monotonic()
    cut(host_ns, joiner_ns)
    if move:
        move()
    limit = BOUND * (2 if move else 1) + SLACK

    def host_listening():
        return next((t for t, text in game.trace(host, "status")
                     if t >= cut_at and text == LISTENING), None)
    host_at = joiner_at = None
    while time.monotonic() < cut_at + limit and (host_at is None or joiner_at is None):
        host_at = host_at or host_listening()
        if joiner_at is None and hand.rings() > rung:
            joiner_at = time.monotonic()
        time.sleep(0.1)
    if host_at is None:
        raise Failure(f"the host did not say {LISTENING!r} within {limit} s ({case})")
    if joiner_at is None:
        raise Failure(f"the joiner did not ring the bell within {limit} s ({case})")
    problems = [text for t, text in game.trace(host, "problem") if t >= cut_at]
    if problems:
        raise Failure(f"the host showed a box for a partner who vanished: {problems}")
    if not listening(host.pid):
        raise Failure(f"the host no longer listens on 1200 ({case})")
    print(f"  {case}: the host noticed {host_at - cut_at:.1f} s after the cut, "
          f"the joiner {joiner_at - cut_at:.1f} s (bound {BOUND} s)", flush=True)
    mend(host_ns, joiner_ns)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(run(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])))
