#!/usr/bin/env bash
# Two real copies in two homes behind carrier-grade NAT (network namespaces,
# tests/support/cgnat_lab.sh) meet through Debian's relay by game code, on a
# private Xvfb display; relay_copies.py drives them.
# usage: run_relay.sh PROGRAM LAB_CLIENT FAILURE_DIR
# Exits 77 (skipped) when not root or the tools are missing; on a failure
# the screenshots, captures and the copies' output are kept in FAILURE_DIR.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/cgnat_lab.sh"
harness_require_root
harness_require Xvfb xdotool xwd xclip python3 ip nft tcpdump twist3
harness_begin relay "$3"

cgnat_up $$ || { echo "FAIL: cannot make the lab's namespaces"; exit 1; }
why=$(cgnat_isolated) || { echo "FAIL: $why"; exit 1; }
echo "ok: neither home reaches the other; both reach the internet's side"

harness_drive 540 python3 "$here/relay_copies.py" "$1" "$2" "$HARNESS_WORK"
