#!/usr/bin/env bash
# Copies of the program on separate hosts of a private network, finding
# each other through their own avahi-daemons.
#
# usage: [LAN_DRIVER=lan_hostile.py LAN_NEIGHBOUR=PUBLISHER | LAN_DRIVER=lan_frozen.py]
#        run_lan.sh PROGRAM FAILURE_DIR [--measure RUNS]
#
# Four network namespaces hang on one bridge (in a fifth): hosts a, b and c
# each run a private D-Bus system bus and avahi-daemon; host d runs
# neither. For the hostile-neighbour driver a host e with its own daemon
# joins them, where the neighbour publishes. Their addresses come from 192.0.2.0/24, which exists only
# inside these namespaces. The namespaces are named "lan" and this
# script's PID, so that overlapping runs keep apart. Everything started
# here is stopped by PID and every namespace deleted on every way out (the
# harness's trap; a daemon a driver stopped with SIGSTOP included).
# Exits 77 (skipped) when not root or when a tool is missing.
set -euo pipefail

program=$(realpath "$1")
driver_script=${LAN_DRIVER:-lan_partners.py}
failures=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/harness.sh"
harness_require_root
harness_require ip dbus-daemon dbus-send avahi-daemon Xvfb xdotool xwd python3
harness_begin lan "$failures"
prefix=lan$$
work=$HARNESS_WORK

switch=${prefix}s
harness_netns "$switch"
ip -n "$switch" link add br0 type bridge mcast_snooping 0
ip -n "$switch" link set br0 up

# host LETTER ADDRESS: a namespace on the bridge, its interface named vx0.
host() {
  local ns=$prefix$1
  harness_netns "$ns"
  harness_veth "$ns" vx0 "$switch" "${ns}p"
  ip -n "$ns" addr add "$2/24" dev vx0
  ip -n "$ns" link set vx0 up
  ip -n "$switch" link set "${ns}p" master br0 up
  mkdir -p "$work/$1"
}

# daemons LETTER: a D-Bus system bus and an avahi-daemon of the host's own.
# Each daemon gets a tmpfs over /run/avahi-daemon in its own mount
# namespace (ip netns exec gives it one), so pid files and sockets of
# several daemons keep apart.
daemons() {
  local ns=$prefix$1 dir=$work/$1
  cat >"$dir/avahi-daemon.conf" <<CONF
[server]
host-name=vex-$1
use-ipv4=yes
use-ipv6=no
allow-interfaces=vx0
enable-dbus=yes
disallow-other-stacks=no
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
CONF
  ip netns exec "$ns" dbus-daemon --config-file=/usr/share/dbus-1/system.conf \
    --address="unix:path=$dir/bus" --nopidfile --nofork >"$dir/dbus.log" 2>&1 &
  harness_track $!
  local tries=0
  until [ -S "$dir/bus" ]; do
    tries=$((tries + 1)); [ $tries -lt 200 ] || { echo "dbus-daemon of $1 did not start"; exit 1; }
    sleep 0.05
  done
  # The driver runs this again to restart the daemon under the copies.
  cat >"$dir/start-avahi.sh" <<START
#!/bin/sh
ip netns exec $ns env DBUS_SYSTEM_BUS_ADDRESS=unix:path=$dir/bus sh -c \
  "mount -t tmpfs tmpfs /run/avahi-daemon && exec avahi-daemon -f $dir/avahi-daemon.conf \
   --no-drop-root --no-chroot --no-rlimits --no-proc-title" >>$dir/avahi.log 2>&1 &
echo \$! >$dir/avahi.pid
START
  sh "$dir/start-avahi.sh"
}

# Waits until every daemon answers on its bus as running (state 2).
daemons_running() {
  local letter tries
  for letter in "$@"; do
    tries=0
    until ip netns exec "$prefix$letter" env DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/$letter/bus" \
          dbus-send --system --print-reply --dest=org.freedesktop.Avahi / \
          org.freedesktop.Avahi.Server.GetState 2>/dev/null | grep -q 'int32 2'; do
      tries=$((tries + 1)); [ $tries -lt 300 ] || { echo "avahi-daemon of $letter did not start"; exit 1; }
      sleep 0.05
    done
  done
}

mkdir -p /run/avahi-daemon   # the mount point only
host a 192.0.2.1
host b 192.0.2.2
host c 192.0.2.3
host d 192.0.2.4
with_daemon=(a b c)
if [ "$driver_script" = lan_hostile.py ]; then
  host e 192.0.2.5
  with_daemon+=(e)
fi
for letter in "${with_daemon[@]}"; do daemons "$letter"; done
daemons_running "${with_daemon[@]}"

harness_drive 400 python3 "$here/$driver_script" "$program" "$work" "$prefix" "$@"
