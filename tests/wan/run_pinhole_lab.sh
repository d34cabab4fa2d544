#!/usr/bin/env bash
# The layer against a home router's IPv6 firewall (miniupnpd's pinholes) in
# network namespaces: the lab of tests/support/router_lab.sh with IPv6
# (lab_ipv6). The test program runs inside the home namespace. Exits 77
# (skipped) when not root or when a tool is missing.
#
# usage: run_pinhole_lab.sh LAB_TESTS [gtest arguments...]
set -euo pipefail

tests=$(realpath "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)

export LAB_LIB=$here/../support/router_lab.sh
# shellcheck source=../support/router_lab.sh
source "$LAB_LIB"
harness_require_root
harness_require ip nft miniupnpd upnpc python3 timeout
harness_begin pinhole-lab
harness_on_exit lab_down

status=0
lab_up "p$$"
lab_ipv6
# In the background, so that the trap runs at once on TERM; ended well
# inside ctest's own limit.
harness_drive 240 ip netns exec "vxh-p$$" env LAB_DIR="$LAB_DIR" LAB_LIB="$LAB_LIB" "$tests" "$@" || status=1
[ $status -eq 0 ] || tail -30 "$LAB_DIR/miniupnpd.log" 2>/dev/null || true
exit $status
