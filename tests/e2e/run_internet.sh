#!/usr/bin/env bash
# A copy behind a home router in network namespaces (the router lab), a
# partner's copy on the "internet" side, on a private Xvfb display.
# usage: run_internet.sh PROGRAM FAILURE_DIR
# Exits 77 (skipped) when not root or the tools are missing; on a failure
# the screenshots and the copies' output are kept in FAILURE_DIR.
set -euo pipefail

program=$1
failures=$2
here=$(cd "$(dirname "$0")" && pwd)

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: the router lab needs root for its network namespaces"
  exit 77
fi
missing=()
for tool in Xvfb xdotool xwd python3 ip nft miniupnpd upnpc; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: ${missing[*]} not installed (scripts/install-deps.sh installs them)"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vexmoor-internet.XXXXXX")
driver=
cleanup() {
  status=$?
  if [ -n "$driver" ] && kill -0 "$driver" 2>/dev/null; then
    kill "$driver" 2>/dev/null || true
    wait "$driver" 2>/dev/null || true
  fi
  # The driver takes its labs down; one it could not is found by its tag.
  for ns in $(ip netns list | awk '{print $1}' | grep -E "^vx[hri]-$$[a-z]$" || true); do
    ip netns pids "$ns" 2>/dev/null | xargs -r kill 2>/dev/null || true
    ip netns del "$ns" 2>/dev/null || true
  done
  if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
    rm -rf "$failures" && mkdir -p "$failures"
    cp -r "$work"/. "$failures"/ 2>/dev/null || true
    echo "screenshots and logs kept in $failures"
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# Well inside ctest's own limit, so that the trap above always runs.
timeout -k 5 400 python3 "$here/internet_copies.py" "$program" "$work" "$$" &
driver=$!
wait "$driver"
