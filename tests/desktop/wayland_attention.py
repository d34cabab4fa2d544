"""The partner's move asks for attention on native Wayland.

The real program runs on Qt's Wayland platform under a private headless
mutter (wayland_session.py), with its protocol log on. A plain socket on the
game port plays the partner; another program's window, mapped after the
program's and covering the screen, takes the focus. Checked: the window is
mapped at its fixed size; nothing asks for attention while the game is
quiet; the partner's move makes the program ask the compositor through
xdg-activation (a token for its own window's surface, then activate with
that token), and mutter marks the window as needing attention.

As root the whole test runs in a network namespace of its own (loopback
only), so port 1200 is its alone; without one it is skipped.

usage: /usr/bin/python3 wayland_attention.py PROGRAM FOCUS_WINDOW WORKDIR
WORKDIR is emptied first; the logs of the last run stay in it.
"""

import os
import re
import socket
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wayland_session import TIMEOUT, Failure, main, wait_for  # noqa: E402

PORT = 1200


class Protocol:
    """What the program's protocol log says, read afresh on each call."""

    def __init__(self, desktop, log):
        self.desktop, self.name = desktop, log

    def text(self):
        return self.desktop.log(self.name)

    def find(self, pattern):
        return re.findall(pattern, self.text())

    def toplevel_surface(self):
        """The surface of the program's main window (its first toplevel)."""
        found = self.find(r"-> xdg_wm_base@\d+\.get_xdg_surface\(new id xdg_surface@\d+, wl_surface@(\d+)\)")
        return found[0] if found else None

    def activations(self):
        """Each activate request: (token, surface)."""
        return self.find(r'-> xdg_activation_v1@\d+\.activate\("([^"]+)", wl_surface@(\d+)\)')

    def tokens(self):
        """Each token the compositor gave, in order."""
        return self.find(r'xdg_activation_token_v1@\d+\.done\("([^"]+)"\)')

    def token_surfaces(self):
        return self.find(r"-> xdg_activation_token_v1@\d+\.set_surface\(wl_surface@(\d+)\)")


def connect_partner():
    def attempt():
        try:
            return socket.create_connection(("127.0.0.1", PORT), timeout=TIMEOUT)
        except OSError:
            return None
    return wait_for("the program to listen on port 1200", attempt, timeout=TIMEOUT)


def scenario(desktop, program, focus_window):
    cwd = os.path.join(desktop.workdir, "copy")
    os.makedirs(cwd)
    desktop.start([program], cwd, "program.log", protocol=True,
                  env={"PULSE_SERVER": "unix:/nonexistent/vexmoor-tests"})
    protocol = Protocol(desktop, "program.log")
    wait_for("the program's window", lambda: protocol.find(r'xdg_toplevel@\d+\.set_title\("Vexmoor"\)'),
             timeout=TIMEOUT)
    program_window = wait_for("mutter to focus the program's window", desktop.focused, timeout=TIMEOUT)
    surface = protocol.toplevel_surface()

    # A fixed size, asked for as the window's smallest and largest.
    smallest = protocol.find(r"-> xdg_toplevel@\d+\.set_min_size\((\d+), (\d+)\)")
    largest = protocol.find(r"-> xdg_toplevel@\d+\.set_max_size\((\d+), (\d+)\)")
    if not smallest or smallest[-1] != largest[-1] or int(smallest[-1][0]) != 393 \
            or int(smallest[-1][1]) < 434:
        raise Failure(f"the window is not fixed at 393 wide and at least 434 high: "
                      f"smallest {smallest}, largest {largest}")
    print(f"window: {smallest[-1][0]} x {smallest[-1][1]}, surface wl_surface@{surface}")

    partner = connect_partner()
    other = desktop.start([focus_window], desktop.workdir, "focus_window.log")
    wait_for("another program's window", lambda: "shown" in desktop.log("focus_window.log"),
             timeout=TIMEOUT)
    wait_for("the focus to move to the other window",
             lambda: desktop.focused() not in (None, program_window), timeout=TIMEOUT)
    if protocol.activations():
        raise Failure(f"attention was asked for before the partner moved: {protocol.activations()}")

    asked = time.monotonic()
    partner.sendall(b"5\r\n")
    wait_for("the program to ask for attention", protocol.activations, timeout=TIMEOUT)
    print(f"attention asked for {1000 * (time.monotonic() - asked):.0f} ms after the move was sent")
    token, activated = protocol.activations()[0]
    if protocol.tokens()[:1] != [token]:
        raise Failure(f"activate used {token!r}, not the compositor's token {protocol.tokens()}")
    if protocol.token_surfaces()[:1] != [surface] or activated != surface:
        raise Failure(f"the token was for wl_surface@{protocol.token_surfaces()} and activated "
                      f"wl_surface@{activated}, not the window's wl_surface@{surface}")
    wait_for("mutter to mark the program's window as needing attention",
             lambda: f"Marking {program_window} as needing attention" in desktop.log("mutter.log"),
             timeout=TIMEOUT)
    if desktop.focused() == program_window:
        raise Failure("the program's window took the focus instead of asking for attention")

    # Each move asks again.
    partner.sendall(b"1\r\n")
    wait_for("a second request", lambda: len(protocol.activations()) >= 2, timeout=TIMEOUT)
    partner.close()
    desktop.stop(other)


if __name__ == "__main__":
    main(__doc__, scenario)
