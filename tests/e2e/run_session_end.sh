#!/usr/bin/env bash
# A copy behind a home router in network namespaces (the router lab), on a
# private Xvfb display, ended by SIGTERM, SIGHUP, SIGINT and by its X
# server going away: the router forwards nothing within 3 s of each.
# usage: run_session_end.sh PROGRAM FAILURE_DIR
# Exits 77 (skipped) when not root or the tools are missing; on a failure
# the screenshots and the copies' output are kept in FAILURE_DIR.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/harness.sh"
harness_require_root
harness_require Xvfb xdotool xwd python3 ip nft miniupnpd upnpc env
harness_begin session-end "$2"
harness_drive 300 python3 "$here/session_end.py" "$1" "$HARNESS_WORK" "$$"
