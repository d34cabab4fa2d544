"""A hostile neighbour: a copy's address dialog holds against a flood.

Run by run_lan.sh (LAN_DRIVER=lan_hostile.py), which adds host e with its
own avahi-daemon to the private network. On e, lan_neighbour (named by
LAN_NEIGHBOUR) publishes 500 services at once: names with controls,
direction overrides, markup, line breaks, 63-byte labels, pairs alike once
made inert and the copy's own name; TXT records of garbage and of 8 KiB;
host names bound to link-local, multicast, 0.0.0.0, broadcast, loopback and
the copy's own address, and to a few fine ones. The copy on host a opens
its dialog into the flood, and what the dialog lists is read from its trace.

usage: lan_hostile.py PROGRAM WORKDIR PREFIX
"""

import ipaddress
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from lan_lab import ADDRESS, DIALOG, GUARD, Copy, drive  # noqa: E402
from xsession import Failure, wait_for  # noqa: E402

SERVICES = 500
BOUND = 100         # the most rows the dialog lists
PROMPT = 8.0        # generous: "at once" to a person, never a tight figure
# What must never reach a row: controls, and characters that steer the
# direction or break the line.
STEERING = ({chr(c) for c in range(0x20)} | {chr(c) for c in range(0x7F, 0xA0)}
            | set("\u200e\u200f\u2028\u2029") | {chr(c) for c in range(0x202A, 0x202F)}
            | {chr(c) for c in range(0x2066, 0x206A)})
# Each kind of hostile name, as the dialog shows it.
KINDS = {
    "controls": lambda n: n.startswith("ctl\u2401\u2407\u241b[2J "),
    "override": lambda n: n.startswith("rtl <U+202E>"),
    "isolate": lambda n: n.startswith("iso <U+2066>") and n.endswith("<U+2069> <U+200F>"),
    "markup": lambda n: n.startswith("<b>vet ") and n.endswith("</b><img src=x>"),
    "line break": lambda n: n.startswith("lijn\u240a") and n.endswith("\u2409tab\u240d"),
    "63 bytes": lambda n: n.startswith("L") and len(n) == 63,
    "alike once inert": lambda n: n.startswith("dubbel "),
}


def offerable(address):
    try:
        a = ipaddress.IPv4Address(address)
    except ValueError:
        return False
    return not (a in ipaddress.ip_network("0.0.0.0/8") or a.is_loopback or a.is_link_local
                or a >= ipaddress.IPv4Address("224.0.0.0") or address == ADDRESS["a"])


def check_rows(rows, own_name):
    """Every state of the list: bounded, each name once, inert, offerable."""
    if len(rows) > BOUND:
        raise Failure(f"the dialog lists {len(rows)} rows, more than {BOUND}")
    names = [row.split("\t")[0] for row in rows]
    twice = {n for n in names if names.count(n) > 1}
    if twice:
        raise Failure(f"listed more than once: {sorted(twice)!r}")
    for row in rows:
        name, address, *_ = row.split("\t") + [""]
        if STEERING & set(name):
            raise Failure(f"a name is not inert: {name!r}")
        if not offerable(address):
            raise Failure(f"{name!r} is offered at {address!r}")
        if name == own_name:
            raise Failure("the copy lists its own name")


def run(lab):
    a = Copy(lab, "a", (0, 0))
    own_name = wait_for("a to be announced", lambda: a.trace("announced"), GUARD)[-1][1]
    log = os.path.join(lab.work, "neighbour.log")
    lab.session.start(["ip", "netns", "exec", lab.prefix + "e", "env",
                       f"DBUS_SYSTEM_BUS_ADDRESS=unix:path={lab.work}/e/bus",
                       os.environ["LAN_NEIGHBOUR"], str(SERVICES), ADDRESS["a"], own_name],
                      lab.work, os.path.basename(log))
    wait_for("the neighbour's services to be established",
             lambda: "ready" in open(log, errors="replace").read(), 120)

    # The dialog opens into the flood and answers a key press at once.
    since = time.monotonic()
    a.menu("v")
    a.dialog = lab.session.wait_window(a.proc.pid, DIALOG, timeout=GUARD)
    opened = time.monotonic() - since
    pressed = time.monotonic()
    lab.session.keys(a.dialog, "Escape")
    lab.session.wait_window_gone(a.proc.pid, DIALOG, timeout=GUARD)
    answered = time.monotonic() - pressed
    a.dialog = None
    if opened > PROMPT or answered > PROMPT:
        raise Failure(f"the dialog took {opened:.1f} s to open and {answered:.1f} s to close on Esc")
    print(f"PASS  the dialog opens into the flood ({opened:.2f} s) and closes on Esc ({answered:.2f} s)",
          flush=True)

    # Opened again, it fills up to the bound, with a scroll bar, and
    # never lists more, nor anything steering, twice or odd.
    since = a.open_dialog()
    wait_for(f"{BOUND} rows", lambda: len(a.rows() or []) == BOUND, 60)
    time.sleep(3)  # let the rest of the flood resolve, then look at every state
    # The neighbour's copy of the name may have had the daemon rename a.
    own_name = a.trace("announced")[-1][1]
    for _, rows in a.listed():
        check_rows(rows, own_name)
    rows = a.rows()
    names = [row.split("\t")[0] for row in rows]
    missing = [kind for kind, seen in KINDS.items() if not any(seen(n) for n in names)]
    if missing:
        raise Failure(f"no row of these kinds, so not checked: {missing!r} (rows: {rows!r})")
    addresses = sorted({row.split("\t")[1] for row in rows})
    print(f"PASS  {len(rows)} rows, each name once and inert, at {addresses}", flush=True)

    # The last row chosen by keyboard: only its address goes on.
    chosen = rows[-1].split("\t")[1]
    lab.session.keys(a.dialog, "Tab", "End", "Return")
    lab.session.wait_window_gone(a.proc.pid, DIALOG, timeout=GUARD)
    a.dialog = None
    host_file = os.path.join(lab.work, "a", "cwd", "host.txt")
    wait_for("host.txt", lambda: os.path.exists(host_file), GUARD)
    with open(host_file, errors="replace") as f:
        taken = f.read()
    if taken != chosen:
        raise Failure(f"the last row is at {chosen!r}, yet {taken!r} was taken")
    print(f"PASS  the last row chosen by keyboard gives {taken!r}", flush=True)


if __name__ == "__main__":
    drive(run)
