"""A relay that misbehaves is named as such, once, by the real program.

Run by run_bad_relay.sh as root: the host's copy and the relay in one
network namespace (10.78.0.1), the guest's copy in another (10.78.0.2).
The relay is this file, run with --serve in the host's namespace:

  - silent: it answers every handshake "ok" and then passes on nothing.
    The host invites, the guest types the code: neither is linked; after
    the bound for the partner's header each shows one box, the relay's own
    ("De relay ..."), the host's invitation closes, and both say
    "Luisteren...".
  - garbage: it pairs the two as a relay does (by token, "ok" to both,
    then each one's bytes to the other); once both copies say they are
    linked, SIGUSR1 has it send 500 bytes no partner sealed to every
    client. Each copy shows one box, the relay's own, and says
    "Luisteren..." again; no "Asynchronous socket error", no "500 ".

Every box is traced as "problem" (VEXMOOR_TEST_TRACE) and closed with
Return; the copies end by Afsluiten with status 0.

usage: bad_relay.py PROGRAM WORKDIR HOST_NS GUEST_NS
       bad_relay.py --serve silent|garbage PORT
"""

import os
import re
import selectors
import signal
import socket
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from copies import Game, play_out  # noqa: E402
from netns import in_netns  # noqa: E402
from xsession import Failure, Session, wait_for  # noqa: E402

RELAY_HOST, RELAY_PORT = "10.78.0.1", 4011
INVITE, ADDRESS, BOX = "Uitnodigen via relay", "IP-adres", "Quillon"
LETTERS = "ACDEFGHJKMNPQRTUVWXY"
CODE = f"[{LETTERS}]{{4}}-[{LETTERS}]{{4}}-[{LETTERS}]{{4}}"
RELAYS_OWN = r"De relay geeft niet door wat je partner stuurt: .+"
LINKED = r"Verbonden met:? .*"
LISTENING = "Luisteren..."
HEADER_WAIT = 10.0  # the program's bound from "ok" to the partner's header
GUARD = 90.0        # a meeting derives a 64 MiB key on each side first
SETTLE = 3.0        # for a second box, were one to come


# ---- the relay

def serve(mode, port):
    listener = socket.create_server(("0.0.0.0", port), reuse_port=False)
    chooser = selectors.DefaultSelector()
    chooser.register(listener, selectors.EVENT_READ)
    lines, waiting, partner = {}, {}, {}
    spoil = []
    signal.signal(signal.SIGUSR1, lambda *_: spoil.append(True))
    while True:
        for key, _ in chooser.select(0.2):
            sock = key.fileobj
            if sock is listener:
                client, _ = listener.accept()
                lines[client] = b""
                chooser.register(client, selectors.EVENT_READ)
                continue
            data = sock.recv(65536)
            if not data:
                chooser.unregister(sock)
                if sock in partner:
                    partner.pop(sock).close()
                sock.close()
                continue
            if sock in partner:
                partner[sock].sendall(data)
                continue
            lines[sock] += data
            if b"\n" not in lines[sock]:
                continue
            words = lines[sock].split(b"\n", 1)[0].split()
            if mode == "silent":
                sock.sendall(b"ok\n")
                continue
            other = waiting.pop(words[2], None)
            if other is None:
                waiting[words[2]] = sock
                continue
            partner[sock], partner[other] = other, sock
            for side in (sock, other):
                side.sendall(b"ok\n")
        if spoil:
            spoil.clear()
            for sock in list(partner):
                sock.sendall(b"x" * 500)


# ---- the copies

class BadRelayGame(Game):
    def trace_since(self, board, kind, since):
        return [text for t, text in self.trace(board, kind) if t >= since - 0.001]

    def expect_trace(self, board, kind, pattern, since, timeout=GUARD):
        def found():
            return next((text for text in self.trace_since(board, kind, since)
                         if re.fullmatch(pattern, text)), None)
        try:
            return wait_for(f"the {board.label} to trace {kind} {pattern!r}", found, timeout, 0.1)
        except Failure as failure:
            raise Failure(f"{failure}; it traced {kind}: {self.trace_since(board, kind, since)}")

    def meet(self, host, guest):
        """The host invites, the guest types the code."""
        self.menu(host, "b", "r")
        self.session.wait_window(host.pid, INVITE, timeout=GUARD)
        code = self.expect_trace(host, "invitation", CODE, 0)
        self.menu(guest, "b", "v")
        dialog = self.session.wait_window(guest.pid, ADDRESS, timeout=GUARD)
        self.session.keys(dialog, "ctrl+a")
        self.session.type_text(dialog, code)
        self.session.keys(dialog, "Return")
        self.session.wait_window_gone(guest.pid, ADDRESS)
        return code

    def told_once_as_the_relays(self, board, since, what):
        """One box, the relay's own, closed again; and "Luisteren...". """
        self.expect_trace(board, "problem", RELAYS_OWN, since)
        box = self.session.wait_window(board.pid, BOX, timeout=GUARD)
        time.sleep(SETTLE)
        problems = self.trace_since(board, "problem", since)
        print(f"  {what}, the {board.label}: {problems}", flush=True)
        if len(problems) != 1:
            raise Failure(f"{what}: the {board.label} showed {len(problems)} boxes: {problems}")
        statuses = self.trace_since(board, "status", since)
        if not statuses or statuses[-1] != LISTENING:
            raise Failure(f"{what}: the {board.label} says {statuses[-1:]}, not {LISTENING!r}")
        self.session.keys(box, "Return")
        self.session.wait_window_gone(board.pid, BOX)


def run(program, workdir, host_ns, guest_ns):
    session = Session(workdir)
    game = BadRelayGame(session, program, workdir)
    session.env["VEXMOOR_RELAY"] = f"{RELAY_HOST}:{RELAY_PORT}"

    def case(mode):
        def step():
            relay = session.spawn(in_netns(host_ns, [sys.executable, os.path.abspath(__file__),
                                                     "--serve", mode, str(RELAY_PORT)]),
                                  log=f"relay-{mode}.log")
            time.sleep(1)  # the relay listens before anyone dials it
            host = game.start_copy(f"host-{mode}", (10, 40), host_ns, trace=True)
            guest = game.start_copy(f"guest-{mode}", (450, 40), guest_ns, trace=True)
            since = time.monotonic()
            game.meet(host, guest)
            if mode == "garbage":
                for board in (host, guest):
                    game.expect_trace(board, "status", LINKED, since)
                since = time.monotonic()
                relay.send_signal(signal.SIGUSR1)
            else:
                for board in (host, guest):
                    if any(re.fullmatch(LINKED, text) for text in game.trace_since(board, "status", since)):
                        raise Failure(f"the {board.label} said it was linked to nobody")
            for board in (host, guest):
                game.told_once_as_the_relays(board, since, mode)
            if mode == "silent" and session.windows(host.pid, INVITE):
                raise Failure("the host's invitation stayed open")
            for board in (host, guest):
                game.exit(board)
            session.stop(relay)
        return step

    return play_out(game, [case("silent"), case("garbage")],
                    "bad relay: each copy named the relay once, and listens again")


if __name__ == "__main__":
    if sys.argv[1:2] == ["--serve"]:
        serve(sys.argv[2], int(sys.argv[3]))
    elif len(sys.argv) == 5:
        sys.exit(run(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3], sys.argv[4]))
    else:
        sys.exit(__doc__)
