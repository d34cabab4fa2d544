#!/usr/bin/env bash
# A copy behind a home router in network namespaces (the router lab), a
# partner's copy on the "internet" side, on a private Xvfb display.
# usage: run_internet.sh PROGRAM FAILURE_DIR
# Exits 77 (skipped) when not root or the tools are missing; on a failure
# the screenshots and the copies' output are kept in FAILURE_DIR.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/harness.sh"
harness_require_root
harness_require Xvfb xdotool xwd python3 ip nft miniupnpd upnpc
harness_begin internet "$2"
# The driver takes its labs down; one it could not goes with the harness.
harness_drive 400 python3 "$here/internet_copies.py" "$1" "$HARNESS_WORK" "$$"
