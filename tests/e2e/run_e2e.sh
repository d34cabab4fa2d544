#!/usr/bin/env bash
# Two copies of the program on a private Xvfb display, driven with xdotool.
# usage: run_e2e.sh PROGRAM FAILURE_DIR [SCREENSHOT.png]
# Exits 77 (skipped) only when the X tools are not installed; on a failure
# the screenshots and the copies' output are kept in FAILURE_DIR.
set -euo pipefail

program=$1
failures=$2
screenshot=${3:-}
here=$(cd "$(dirname "$0")" && pwd)

missing=()
for tool in Xvfb xdotool xwd python3; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: ${missing[*]} not installed (scripts/install-deps.sh installs them)"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vexmoor-e2e.XXXXXX")
driver=
cleanup() {
  status=$?
  # The driver ends the copies and Xvfb itself; they also die with it.
  if [ -n "$driver" ] && kill -0 "$driver" 2>/dev/null; then
    kill "$driver" 2>/dev/null || true
    wait "$driver" 2>/dev/null || true
  fi
  if [ "$status" -ne 0 ]; then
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
timeout -k 5 240 python3 "$here/two_copies.py" "$program" "$work" $screenshot &
driver=$!
wait "$driver"
