#!/usr/bin/env bash
# Two real copies meet at a relay that misbehaves (bad_relay.py plays it):
# the host's computer and the relay in one network namespace, the guest's
# in another, a veth between them, on a private Xvfb display.
# usage: run_bad_relay.sh PROGRAM FAILURE_DIR
# Exits 77 (skipped) when not root or the tools are missing; on a failure
# the screenshots and the copies' output are kept in FAILURE_DIR.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/harness.sh"
harness_require_root
harness_require Xvfb xdotool xwd ip python3
harness_begin bad_relay "$2"

host_ns=vxr-$$
guest_ns=vxg-$$
harness_pair "$host_ns" vxr0 "$guest_ns" vxg0
harness_up "$host_ns" vxr0 10.78.0.1/24
harness_up "$guest_ns" vxg0 10.78.0.2/24

harness_drive 400 python3 "$here/bad_relay.py" "$1" "$HARNESS_WORK" "$host_ns" "$guest_ns"
