# A home router on one machine, for tests to source (bash, as root):
#
#   home (vxh-TAG, 192.168.77.2) -- router (vxr-TAG, LAN 192.168.77.1,
#   WAN 80.100.100.1, nftables masquerade, miniupnpd with NAT-PMP and UPnP
#   IGD) -- internet (vxi-TAG, 80.100.100.2)
#
#   lab_up TAG [WAN_CIDR]     make the namespaces (WAN e.g. 100.64.0.1/10 plays a
#                             carrier-grade NAT; the internet side takes the next address)
#   lab_router_start [KEY=VALUE ...]
#                             start miniupnpd by PID; each KEY=VALUE replaces or adds
#                             a line of its configuration (min_lifetime=1, secure_mode=no,
#                             enable_natpmp=no, ...)
#   lab_router_stop           stop it by PID, wait until it is gone, and empty its
#                             chains as a router's restart would
#   lab_router_spawn NAME CMD...
#                             run CMD in the router in the background, by PID (in
#                             NAME.pid), instead of miniupnpd; lab_router_kill NAME stops it
#   lab_mappings              what the router forwards now, one "EXT INTERNAL_ADDRESS:PORT"
#                             line each (from miniupnpd's nftables chain)
#   lab_ipv6                  add IPv6 (see below) and a firewall that refuses inbound IPv6
#                             nobody asked for, except through miniupnpd's pinholes; start
#                             miniupnpd afterwards, with ext_ifname6=rwan
#   lab_pinholes              the pinholes open now, one "ADDRESS PORT" line each
#   lab_partner_connects ADDRESS PORT
#                             whether a TCP connection from internet to ADDRESS:PORT succeeds
#   lab_home CMD...           run CMD in home (lab_router, lab_internet alike)
#   lab_down                  stop everything and delete the namespaces (for a trap)
#
# Every function finds the lab through LAB_DIR (exported by lab_up), so a
# program started inside the lab can call them from a shell of its own. The
# namespaces are made through harness.sh, so that a runner's trap deletes
# them too.
# Nothing here links to the machine's own network: the WAN block exists only
# inside these namespaces, and SSDP and NAT-PMP stay on the home link.

source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

