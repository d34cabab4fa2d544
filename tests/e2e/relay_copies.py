"""Two real copies in two homes behind carrier-grade NAT meet through a relay
by game code, as two people on two computers would.

Run by run_relay.sh as root, which builds the lab (tests/support/cgnat_lab.sh:
computer A and computer B each behind a home NAT and a carrier NAT, neither
reaching the other) and names its namespaces in CGNAT_INET, CGNAT_PC_A,
CGNAT_PC_B, CGNAT_RELAY. Here Debian's relay (twist3 transitrelay) runs in
the internet's namespace, tcpdump captures what passes its side and each
computer's own link, and the copies run with VEXMOOR_RELAY pointing at it
and VEXMOOR_TEST_TRACE set, under one Xvfb: the host in computer A, the
guest in computer B, each in a working directory of its own.

  - meeting: the host's Bestand > Uitnodigen via relay... shows the code
    (traced as "invitation"); the guest types it in the address dialog in
    lower case with spaces; both say "Verbonden met", the guest naming what
    it typed and the host the code, and the invitation closes by itself.
    Neither copy has any connection but to the relay.
  - three moves each way and a chat line each way through the chat panels,
    which run on relay connections of their own.
  - home B drops off the internet (its router drops every packet): the
    host, whose way to the relay holds, says "Luisteren..." within the
    silence bound with no box, the guest beeps; back on, they meet again.
  - a wrong code: the guest's attempt ends, after the program's bound of
    30 s, with a message box that nobody waits with that code (traced as
    "problem").
  - two more meetings; in the third a move, then the relay is killed: the
    host listens again, the guest beeps (the X server's bell), keeps
    running, holds no connection and claims no new link.
  - Afsluiten ends both copies with status 0.
  - the capture on the relay's side holds no code (in any form a person
    writes it) and no chat line.

Measured and printed at the end: code to link for ten meetings of
relay_lab_client and for the three meetings of the copies, and a move's
latency over the relay against a direct link between two fresh copies in
the same homes (home A's routers then forward the game port, as a player
would set them up): from the click (XTEST) to the mark on the partner's
screen (polled), split by the two computers' captures into the click to
the move's packet leaving, its way to the partner's computer, and from its
arrival to the screen.

usage: relay_copies.py PROGRAM LAB_CLIENT WORKDIR
"""

import os
import random
import re
import signal
import statistics
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from copies import Game, join, play_out  # noqa: E402
from netns import ESTABLISHED, LISTEN, sockets  # noqa: E402
from xsession import CELL_H, CELL_W, Failure, Session, XHand, is_ink, wait_for  # noqa: E402

LAB = os.path.join(HERE, "..", "support", "cgnat_lab.sh")
INET, PC_A, PC_B = (os.environ[name] for name in ("CGNAT_INET", "CGNAT_PC_A", "CGNAT_PC_B"))
RELAY = os.environ["CGNAT_RELAY"]
RELAY_PORT = 4001
HOST_OUTSIDE = "80.100.101.1"    # home A's carrier, as home B sees it
INVITE, ADDRESS, BOX = "Uitnodigen via relay", "IP-adres", "Quillon"
LETTERS = "ACDEFGHJKMNPQRTUVWXY"
CODE = f"[{LETTERS}]{{4}}-[{LETTERS}]{{4}}-[{LETTERS}]{{4}}"
LINKED = r"Verbonden met:? (.*)"
LISTENING = "Luisteren..."
GUEST_BOUND = 30.0
# A meeting costs each side an Argon2id derivation of 64 MiB: a fraction of
# a second, many under the sanitizers on a busy machine.
MEETING = 90.0
GUARD = 30.0
# How long a vanished partner may stay silent before he counts as gone.
SILENCE = int(os.environ.get("VEXMOOR_TEST_SILENT_PEER_SECONDS") or 24)
# Long and unmistakable, so that finding them in a capture is no accident.
HOST_LINE = "Kwartelkoning zeppelin marsepein van thuis A 4711"
GUEST_LINE = "Mosselkroket pannenkoek hagelslag uit thuis B 0815"


