"""The joined link's end rings the desktop's bell on native Wayland.

The real program runs on Qt's Wayland platform under a private headless
mutter (wayland_session.py), its sounds going to a private PulseAudio whose
null sink is recorded (parec). Its link sounds are muted through its
settings file, so that what is heard is the bell alone (the bell is not
muted, as the X bell never was). Keys go in through mutter's remote-desktop
keyboard on the session bus, as a person types them: Alt+B, V opens
"Verbinden...", whose address is the one remembered in host.txt, a
partner's socket on loopback; Enter joins it. The partner then ends the
link, and the recording must hear the bell.

As root, in a network namespace of its own; skipped without one.

usage: /usr/bin/python3 wayland_bell.py PROGRAM WORKDIR
"""

import array
import os
import socket
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wayland_session import TIMEOUT, Failure, main, wait_for  # noqa: E402

RATE = 44100
THRESHOLD = 328          # -40 dB below full scale, as the sound tests judge
BELL_AT_LEAST_MS = 80    # the theme's bell is about 106 ms above it
KEYSYMS = {"Shift_L": 0xffe1, "Alt_L": 0xffe9, "b": 0x62, "v": 0x76, "Return": 0xff0d}


class Keyboard:
    """mutter's remote-desktop keyboard (org.gnome.Mutter.RemoteDesktop)."""

    def __init__(self, bus_address):
        from gi.repository import Gio  # Debian's python3-gi, for Debian's python
        self._gio = Gio
        self.bus = Gio.DBusConnection.new_for_address_sync(
            bus_address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        self.session = wait_for("mutter's remote desktop", self._create, timeout=TIMEOUT)
        self._call(self.session, "org.gnome.Mutter.RemoteDesktop.Session", "Start", None)
        # mutter adds its virtual keyboard on the first key, which is lost.
        self.press("Shift_L")

    def _call(self, path, interface, method, args):
        return self.bus.call_sync("org.gnome.Mutter.RemoteDesktop", path, interface, method, args,
                                  None, self._gio.DBusCallFlags.NONE, 10000, None)

    def _create(self):
        try:
            return self._call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop",
                              "CreateSession", None).unpack()[0]
        except Exception:  # not on the bus yet
            return None

    def _key(self, name, down):
        from gi.repository import GLib
        self._call(self.session, "org.gnome.Mutter.RemoteDesktop.Session", "NotifyKeyboardKeysym",
                   GLib.Variant("(ub)", (KEYSYMS[name], down)))

    def press(self, *names):
        """Presses the keys together, and lets them go in reverse order."""
        for name in names:
            self._key(name, True)
        for name in reversed(names):
            self._key(name, False)


class SoundServer:
    """PulseAudio with one null sink, of the test's own, and a recording of it."""

    def __init__(self, desktop):
        self.dir = os.path.join(desktop.workdir, "pulse")
        os.makedirs(self.dir)
        self.address = f"unix:{self.dir}/native"
        open(os.path.join(self.dir, "daemon.conf"), "w").close()
        env = {"PULSE_CONFIG": f"{self.dir}/daemon.conf", "PULSE_STATE_PATH": self.dir,
               "PULSE_RUNTIME_PATH": self.dir, "HOME": self.dir}
        desktop._spawn(["pulseaudio", "--daemonize=no", "--system=no", "-n", "--exit-idle-time=-1",
                        "--use-pid-file=no", "--realtime=no", "--disallow-exit",
                        "--log-target=stderr",
                        f"--load=module-null-sink sink_name=vexmoor_rec rate={RATE} channels=2 "
                        "format=s16le norewinds=1",
                        f"--load=module-native-protocol-unix auth-anonymous=1 socket={self.dir}/native"],
                       log="pulseaudio.log", env=env)
        wait_for("the sound server", self._accepts, timeout=TIMEOUT)
        self.file = os.path.join(desktop.workdir, "recording.raw")
        self.recorder = desktop._spawn(
            ["parec", f"--server={self.address}", "-d", "vexmoor_rec.monitor", "--format=s16le",
             f"--rate={RATE}", "--channels=2", "--raw", "--latency-msec=10", self.file])

    def _accepts(self):
        try:
            with socket.socket(socket.AF_UNIX) as s:
                s.connect(f"{self.dir}/native")
            return True
        except OSError:
            return False

    def frames(self):
        return os.path.getsize(self.file) // 4 if os.path.exists(self.file) else 0

    def heard_ms(self, since):
        """How long the recording is loud, from frame `since` on."""
        with open(self.file, "rb") as f:
            f.seek(since * 4)
            data = f.read()
        samples = array.array("h", data[:len(data) // 4 * 4])
        loud = [i // 2 for i, v in enumerate(samples) if abs(v) > THRESHOLD]
        return (loud[-1] - loud[0] + 1) * 1000 / RATE if loud else 0


def scenario(desktop, program):
    sound = SoundServer(desktop)
    wait_for("the recording", lambda: sound.frames() > 0, timeout=TIMEOUT)
    partner_port = socket.socket()
    partner_port.bind(("127.0.0.1", 0))
    partner_port.listen(1)
    port = partner_port.getsockname()[1]

    cwd = os.path.join(desktop.workdir, "copy")
    os.makedirs(cwd)
    with open(os.path.join(cwd, "host.txt"), "w") as f:
        f.write(f"127.0.0.1:{port}")
    settings = os.path.join(desktop.env["XDG_CONFIG_HOME"], "vexmoor")
    os.makedirs(settings)
    # Where the manual page names the program's settings file.
    with open(os.path.join(settings, "vexmoor.conf"), "w") as f:
        f.write("[sound]\nmuted=true\n")
    desktop.start([program], cwd, "program.log", env={"PULSE_SERVER": sound.address})
    window = wait_for("mutter to focus the program's window", desktop.focused, timeout=TIMEOUT)

    # Bestand > Verbinden..., again while no other window (the address
    # dialog) has the focus: a slow start may drop the first keys. The
    # dialog takes the focus when it opens, and then it gets Return alone.
    keyboard = Keyboard(desktop.env["DBUS_SESSION_BUS_ADDRESS"])

    def dialog_open():
        if desktop.focused() not in (None, window):
            return True
        keyboard.press("Alt_L", "b")
        keyboard.press("v")
        return False
    wait_for("the address dialog", dialog_open, timeout=TIMEOUT, interval=5.0)
    partner_port.settimeout(2)

    def joined():
        try:
            return partner_port.accept()[0]
        except OSError:
            keyboard.press("Return")  # again until the dialog has taken it
            return None
    partner = wait_for("the program to join the partner", joined, timeout=TIMEOUT)
    quiet = sound.heard_ms(0)
    if quiet:
        raise Failure(f"{quiet:.1f} ms of sound before the link ended (the link sounds are muted)")

    since = sound.frames()
    partner.close()
    wait_for("the bell", lambda: sound.heard_ms(since) >= BELL_AT_LEAST_MS, timeout=TIMEOUT)
    print(f"the bell was heard for {sound.heard_ms(since):.1f} ms")


if __name__ == "__main__":
    main(__doc__, scenario, tools=("pulseaudio", "parec"))
