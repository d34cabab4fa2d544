#!/usr/bin/env bash
# A partner who vanishes behind the relay: two lab clients in the homes of
# the carrier-grade NAT lab (tests/support/cgnat_lab.sh) meet at the relay
# by one code, exchange lines and keep the link. Idle for three times the
# silence bound, it stays up on both sides (the relay's connections carry
# the sides' empty frames). Then home B's router drops every packet: the
# host, whose own way to the relay is intact, must hear its partner gone
# (vanished) and the guest its link end, each within the bound and a
# margin. Prints the time from the cut to each side's notice.
#
# The bound is VEXMOOR_TEST_SILENT_PEER_SECONDS (ctest sets a few
# seconds), else the program's own. As root; exit 77 when that or a
# package is missing.
set -uo pipefail

client=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/cgnat_lab.sh"
harness_require_root
harness_require ip nft twist3
harness_begin vanish
dir=$HARNESS_WORK
bound=${VEXMOOR_TEST_SILENT_PEER_SECONDS:-24}

fail() { echo "FAIL: $*"; for log in "$dir"/host.log "$dir"/guest.log; do echo "--- $log"; cat "$log"; done; exit 1; }
cgnat_up $$ || fail "cannot make the namespaces"

spawn() {
  local ns=$1 log=$2
  shift 2
  ip netns exec "$ns" "$@" > "$log" 2>&1 < /dev/null &
  harness_track $!
}
await() {  # await FILE PATTERN TENTHS
  for _ in $(seq "$3"); do grep -q -- "$2" "$1" && return 0; sleep 0.1; done
  return 1
}

spawn "$CGNAT_INET" "$dir/relay.log" env -C "$dir" twist3 transitrelay --port=tcp:4001
for _ in $(seq 300); do
  ip netns exec "$CGNAT_INET" ss -ltn | grep -q ':4001 ' && break
  sleep 0.1
done

code=$("$client" make-code) || fail "no code"
export RELAY_LAB_HOLD=1
spawn "$CGNAT_PC_A" "$dir/host.log" "$client" "$CGNAT_RELAY" 4001 "$code" host 5
host=$!
await "$dir/host.log" 'key derived' 300 || fail "the host did not start"
spawn "$CGNAT_PC_B" "$dir/guest.log" "$client" "$CGNAT_RELAY" 4001 "$code" guest 6
guest=$!
await "$dir/host.log" holding 300 && await "$dir/guest.log" holding 300 || fail "the two did not meet"
echo "ok: met and exchanged a line"

sleep $((bound * 3))
kill -0 "$host" 2>/dev/null && kill -0 "$guest" 2>/dev/null || fail "an idle link did not stay up"
echo "ok: idle for $((bound * 3)) s, both still linked"

cgnat_cut 2 || fail "cannot cut home B"
cut=$(date +%s%N)
host_at= guest_at=
limit=$((cut + (bound + 20) * 1000000000))
while [ -z "$host_at" ] || [ -z "$guest_at" ]; do
  now=$(date +%s%N)
  [ -z "$host_at" ] && ! kill -0 "$host" 2>/dev/null && host_at=$now
  [ -z "$guest_at" ] && ! kill -0 "$guest" 2>/dev/null && guest_at=$now
  [ "$now" -gt "$limit" ] && fail "not noticed within $bound s and a margin"
  sleep 0.1
done
wait "$host"; host_status=$?
wait "$guest"; guest_status=$?
[ $host_status -eq 0 ] && grep -q 'partner vanished' "$dir/host.log" || fail "the host did not hear its partner vanish"
[ $guest_status -eq 0 ] && grep -Eq 'partner (vanished|left)' "$dir/guest.log" || fail "the guest did not hear its link end"
tenths() { echo "$(( ($1 - cut) / 1000000000 )).$(( ($1 - cut) / 100000000 % 10 ))"; }
echo "ok: through the relay, the host noticed $(tenths "$host_at") s after the cut" \
  "($(grep -o 'partner [a-z]*' "$dir/host.log")), the guest $(tenths "$guest_at") s" \
  "($(grep -o 'partner [a-z]*' "$dir/guest.log")); bound $bound s"

# A partner of an older kind sends no empty frames (VEXMOOR_TEST_RELAY_SILENT
# makes a client one): its silence says nothing, and an idle link with it
# stays up for three times the bound.
cgnat_mend 2 || fail "cannot mend home B"
code=$("$client" make-code) || fail "no code"
spawn "$CGNAT_PC_A" "$dir/host.log" "$client" "$CGNAT_RELAY" 4001 "$code" host 5
host=$!
await "$dir/host.log" 'key derived' 300 || fail "the host did not start again"
VEXMOOR_TEST_RELAY_SILENT=1 spawn "$CGNAT_PC_B" "$dir/guest.log" "$client" "$CGNAT_RELAY" 4001 "$code" guest 6
guest=$!
await "$dir/host.log" holding 300 && await "$dir/guest.log" holding 300 || fail "the two did not meet again"
sleep $((bound * 3))
kill -0 "$host" 2>/dev/null && kill -0 "$guest" 2>/dev/null \
  || fail "a partner that sends no empty frames was taken for gone"
echo "ok: with a partner that sends no empty frames, idle for $((bound * 3)) s, both still linked"