def connections(pid, state=ESTABLISHED):
    """(local, remote) of the TCP sockets in `state` (established by
    default) in the network namespace of process pid."""
    return [(local, remote) for local, remote, _ in sockets(pid, state)]


def to_relay(pid):
    return [c for c in connections(pid) if c[1] == (RELAY, RELAY_PORT)]


def only_relay(board):
    """Fails if the copy has a connection to anything but the relay."""
    others = [c for c in connections(board.pid) if c[1] != (RELAY, RELAY_PORT)]
    if others:
        raise Failure(f"the {board.label} has connections besides the relay: {others}")


def lab(*words):
    out = subprocess.run(["bash", "-c", f'source "{LAB}" && "$@"', "lab", *words],
                         capture_output=True, text=True, timeout=60)
    if out.returncode != 0:
        raise Failure(f"{' '.join(words)} failed: {out.stdout.strip()} {out.stderr.strip()}")
    return out.stdout


def wrong_code():
    return "-".join("".join(random.choice(LETTERS) for _ in range(4)) for _ in range(3))


def typed_form(code):
    """The code as a person might type it: lower case, spaces for dashes."""
    return code.lower().replace("-", " ")


def written_forms(code):
    letters = code.replace("-", "")
    return {code, letters, code.lower(), letters.lower(), typed_form(code), code.replace("-", " ")}


def marked(board, image, n):
    """Whether cell n shows a mark: ink on the row through its middle, which
    both strokes of an X and both sides of an O cross."""
    x0, y0 = board.cell_origin(n)
    y = y0 + CELL_H // 2
    return sum(is_ink(image.pixel(x, y)) for x in range(x0 + 4, x0 + CELL_W - 4, 2)) >= 2


# ---- captures

