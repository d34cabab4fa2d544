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

# run_in_lab TAG [ENV...]: the test program in the home namespace, in the
# background so that the trap runs at once on TERM; each of the two runs is
# ended well inside ctest's own limit.
status=0
run_in_lab() {
  harness_drive 170 ip netns exec "vxh-$1" env LAB_DIR="$LAB_DIR" LAB_LIB="$LAB_LIB" \
    LAB_GARBAGE="$LAB_GARBAGE" "${@:2}" "$tests" "${args[@]}" || status=1
}
args=("$@")
lab_up "w$$"
run_in_lab "w$$"
[ $status -eq 0 ] || tail -30 "$LAB_DIR/miniupnpd.log" 2>/dev/null || true
lab_down

lab_up "c$$" 100.64.0.1/10
run_in_lab "c$$" LAB_CGN=1
exit $status
