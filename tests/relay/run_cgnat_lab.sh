#!/usr/bin/env bash
# Two homes behind carrier-grade NAT meet at a relay by game code.
#
#   computer A 192.168.11.2 - home router (NAT) 100.64.1.2 - carrier (NAT) 80.100.101.1 -+
#                                                                                       internet: relay 80.100.101.2:4001
#   computer B 192.168.12.2 - home router (NAT) 100.64.2.2 - carrier (NAT) 80.100.102.1 -+
#
# Neither computer can reach the other; both reach the relay. Two lab
# clients (relay_lab_client) meet there by one code and exchange lines,
# while tcpdump captures what passes the relay's side: the capture must
# hold neither the lines nor the code. Prints the meeting times and the
# bytes per line on the wire. As root; exit 77 when that or a package is
# missing. Everything lives in namespaces named for this run, removed on
# every way out (tests/support/harness.sh).
set -uo pipefail

client=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/cgnat_lab.sh"
harness_require_root
harness_require ip nft tcpdump twist3 python3
harness_begin cgnat
dir=$HARNESS_WORK
pids=()

fail() { echo "FAIL: $*"; exit 1; }
cgnat_up $$ || fail "cannot make the namespaces"
inet=$CGNAT_INET
pc_a=$CGNAT_PC_A
pc_b=$CGNAT_PC_B
relay=$CGNAT_RELAY

# Started directly under ip netns exec, so that $! is the program itself.
spawn() {
  local ns=$1 log=$2
  shift 2
  ip netns exec "$ns" "$@" > "$log" 2>&1 < /dev/null &
  pids+=($!)
  harness_track $!
}

why=$(cgnat_isolated) || fail "$why"
echo "ok: neither home reaches the other"

spawn "$inet" "$dir/relay.log" env -C "$dir" twist3 transitrelay --port=tcp:4001
for _ in $(seq 300); do
  ip netns exec "$inet" ss -ltn | grep -q ':4001 ' && break
  sleep 0.1
done
ip netns exec "$inet" ss -ltn | grep -q ':4001 ' || fail "the relay did not start: $(tail -5 "$dir/relay.log")"

# The capture on the relay's side: both carriers' links.
spawn "$inet" "$dir/tcpdump.log" tcpdump -i any -U -n -s 0 -w "$dir/relay.pcap" tcp port 4001
for _ in $(seq 100); do
  grep -q 'listening on' "$dir/tcpdump.log" && break
  sleep 0.1
done

code=$("$client" make-code) || fail "no code"
# The guest types it as a person might: lower case, spaces for dashes.
typed=$(echo "$code" | tr 'A-Z-' 'a-z ')
host_lines=(5 7 "zet-van-de-gastheer-QWERTY")
guest_lines=(C 3 "antwoord-van-de-gast-ZXCVBN")
spawn "$pc_a" "$dir/host.log" "$client" $relay 4001 "$code" host "${host_lines[@]}"
host_pid=${pids[-1]}
# The host waits at the relay first, as it will: the guest's time to be
# paired is then its connect, handshake and "ok" through both NATs.
for _ in $(seq 300); do
  grep -q 'key derived' "$dir/host.log" && break
  sleep 0.1
done
sleep 0.5
spawn "$pc_b" "$dir/guest.log" "$client" $relay 4001 "$typed" guest "${guest_lines[@]}"
guest_pid=${pids[-1]}
wait "$host_pid"; host_status=$?
wait "$guest_pid"; guest_status=$?
sleep 1
kill -INT "${pids[-3]}" 2>/dev/null  # tcpdump, to write out its last packets
wait "${pids[-3]}" 2>/dev/null
echo "--- host (home A)"; cat "$dir/host.log"
echo "--- guest (home B)"; cat "$dir/guest.log"
[ $host_status -eq 0 ] || fail "the host did not finish"
[ $guest_status -eq 0 ] || fail "the guest did not finish"
for line in "${guest_lines[@]}"; do grep -q -- "$line" "$dir/host.log" || fail "the host did not get $line"; done
for line in "${host_lines[@]}"; do grep -q -- "$line" "$dir/guest.log" || fail "the guest did not get $line"; done
echo "ok: the lines crossed"

# What the relay's side saw: the handshakes in the clear, nothing else.
python3 - "$dir/relay.pcap" "$code" "${host_lines[@]}" "${guest_lines[@]}" <<'PY' || fail "the capture holds what it must not"
import struct, sys
path, code, *lines = sys.argv[1:]
data = open(path, "rb").read()
assert data.count(b"please relay ") == 2, "the capture missed the handshakes"
secrets = [code, code.replace("-", ""), code.lower(), code.replace("-", "").lower()]
secrets += [l for l in lines if len(l) > 3]
found = [s for s in secrets if s.encode() in data]
if found:
    print("in the capture:", found)
    sys.exit(1)
# The TCP payloads each carrier's side sent the relay, in order.
link = struct.unpack("<I", data[20:24])[0]
offset, sent = 24, {}
while offset + 16 <= len(data):
    caplen = struct.unpack("<I", data[offset + 8:offset + 12])[0]
    frame = data[offset + 16:offset + 16 + caplen]
    offset += 16 + caplen
    ip = frame[16:] if link == 113 else frame[20:] if link == 276 else frame
    if len(ip) < 20 or ip[0] >> 4 != 4 or ip[9] != 6:
        continue
    header = (ip[0] & 15) * 4
    total = struct.unpack(">H", ip[2:4])[0]
    tcp = ip[header:]
    payload = total - header - (tcp[12] >> 4) * 4
    dport = struct.unpack(">H", tcp[2:4])[0]
    if payload > 0 and dport == 4001:
        sent.setdefault(".".join(map(str, ip[12:16])), []).append(payload)
for source, sizes in sorted(sent.items()):
    print(f"{source} to the relay, TCP payloads in order: {sizes}")
print("ok: the capture holds neither the code nor the lines")
PY