def pcap_packets(path):
    """(time, source, destination, TCP payload length) of every IPv4 TCP
    packet in a capture (Ethernet or Linux cooked), and the raw bytes."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 24:
        return [], data
    link = struct.unpack("<I", data[20:24])[0]
    skip = {1: 14, 113: 16, 276: 20}.get(link)
    if skip is None:
        raise Failure(f"{os.path.basename(path)} has link type {link}")
    packets, offset = [], 24
    while offset + 16 <= len(data):
        seconds, micros, caplen = struct.unpack("<III", data[offset:offset + 12])
        frame = data[offset + 16:offset + 16 + caplen]
        offset += 16 + caplen
        ip = frame[skip:]
        if len(ip) < 40 or ip[0] >> 4 != 4 or ip[9] != 6:
            continue
        header = (ip[0] & 15) * 4
        total = struct.unpack(">H", ip[2:4])[0]
        payload = total - header - (ip[header + 12] >> 4) * 4
        packets.append((seconds + micros / 1e6, ".".join(map(str, ip[12:16])),
                        ".".join(map(str, ip[16:20])), payload))
    return packets, data


class Capture:
    """tcpdump in a namespace, by PID; stop() has it write out its last packets."""

    def __init__(self, session, namespace, name, *expression, interface="any", snap=0):
        self.session = session
        self.path = os.path.join(session.workdir, f"{name}.pcap")
        log = f"tcpdump-{name}.log"
        self.proc = session.spawn(["ip", "netns", "exec", namespace, "tcpdump", "-i", interface,
                                    "-U", "-n", "-s", str(snap), "-w", self.path, *expression],
                                   log=log)
        wait_for(f"tcpdump in {namespace} to listen", lambda: "listening on" in
                 open(os.path.join(session.workdir, log), errors="replace").read(), GUARD, 0.1)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGINT)
            self.proc.wait(GUARD)


# ---- the game

class RelayGame(Game):
    def __init__(self, session, program, client, workdir):
        super().__init__(session, program, workdir)
        self.client = client
        session.env["VEXMOOR_RELAY"] = f"{RELAY}:{RELAY_PORT}"
        self.codes = []                 # every code that was shown or typed
        self.meetings = []              # (shown to guest linked, guest's Return to linked)
        self.lab_meetings = []          # (guest's derivation, dial to paired), in ms
        self.lab_lines = []
        self.moves = {"relay": [], "direct": []}   # (mover, wall clock of click, screen s)
        self.hand = XHand(session.display)

    def start_relay(self):
        self.relay = self.session.spawn(["ip", "netns", "exec", INET, "twist3", "transitrelay",
                                          f"--port=tcp:{RELAY_PORT}"], log="relay.log")
        wait_for("the relay to listen", lambda: any(
            local[1] == RELAY_PORT for local, _ in connections(self.relay.pid, LISTEN)),
            GUARD, 0.1)

    def expect_trace(self, board, kind, pattern, since, timeout=GUARD):
        """The first trace of a kind at or after `since` whose text matches
        pattern: (time, text)."""
        def found():
            return next(((t, text) for t, text in self.trace(board, kind)
                         if t >= since - 0.001 and re.fullmatch(pattern, text)), None)
        try:
            return wait_for(f"the {board.label} to trace {kind} {pattern!r}", found, timeout, 0.1)
        except Failure as failure:
            seen = [text for t, text in self.trace(board, kind) if t >= since - 0.001]
            raise Failure(f"{failure}; since then it traced {kind}: {seen}")

    def status_since(self, board, since):
        return [text for t, text in self.trace(board, "status") if t >= since - 0.001]

    # ---- what the two people do

    def invite(self, host):
        """Bestand > Uitnodigen via relay...: the code shown, and when."""
        since = time.monotonic()
        self.menu(host, "b", "r")
        self.session.wait_window(host.pid, INVITE, timeout=GUARD)
        shown, code = self.expect_trace(host, "invitation", CODE, since)
        self.codes.append(code)
        return code, shown

    def type_code(self, guest, typed):
        """Bestand > Verbinden...: the code typed in the address dialog."""
        self.menu(guest, "b", "v")
        dialog = self.session.wait_window(guest.pid, ADDRESS, timeout=GUARD)
        self.session.keys(dialog, "ctrl+a")
        self.session.type_text(dialog, typed)
        returned = time.monotonic()
        self.session.keys(dialog, "Return")
        self.session.wait_window_gone(guest.pid, ADDRESS)
        return returned

    def meet(self, host, guest):
        code, shown = self.invite(host)
        typed = typed_form(code)
        returned = self.type_code(guest, typed)
        linked, _ = self.expect_trace(guest, "status", "Verbonden met:? " + re.escape(typed),
                                      returned, MEETING)
        self.session.wait_window_gone(host.pid, INVITE, GUARD)
        _, status = self.expect_trace(host, "status", LINKED, shown, GUARD)
        if not any(form in status for form in written_forms(code)):
            raise Failure(f"the host's status {status!r} does not name the code {code}")
        for board in (host, guest):
            wait_for(f"the {board.label}'s game link to the relay", lambda: to_relay(board.pid),
                     GUARD, 0.1)
            only_relay(board)
        # The guest's own status "Verbinden met ..." is when its attempt began.
        began = [t for t, text in self.trace(guest, "status")
                 if t >= returned - 0.001 and text.startswith("Verbinden met ") and t <= linked]
        self.meetings.append((linked - shown, linked - (began[0] if began else returned)))
        print(f"  met by {code}: host {status!r}, guest linked {linked - shown:.2f} s after "
              "the code was shown", flush=True)
        return code

    def timed_moves(self, moves, marks_of, path, whole=True):
        """Plays moves, a list of (board, cell), timing each from the click
        to the mark on the partner's screen; then (if whole) both boards
        show all the marks so far."""
        for board, n in moves:
            partner = next(b for b in self.boards if b is not board)
            wall = time.time()
            clicked = self.hand.click(*board.cell_centre(n))
            wait_for(f"move {n} of the {board.label} on the {partner.label}'s screen",
                     lambda: marked(partner, self.session.screenshot(), n), GUARD, 0)
            self.moves[path].append((board.label, wall, time.monotonic() - clicked))
            self.marks[n - 1] = marks_of[board.label]
            for seen in self.boards if whole else []:
                self.expect(seen, "".join(self.marks), what=f"move {n} of the {board.label} on "
                            f"the board of the {seen.label}")

    # ---- relay_lab_client's meetings

    def lab_meeting(self, i):
        code = subprocess.run([self.client, "make-code"], capture_output=True, text=True,
                              check=True, timeout=GUARD).stdout.strip()
        self.codes.append(code)
        lines = {"host": f"labregel-van-de-gastheer-nummer-{i}",
                 "guest": f"labregel-van-de-gast-nummer-{i}"}
        self.lab_lines += lines.values()

        def side(ns, typed, role):
            log = os.path.join(self.workdir, f"lab-{role}-{i}.log")
            proc = self.session.spawn(["ip", "netns", "exec", ns, self.client, RELAY,
                                        str(RELAY_PORT), typed, role, lines[role]],
                                       log=os.path.basename(log))
            return proc, log

        host, host_log = side(PC_A, code, "host")
        # The host waits at the relay first, as it does when the code is read out.
        wait_for("the lab host's key", lambda: "key derived" in open(host_log).read(), GUARD, 0.05)
        time.sleep(0.5)
        guest, guest_log = side(PC_B, typed_form(code), "guest")
        for proc, log in ((host, host_log), (guest, guest_log)):
            if proc.wait(MEETING) != 0:
                raise Failure(f"a lab client failed: {open(log).read().strip()}")
        text = open(guest_log).read()
        derived = int(re.search(r"key derived in (\d+) ms", text).group(1))
        paired = int(re.search(r"paired (\d+) ms after dialing", text).group(1))
        self.lab_meetings.append((derived, paired))


def scenario(game, session):
    game.start_relay()
    relay_side = Capture(session, INET, "relay", "tcp", "port", str(RELAY_PORT))
    homes = [Capture(session, ns, name, "tcp", interface="c0", snap=128)
             for ns, name in ((PC_A, "computer-a"), (PC_B, "computer-b"))]
    game.captures = [relay_side] + homes

    for i in range(10):
        game.lab_meeting(i)

    host = game.start_copy("host", (10, 40), PC_A, trace=True, timeout=GUARD)
    guest = game.start_copy("guest", (800, 40), PC_B, trace=True, timeout=GUARD)
    for board in (host, guest):
        game.expect_trace(board, "status", re.escape(LISTENING), board.started)

    # Meeting 1: a move each way (the guest takes O, the host opens), and the chat.
    game.meet(host, guest)
    game.choose_o(guest)
    marks_of = {"host": "X", "guest": "O"}
    game.timed_moves([(host, 1), (guest, 5), (host, 9), (guest, 3), (host, 7), (guest, 4)],
                     marks_of, "relay")
    game.save("moved-over-the-relay")
    game.open_chat(guest)
    game.open_chat(host)
    game.say(host, HOST_LINE)
    game.expect_memo(guest, f"Partner: {HOST_LINE}")
    game.say(guest, GUEST_LINE)
    game.expect_memo(host, f"Ik: {HOST_LINE}\nPartner: {GUEST_LINE}")
    game.expect_memo(guest, f"Partner: {HOST_LINE}\nIk: {GUEST_LINE}")
    for board in (host, guest):
        if len(to_relay(board.pid)) < 2:
            raise Failure(f"the {board.label}'s chat runs on no relay connection of its own: "
                          f"{connections(board.pid)}")
        only_relay(board)
    game.save("chatted-over-the-relay")

    # Home B drops off the internet: the host, whose way to the relay holds,
    # hears its partner gone within the silence bound and listens on,
    # without a box; the guest's own way is gone, and it beeps.
    rung = game.hand.rings()
    cut = time.monotonic()
    lab("cgnat_cut", "2")
    _, status = game.expect_trace(host, "status", re.escape(LISTENING), cut, SILENCE + GUARD)
    noticed = time.monotonic() - cut
    wait_for("the guest's bell", lambda: game.hand.rings() > rung, SILENCE + GUARD, 0.1)
    rang = time.monotonic() - cut
    problems = [text for t, text in game.trace(host, "problem") if t >= cut]
    if problems:
        raise Failure(f"the host showed a box for a partner who vanished: {problems}")
    print(f"  home B gone: the host noticed after {noticed:.1f} s, the guest rang after "
          f"{rang:.1f} s (bound {SILENCE} s)", flush=True)
    lab("cgnat_mend", "2")
    game.meet(host, guest)

    # A wrong code: the guest leaves the game for it and meets nobody.
    code = wrong_code()
    game.codes.append(code)
    asked = time.monotonic()
    returned = game.type_code(guest, typed_form(code))
    game.expect_trace(host, "status", re.escape(LISTENING), asked)
    box = game.session.wait_window(guest.pid, BOX, timeout=3 * GUEST_BOUND)
    took = time.monotonic() - returned
    _, problem = game.expect_trace(guest, "problem", ".+", returned)
    print(f"  wrong code: box after {took:.1f} s: {problem!r}", flush=True)
    # The bound runs from the guest's arrival at the relay, after the Return;
    # a box well before it tells of some other failure. Qt's coarse timers
    # may fire up to 5 % early.
    if took < 0.95 * GUEST_BOUND - 0.1 or not re.search(r"(?i)niemand.*code", problem):
        raise Failure(f"a wrong code ended after {took:.1f} s with {problem!r}, not after "
                      f"{GUEST_BOUND:.0f} s with a box that nobody came with that code")
    game.save("wrong-code")
    game.session.keys(box, "Return")
    game.session.wait_window_gone(guest.pid, BOX)

    # Meetings 2 and 3; the guest leaves the second. A new link clears the
    # host's board alone: the host tells a new game only after a finished
    # one, so the guest keeps the marks of the first game, as over a direct
    # link. The host, X still, moves where both boards are empty.
    game.meet(host, guest)
    left = time.monotonic()
    game.menu(guest, "b", "b")
    game.expect_trace(host, "status", re.escape(LISTENING), left)
    game.meet(host, guest)
    game.timed_moves([(host, 2)], marks_of, "relay", whole=False)
    game.expect(host, ".X.......", what="the host's move on its own board")

    # The relay goes while the two are linked.
    rung = game.hand.rings()
    killed = time.monotonic()
    game.relay.kill()
    game.relay.wait()
    game.expect_trace(host, "status", re.escape(LISTENING), killed)
    wait_for("the guest's bell", lambda: game.hand.rings() > rung, GUARD, 0.1)
    wait_for("the guest to hold no connection", lambda: not connections(guest.pid), GUARD, 0.1)
    if guest.proc.poll() is not None:
        raise Failure(f"the guest ended ({guest.proc.returncode}) when the relay went")
    claims = [text for text in game.status_since(guest, killed) if re.fullmatch(LINKED, text)]
    if claims:
        raise Failure(f"after the relay went the guest's status said {claims}")
    print(f"  relay gone: the host's status since {game.status_since(host, killed)}, the "
          f"guest's {game.status_since(guest, killed)}; its last "
          f"{game.trace(guest, 'status')[-1][1]!r}", flush=True)
    game.save("relay-gone")
    for board in (guest, host):
        game.exit(board)

    # For comparison, a direct link between two fresh copies in the same
    # homes: home A's routers forward the game port, and the guest joins the
    # host's outside address.
    lab("cgnat_forward", "1200")
    host = game.start_copy("host-direct", (10, 40), PC_A, trace=True, timeout=GUARD)
    guest = game.start_copy("guest-direct", (800, 40), PC_B, trace=True, timeout=GUARD)
    wait_for("the host to listen on its game port", lambda: any(
        local[1] == 1200 for local, _ in connections(host.pid, LISTEN)), GUARD, 0.1)
    since = time.monotonic()
    join(game, guest, HOST_OUTSIDE, linked=lambda: game.expect_trace(
        guest, "status", "Verbonden met:? " + re.escape(HOST_OUTSIDE), since))
    game.choose_o(guest)
    game.cleared("on the direct link")
    marks_of = {"host-direct": "X", "guest-direct": "O"}
    game.timed_moves([(host, 1), (guest, 5), (host, 9), (guest, 3), (host, 7), (guest, 4)],
                     marks_of, "direct")
    for board in (guest, host):
        game.exit(board)

    for capture in game.captures:
        capture.stop()
    check_relay_side(game, relay_side)
    report(game, homes)


def check_relay_side(game, capture):
    """The relay's side saw the handshakes in the clear and nothing else."""
    _, data = pcap_packets(capture.path)
    handshakes = data.count(b"please relay ")
    # Ten lab meetings, three meetings of the copies with their chats and
    # the wrong code: at least two handshakes each.
    if handshakes < 2 * 10 + 2 * 3 + 1:
        raise Failure(f"the relay's capture holds only {handshakes} handshakes")
    secrets = set(game.lab_lines) | {HOST_LINE, GUEST_LINE}
    for code in game.codes:
        secrets |= written_forms(code)
    found = sorted(s for s in secrets if s.encode() in data)
    if found:
        raise Failure(f"the relay's capture holds {found}")
    print(f"  the relay's capture: {handshakes} handshakes, no code in any form, no chat line "
          f"({len(data)} bytes)", flush=True)


