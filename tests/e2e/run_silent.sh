#!/usr/bin/env bash
# A copy joins a partner whose computer is off: a network namespace where
# every SYN to 10.9.0.2 vanishes, on a private Xvfb display.
# usage: run_silent.sh PROGRAM FAILURE_DIR [--strict]
# Exits 77 (skipped) when not root or the tools are missing; on a failure
# the screenshots and the copies' output are kept in FAILURE_DIR.
set -euo pipefail

program=$1
failures=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/harness.sh"
harness_require_root
# The box is read as a screen reader reads it: Debian's AT-SPI client
# library, for Debian's own python.
harness_require Xvfb xdotool xwd ip dbus-daemon dbus-send /usr/libexec/at-spi-bus-launcher python3-pyatspi
harness_begin silent "$failures"

# The copy's namespace and the silent end's, named by this script's PID so
# that overlapping runs keep apart: 10.9.0.1/24 in the copy's; the veth's
# other end is up in a namespace of its own with no address, so nothing
# there answers. The permanent neighbour entry sends every frame for
# 10.9.0.2 to a MAC address nobody has: no ARP, no ICMP, no RST, just SYNs
# that vanish.
copy_ns=vxs-$$
silent_ns=vxq-$$
harness_pair "$copy_ns" vxs0 "$silent_ns" vxq0
ip -n "$silent_ns" link set vxq0 address 02:00:00:00:00:03 up
harness_up "$copy_ns" vxs0 10.9.0.1/24
ip -n "$copy_ns" neigh add 10.9.0.2 lladdr 02:00:00:00:00:02 dev vxs0 nud permanent

harness_drive 240 /usr/bin/python3 "$here/silent_address.py" "$program" "$HARNESS_WORK" "$copy_ns" "$@"
