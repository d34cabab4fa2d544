#!/usr/bin/env bash
# Two real copies in two homes behind carrier-grade NAT (network namespaces,
# tests/support/cgnat_lab.sh) meet through Debian's relay by game code, on a
# private Xvfb display; relay_copies.py drives them.
# usage: run_relay.sh PROGRAM LAB_CLIENT FAILURE_DIR
# Exits 77 (skipped) when not root or the tools are missing; on a failure
# the screenshots, captures and the copies' output are kept in FAILURE_DIR.
set -euo pipefail

program=$1
client=$2
failures=$3
here=$(cd "$(dirname "$0")" && pwd)

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: the relay lab needs root for its network namespaces"
  exit 77
fi
missing=()
for tool in Xvfb xdotool xwd xclip python3 ip nft tcpdump twist3; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: ${missing[*]} not installed (scripts/install-deps.sh installs them)"
  exit 77
fi

source "$here/../support/cgnat_lab.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/vexmoor-relay.XXXXXX")
driver=
cleanup() {
  status=$?
  set +e
  if [ -n "$driver" ] && kill -0 "$driver" 2>/dev/null; then
    kill "$driver" 2>/dev/null
    wait "$driver" 2>/dev/null
  fi
  # What the driver started dies with it; anything left in the lab's
  # namespaces is ended before they go.
  for ns in "${CGNAT_NAMESPACES[@]}"; do
    ip netns pids "$ns" 2>/dev/null | xargs -r kill 2>/dev/null
  done
  cgnat_down
  if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
    rm -rf "$failures" && mkdir -p "$failures"
    cp -r "$work"/. "$failures"/ 2>/dev/null
    echo "screenshots, captures and logs kept in $failures"
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

cgnat_up $$ || { echo "FAIL: cannot make the lab's namespaces"; exit 1; }
why=$(cgnat_isolated) || { echo "FAIL: $why"; exit 1; }
echo "ok: neither home reaches the other; both reach the internet's side"

# Well inside ctest's own limit, so that the trap above always runs.
timeout -k 5 540 python3 "$here/relay_copies.py" "$program" "$client" "$work" &
driver=$!
wait "$driver"