def move_times(game, homes, path):
    """Each timed move in three parts, in seconds: from the click to the
    first TCP payload leaving the mover's computer, from there to the first
    arriving at the partner's, and from there to the mark on its screen.
    (The captures' times and the click's are both the system's clock.)"""
    address = {"host": "192.168.11.2", "guest": "192.168.12.2"}
    packets = {"host": pcap_packets(homes[0].path)[0], "guest": pcap_packets(homes[1].path)[0]}
    parts = []
    for label, wall, screen in game.moves[path]:
        mover = label.split("-")[0]
        partner = "guest" if mover == "host" else "host"
        out = next((t for t, src, _, size in packets[mover]
                    if t >= wall and src == address[mover] and size > 0), None)
        came = out and next((t for t, _, dst, size in packets[partner]
                             if t >= out and dst == address[partner] and size > 0), None)
        if came:
            parts.append((out - wall, came - out, wall + screen - came))
    return parts


def report(game, homes):
    def ms(values):
        if not values:
            return "none measured"
        return f"median {statistics.median(values) * 1000:.1f} ms " \
               f"({min(values) * 1000:.1f} to {max(values) * 1000:.1f}, {len(values)})"

    derived = [d / 1000 for d, _ in game.lab_meetings]
    paired = [p / 1000 for _, p in game.lab_meetings]
    total = [(d + p) / 1000 for d, p in game.lab_meetings]
    print("figures:", flush=True)
    print(f"  relay_lab_client, code typed to paired: {ms(total)}; of it the guest's key "
          f"{ms(derived)}, dial to paired {ms(paired)}", flush=True)
    print(f"  copies, code shown to guest linked (with the test's typing): "
          f"{ms([s for s, _ in game.meetings])}; guest's attempt to linked: "
          f"{ms([r for _, r in game.meetings])}", flush=True)
    for path in ("relay", "direct"):
        parts = move_times(game, homes, path)
        print(f"  a move over the {path} link: click to the partner's screen "
              f"{ms([s for _, _, s in game.moves[path]])}; of it click to the packet out "
              f"{ms([p[0] for p in parts])}, mover's computer to partner's on the wire "
              f"{ms([p[1] for p in parts])}, packet in to the screen {ms([p[2] for p in parts])}",
              flush=True)


def run(program, client, workdir):
    session = Session(workdir, width=1600, height=600)
    game = RelayGame(session, program, client, workdir)

    def whole():
        # The test's own X connection goes before the X server does.
        try:
            scenario(game, session)
        finally:
            game.hand.close()
    return play_out(game, [whole], "two copies behind carrier-grade NAT: met through the relay by "
                    "code, played and chatted, a wrong code, the relay gone, nothing in the clear")


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(run(*(os.path.abspath(a) for a in sys.argv[1:])))
