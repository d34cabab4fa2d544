# Two homes behind carrier-grade NAT and the internet between them, for
# tests to source (bash, as root):
#
#   computer A 192.168.11.2 - home router (NAT) 100.64.1.2 - carrier (NAT) 80.100.101.1 -+
#                                                                                       internet 80.100.101.2
#   computer B 192.168.12.2 - home router (NAT) 100.64.2.2 - carrier (NAT) 80.100.102.1 -+      80.100.102.2
#
#   cgnat_up TAG      make the namespaces, named for TAG; sets CGNAT_INET,
#                     CGNAT_PC_A and CGNAT_PC_B to the names of the internet's
#                     and the two computers' namespaces, CGNAT_RELAY to the
#                     internet's address where a relay listens
#   cgnat_isolated    fails (status 1, with the reason on stdout) if either
#                     home reaches the other, even where a program listens;
#                     both must still reach the internet's side
#   cgnat_forward PORT
#                     home A's router and carrier forward TCP PORT on their
#                     outside addresses to computer A, as a player who set up
#                     both would: computer B then reaches it at 80.100.101.1
#   cgnat_cut I, cgnat_mend I
#                     home I's router drops every packet that would cross it
#                     (its computer gone from the internet without a word, a
#                     cable pulled), and lets them through again
#
# cgnat_up exports the names (and CGNAT_TAG), so that a program started in
# the lab can call cgnat_forward from a shell of its own. The namespaces
# are made through harness.sh: the runner's trap (harness_begin) deletes them.
#
# Each NAT lets out what is asked from inside and nothing unasked in, so
# neither computer can reach the other: they meet only through something on
# the internet side. Nothing here links to the machine's own network; the
# 80.100.x.x and 100.64.x.x addresses exist only inside these namespaces.

source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

# One home and its carrier; $1 is 1 or 2.
_cgnat_home() {
  local i=$1 tag=$2 ns
  local pc=vxc$i-$tag home=vxg$i-$tag carrier=vxk$i-$tag
  for ns in "$pc" "$home" "$carrier"; do harness_netns "$ns" || return 1; done
  harness_veth "$pc" c0 "$home" lan || return 1
  harness_veth "$home" wan "$carrier" in || return 1
  harness_veth "$carrier" out "$CGNAT_INET" "k$i" || return 1
  ip -n "$pc" addr add 192.168.1$i.2/24 dev c0
  ip -n "$home" addr add 192.168.1$i.1/24 dev lan
  ip -n "$home" addr add 100.64.$i.2/24 dev wan
  ip -n "$carrier" addr add 100.64.$i.1/24 dev in
  ip -n "$carrier" addr add 80.100.10$i.1/24 dev out
  ip -n "$CGNAT_INET" addr add 80.100.10$i.2/24 dev k$i
  ip -n "$pc" link set c0 up
  ip -n "$home" link set lan up
  ip -n "$home" link set wan up
  ip -n "$carrier" link set in up
  ip -n "$carrier" link set out up
  ip -n "$CGNAT_INET" link set k$i up
  ip -n "$pc" route add default via 192.168.1$i.1
  ip -n "$home" route add default via 100.64.$i.1
  ip -n "$carrier" route add default via 80.100.10$i.2
  for ns in "$home" "$carrier"; do
    ip netns exec "$ns" sysctl -qw net.ipv4.ip_forward=1
  done
  ip netns exec "$home" nft -f - <<'NFT' || return 1
table inet nat {
  chain forward { type filter hook forward priority 0; policy drop; ct state established,related accept; iifname "lan" accept; }
  chain postrouting { type nat hook postrouting priority 100; oifname "wan" masquerade; }
}
NFT
  ip netns exec "$carrier" nft -f - <<'NFT' || return 1
table inet nat {
  chain forward { type filter hook forward priority 0; policy drop; ct state established,related accept; iifname "in" accept; }
  chain postrouting { type nat hook postrouting priority 100; oifname "out" masquerade; }
}
NFT
}

cgnat_up() {
  local tag=$1
  export CGNAT_TAG=$tag CGNAT_INET=vxn-$tag CGNAT_PC_A=vxc1-$tag CGNAT_PC_B=vxc2-$tag
  export CGNAT_RELAY=80.100.101.2
  harness_netns "$CGNAT_INET" || return 1
  ip netns exec "$CGNAT_INET" sysctl -qw net.ipv4.ip_forward=1
  _cgnat_home 1 "$tag" || return 1
  _cgnat_home 2 "$tag" || return 1
}

# Whether a TCP connection from namespace $1 to $2:$3 succeeds.
_cgnat_reaches() {
  ip netns exec "$1" python3 -c 'import socket,sys
s = socket.socket(); s.settimeout(3)
try:
    s.connect((sys.argv[1], int(sys.argv[2])))
except OSError:
    sys.exit(1)' "$2" "$3"
}

cgnat_isolated() {
  local listeners=() ns pid verdict=0
  for ns in "$CGNAT_PC_A" "$CGNAT_PC_B" "$CGNAT_INET"; do
    ip netns exec "$ns" python3 -c 'import socket,time
s = socket.socket(); s.bind(("0.0.0.0", 5000)); s.listen(); time.sleep(60)' < /dev/null > /dev/null 2>&1 &
    listeners+=($!)
  done
  local _
  for _ in $(seq 100); do
    ip netns exec "$CGNAT_INET" ss -ltn | grep -q ':5000 ' && ip netns exec "$CGNAT_PC_A" ss -ltn | grep -q ':5000 ' \
      && ip netns exec "$CGNAT_PC_B" ss -ltn | grep -q ':5000 ' && break
    sleep 0.1
  done
  if _cgnat_reaches "$CGNAT_PC_A" 80.100.102.1 5000; then
    echo "home A reached home B's outside address"; verdict=1
  elif _cgnat_reaches "$CGNAT_PC_B" 80.100.101.1 5000; then
    echo "home B reached home A's outside address"; verdict=1
  elif _cgnat_reaches "$CGNAT_PC_A" 192.168.12.2 5000; then
    echo "home A reached home B's computer"; verdict=1
  elif _cgnat_reaches "$CGNAT_PC_B" 192.168.11.2 5000; then
    echo "home B reached home A's computer"; verdict=1
  elif ! _cgnat_reaches "$CGNAT_PC_A" "$CGNAT_RELAY" 5000 || ! _cgnat_reaches "$CGNAT_PC_B" "$CGNAT_RELAY" 5000; then
    echo "a home does not reach the internet's side"; verdict=1
  fi
  for pid in "${listeners[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  return $verdict
}

# A NAT in namespace $1 forwards TCP port $4 arriving on interface $2 to $3.
_cgnat_dnat() {
  ip netns exec "$1" nft -f - <<NFT
add chain inet nat prerouting { type nat hook prerouting priority -100; }
add rule inet nat prerouting iifname "$2" tcp dport $4 dnat ip to $3
add rule inet nat forward ct status dnat accept
NFT
}

cgnat_forward() {
  _cgnat_dnat "vxg1-$CGNAT_TAG" wan 192.168.11.2 "$1" && _cgnat_dnat "vxk1-$CGNAT_TAG" out 100.64.1.2 "$1"
}

cgnat_cut() {
  ip netns exec "vxg$1-$CGNAT_TAG" nft -f - <<'NFT'
table inet vxcut {
  chain forward { type filter hook forward priority -300; policy drop; }
}
NFT
}

cgnat_mend() {
  ip netns exec "vxg$1-$CGNAT_TAG" nft delete table inet vxcut
}