lab_up() {
  local tag=$1 wan=${2:-80.100.100.1/24}
  LAB_DIR=$(mktemp -d "${TMPDIR:-/tmp}/vexmoor-router-lab.XXXXXX")
  export LAB_DIR
  echo "$tag" > "$LAB_DIR/tag"
  echo "${wan%/*}" > "$LAB_DIR/wan"
  local home=vxh-$tag router=vxr-$tag inet=vxi-$tag ns
  for ns in "$home" "$router" "$inet"; do
    harness_netns "$ns" && echo "$ns" >> "$LAB_DIR/namespaces" || return 1
  done
  # The internet side takes the WAN address plus one.
  local prefix=${wan#*/} address=${wan%/*}
  local partner="${address%.*}.$(( ${address##*.} + 1 ))"
  echo "$partner" > "$LAB_DIR/partner"
  harness_veth "$home" h0 "$router" rlan || return 1
  harness_veth "$router" rwan "$inet" n0 || return 1
  ip -n "$home" addr add 192.168.77.2/24 dev h0
  ip -n "$home" link set h0 up
  ip -n "$home" route add default via 192.168.77.1
  ip -n "$router" addr add 192.168.77.1/24 dev rlan
  ip -n "$router" link set rlan up
  ip -n "$router" addr add "$wan" dev rwan
  ip -n "$router" link set rwan up
  ip -n "$inet" addr add "$partner/$prefix" dev n0
  ip -n "$inet" link set n0 up
  ip netns exec "$router" sysctl -qw net.ipv4.ip_forward=1
  # The tables and chains miniupnpd-nftables expects.
  ip netns exec "$router" nft -f - <<'NFT' || return 1
table inet filter {
  chain forward { type filter hook forward priority 0; policy drop; ct state established,related accept; iifname "rlan" accept; jump miniupnpd; }
  chain miniupnpd { }
  chain prerouting { type nat hook prerouting priority -100; policy accept; jump prerouting_miniupnpd; }
  chain postrouting { type nat hook postrouting priority 100; policy accept; oifname "rwan" masquerade; jump postrouting_miniupnpd; }
  chain prerouting_miniupnpd { }
  chain postrouting_miniupnpd { }
}
NFT
}

# IPv6: home 2a02:db0:77::2 (global in form, so the program offers it; the
# block exists only on this lab's home link), router LAN 2a02:db0:77::1, WAN
# 2001:db8:100::1, internet 2001:db8:100::2. miniupnpd 2.3.1 needs an IPv6
# address on the LAN side to answer IGD v2's pinhole calls (it then also
# answers SSDP on ff02::c), and must not be given `ipv6_listening_ip`: with
# it, its HTTP socket listens on that IPv6 address alone and IPv4 clients
# no longer reach the gateway at all. In secure mode it opens a pinhole only
# for a control point that asks over IPv6 from the very address.
lab_ipv6() {
  local tag home router inet
  tag=$(lab_tag)
  home=vxh-$tag router=vxr-$tag inet=vxi-$tag
  ip -n "$home" addr add 2a02:db0:77::2/64 dev h0 nodad || return 1
  ip -n "$home" route add default via 2a02:db0:77::1
  ip -n "$router" addr add 2a02:db0:77::1/64 dev rlan nodad
  ip -n "$router" addr add 2001:db8:100::1/64 dev rwan nodad
  ip -n "$inet" addr add 2001:db8:100::2/64 dev n0 nodad
  ip -n "$inet" route add 2a02:db0:77::/64 via 2001:db8:100::1
  ip netns exec "$router" sysctl -qw net.ipv6.conf.all.forwarding=1
  # After miniupnpd's chain (where its pinholes go, as accept rules): what
  # comes in on the WAN unasked is refused at once rather than dropped, so
  # that a partner's failing connect needs no timeout to tell.
  ip netns exec "$router" nft add rule inet filter forward \
    meta nfproto ipv6 iifname rwan reject with icmpv6 type admin-prohibited
}

lab_pinholes() {
  local hex port
  lab_router nft list chain inet filter miniupnpd 2>/dev/null \
    | sed -nE 's/.*th dport ([0-9]+) @nh,192,128 0x([0-9a-f]{32}).*/\2 \1/p' \
    | while read -r hex port; do
        python3 -c 'import ipaddress, sys; print(ipaddress.IPv6Address(int(sys.argv[1], 16)), sys.argv[2])' \
          "$hex" "$port"
      done
}

lab_partner_connects() {
  lab_internet timeout 20 bash -c "exec 3<>/dev/tcp/$1/$2" 2>/dev/null
}

lab_tag() { cat "$LAB_DIR/tag"; }
lab_home() { ip netns exec "vxh-$(lab_tag)" "$@"; }
lab_router() { ip netns exec "vxr-$(lab_tag)" "$@"; }
lab_internet() { ip netns exec "vxi-$(lab_tag)" "$@"; }

lab_router_start() {
  local conf=$LAB_DIR/miniupnpd.conf line key
  cat > "$conf" <<'CONF'
ext_ifname=rwan
listening_ip=rlan
enable_natpmp=yes
enable_upnp=yes
secure_mode=yes
system_uptime=yes
uuid=3d3cec3a-8cf0-11e0-98ee-001a6bd2d07b
allow 1024-65535 192.168.77.0/24 1024-65535
deny 0-65535 0.0.0.0/0 0-65535
CONF
  for line in "$@"; do
    key=${line%%=*}
    sed -i "/^$key=/d" "$conf"
    sed -i "1i $line" "$conf"
  done
  lab_router_spawn miniupnpd miniupnpd -d -f "$conf" -P "$LAB_DIR/miniupnpd.pidfile"
  # Ready when its NAT-PMP and SSDP sockets are bound.
  local _
  for _ in $(seq 100); do
    lab_router ss -lun 2>/dev/null | grep -q ':1900 ' && return 0
    sleep 0.05
  done
  echo "miniupnpd did not start: $(tail -5 "$LAB_DIR/miniupnpd.log")" >&2
  return 1
}

lab_router_spawn() {
  local name=$1
  shift
  # Started directly (not through lab_router, whose subshell would stand
  # between), so that $! is the program itself: ip execs it.
  ip netns exec "vxr-$(lab_tag)" "$@" >> "$LAB_DIR/$name.log" 2>&1 < /dev/null &
  echo $! > "$LAB_DIR/$name.pid"
}

lab_router_kill() {
  local file=$LAB_DIR/$1.pid pid
  [ -f "$file" ] || return 0
  pid=$(cat "$file")
  rm -f "$file"
  harness_stop "$pid"
}

lab_router_stop() {
  local chain
  lab_router_kill miniupnpd
  for chain in miniupnpd prerouting_miniupnpd postrouting_miniupnpd; do
    lab_router nft flush chain inet filter "$chain" 2>/dev/null
  done
  return 0
}

lab_mappings() {
  lab_router nft list chain inet filter prerouting_miniupnpd 2>/dev/null \
    | sed -nE 's/.*dport ([0-9]+) dnat ip to ([0-9.]+:[0-9]+).*/\1 \2/p'
}

lab_down() {
  [ -n "${LAB_DIR:-}" ] && [ -d "$LAB_DIR" ] || return 0
  local file
  for file in "$LAB_DIR"/*.pid; do
    [ -f "$file" ] && lab_router_kill "$(basename "$file" .pid)"
  done
  if [ -f "$LAB_DIR/namespaces" ]; then
    # shellcheck disable=SC2046
    harness_netns_del $(cat "$LAB_DIR/namespaces")
  fi
  rm -rf "$LAB_DIR"
}
