#!/usr/bin/env bash
# The layer against a real home router (miniupnpd) in network namespaces:
# the lab of tests/support/router_lab.sh, once with an outside address on
# the internet and once behind a carrier-grade NAT (WAN in 100.64.0.0/10).
# The test program runs inside the home namespace and drives the router
# through the same functions. Exits 77 (skipped) when not root or when a
# tool is missing.
#
# usage: run_router_lab.sh LAB_TESTS [gtest arguments...]
set -euo pipefail

tests=$(realpath "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)

export LAB_LIB=$here/../support/router_lab.sh
export LAB_GARBAGE=$here/lab/garbage_router.py
# shellcheck source=../support/router_lab.sh
source "$LAB_LIB"
harness_require_root
harness_require ip nft miniupnpd upnpc natpmpc ss python3
harness_begin router-lab
harness_on_exit lab_down

status=0
lab_up "w$$"
lab_home env LAB_DIR="$LAB_DIR" LAB_LIB="$LAB_LIB" LAB_GARBAGE="$LAB_GARBAGE" "$tests" "$@" || status=1
[ $status -eq 0 ] || tail -30 "$LAB_DIR/miniupnpd.log" 2>/dev/null || true
lab_down

lab_up "c$$" 100.64.0.1/10
lab_home env LAB_DIR="$LAB_DIR" LAB_LIB="$LAB_LIB" LAB_GARBAGE="$LAB_GARBAGE" LAB_CGN=1 "$tests" "$@" || status=1
exit $status
