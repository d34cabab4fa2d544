"""Network namespaces for the drivers, and the TCP sockets seen in them.

A driver either moves itself into a namespace of its own (enter_private:
loopback alone, so that nothing the copies send leaves the machine) or, as
root, makes named ones joined by veth pairs (Netns, veth). A named one is
also written to the runner's list (HARNESS_NETNS, see
tests/support/harness.sh), so that the runner's trap deletes it should the
driver not get to it.
"""

import ctypes
import ipaddress
import os
import shutil
import subprocess

CLONE_NEWNET = 0x40000000
CLONE_NEWUSER = 0x10000000
LISTEN, ESTABLISHED, SYN_SENT = "0A", "01", "02"


def _ip(*argv):
    subprocess.run(["ip", *argv], check=True, timeout=15, capture_output=True)


def can_make():
    """Whether named namespaces can be made here (as root, with ip)."""
    return os.geteuid() == 0 and shutil.which("ip") is not None


def in_netns(name, argv):
    """argv to run argv inside the named namespace (itself, when name is None)."""
    return ["ip", "netns", "exec", name, *argv] if name else list(argv)


class Netns:
    """A named network namespace with its loopback up; delete() ends what
    runs in it and removes it."""

    def __init__(self, name):
        self.name = name
        _ip("netns", "add", name)
        listed = os.environ.get("HARNESS_NETNS")
        if listed:
            with open(listed, "a") as f:
                f.write(name + "\n")
        self.run("ip", "link", "set", "lo", "up")

    def argv(self, argv):
        return in_netns(self.name, argv)

    def run(self, *argv):
        subprocess.run(self.argv(argv), check=True, timeout=15, capture_output=True)

    def delete(self):
        pids = subprocess.run(["ip", "netns", "pids", self.name], capture_output=True,
                              text=True).stdout.split()
        for pid in pids:
            try:
                os.kill(int(pid), 15)
            except OSError:
                pass
        subprocess.run(["ip", "netns", "del", self.name], capture_output=True)


def veth(a, dev_a, address_a, b, dev_b, address_b):
    """A veth pair between namespaces a and b, each end up with its
    address (CIDR)."""
    _ip("link", "add", dev_a, "netns", a.name, "type", "veth", "peer", "name", dev_b,
        "netns", b.name)
    for ns, dev, address in ((a, dev_a, address_a), (b, dev_b, address_b)):
        ns.run("ip", "addr", "add", address, "dev", dev)
        ns.run("ip", "link", "set", dev, "up")


def enter_private(user_namespace=False):
    """Moves this process (and what it starts from then on) into a network
    namespace of its own with the loopback up. As root it needs nothing
    else; otherwise only with user_namespace, where the kernel allows
    them, as root of a user namespace of its own. Returns whether it did."""
    libc = ctypes.CDLL(None, use_errno=True)
    if not shutil.which("ip"):
        return False
    if os.geteuid() == 0:
        if libc.unshare(CLONE_NEWNET) != 0:
            return False
    else:
        uid, gid = os.getuid(), os.getgid()
        if not user_namespace or libc.unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0:
            return False
        for path, text in (("/proc/self/setgroups", "deny"), ("/proc/self/uid_map", f"0 {uid} 1"),
                           ("/proc/self/gid_map", f"0 {gid} 1")):
            with open(path, "w") as f:
                f.write(text)
    return subprocess.run(["ip", "link", "set", "lo", "up"], capture_output=True).returncode == 0


# ---- TCP sockets, as a process's namespace sees them

def _address(text):
    """'0265640A:0FA1' from /proc/net/tcp as ('10.100.101.2', 4001); an IPv6
    address from tcp6 likewise, an IPv4-mapped one as its IPv4 address."""
    address, port = text.split(":")
    # The kernel writes each 32-bit word in the machine's order.
    raw = b"".join(bytes.fromhex(address[i:i + 8])[::-1] for i in range(0, len(address), 8))
    ip = ipaddress.ip_address(raw)
    if ip.version == 6 and ip.ipv4_mapped:
        ip = ip.ipv4_mapped
    return str(ip), int(port, 16)


def sockets(pid="self", state=None):
    """(local, remote, state) of the TCP sockets in the network namespace of
    process pid (each end an (address, port) pair), those in `state` alone
    when it is given; none for a process that is gone."""
    found = []
    for table in (f"/proc/{pid}/net/tcp", f"/proc/{pid}/net/tcp6"):
        try:
            with open(table) as f:
                rows = f.read().splitlines()[1:]
        except OSError:
            continue
        for row in rows:
            fields = row.split()
            if state is None or fields[3] == state:
                found.append((_address(fields[1]), _address(fields[2]), fields[3]))
    return found


def on_port(pid, port, state):
    """Whether the namespace of pid has a socket in `state` with `port` at either end."""
    return any(port in (local[1], remote[1]) for local, remote, _ in sockets(pid, state))
