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

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: the silent partner's network namespaces need root"
  exit 77
fi
missing=()
# The box is read as a screen reader reads it: Debian's AT-SPI client
# library, for Debian's own python.
for tool in Xvfb xdotool xwd ip dbus-daemon dbus-send /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || missing+=(python3-pyatspi)
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: ${missing[*]} not installed (scripts/install-deps.sh installs them)"
  exit 77
fi

# The copy's namespace and the silent end's, named by this script's PID so
# that overlapping runs keep apart.
copy_ns=vxs-$$
silent_ns=vxq-$$
work=$(mktemp -d "${TMPDIR:-/tmp}/vexmoor-silent.XXXXXX")
driver=
cleanup() {
  status=$?
  set +e
  if [ -n "$driver" ] && kill -0 "$driver" 2>/dev/null; then
    kill "$driver" 2>/dev/null
    wait "$driver" 2>/dev/null
  fi
  for ns in "$copy_ns" "$silent_ns"; do
    ip netns pids "$ns" 2>/dev/null | xargs -r kill 2>/dev/null
    ip netns del "$ns" 2>/dev/null
  done
  if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
    rm -rf "$failures" && mkdir -p "$failures"
    cp -r "$work"/. "$failures"/ 2>/dev/null
    echo "screenshots and logs kept in $failures"
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# 10.9.0.1/24 in the copy's namespace; the veth's other end is up in a
# namespace of its own with no address, so nothing there answers. The
# permanent neighbour entry sends every frame for 10.9.0.2 to a MAC address
# nobody has: no ARP, no ICMP, no RST, just SYNs that vanish.
ip netns add "$copy_ns"
ip netns add "$silent_ns"
ip -n "$copy_ns" link set lo up
ip link add vxs0 netns "$copy_ns" type veth peer name vxq0 netns "$silent_ns"
ip -n "$silent_ns" link set vxq0 address 02:00:00:00:00:03 up
ip -n "$copy_ns" addr add 10.9.0.1/24 dev vxs0
ip -n "$copy_ns" link set vxs0 up
ip -n "$copy_ns" neigh add 10.9.0.2 lladdr 02:00:00:00:00:02 dev vxs0 nud permanent

# Well inside ctest's own limit, so that the trap above always runs.
timeout -k 5 240 /usr/bin/python3 "$here/silent_address.py" "$program" "$work" "$copy_ns" "$@" &
driver=$!
wait "$driver"
