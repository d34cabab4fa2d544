# What every test runner here shares, for runners and labs to source (bash):
#
#   harness_require_root      exit 77 (skipped) unless root (network namespaces need it)
#   harness_require TOOL...   exit 77 unless every TOOL is installed; "python3-pyatspi"
#                             stands for Debian's AT-SPI client library of /usr/bin/python3
#   harness_begin NAME [FAILURE_DIR]
#                             make the work folder HARNESS_WORK and set the trap: on every
#                             way out (EXIT, TERM, INT) it stops the driver and what
#                             harness_track was given by PID, runs the harness_on_exit
#                             hooks, deletes every namespace harness_netns made (here, in a
#                             lab function a program ran from a shell of its own, or in a
#                             driver through netns.py: all list it in HARNESS_NETNS) and,
#                             on a failure (not on success or a skip), keeps the work folder
#                             in FAILURE_DIR
#   harness_track PID...      have the trap stop PID (also when it is stopped, SIGSTOP)
#   harness_on_exit CMD...    have the trap run CMD first
#   harness_netns NAME        make a network namespace with its loopback up
#   harness_veth NS_A DEV_A NS_B DEV_B
#                             a veth pair between two namespaces, both ends down
#   harness_pair NS_A DEV_A NS_B DEV_B
#                             two namespaces (harness_netns) and the veth pair between them
#   harness_up NS DEV [ADDRESS/PREFIX]
#                             give DEV in NS the address, if one is named, and bring it up
#   harness_netns_del NAME... stop what runs in the namespaces by PID, then delete them
#   harness_stop PID...       end processes by PID and wait until they are gone
#   harness_drive SECONDS CMD...
#                             run the driver, ended after SECONDS (keep them well inside
#                             ctest's own limit, so that the trap always runs); its status
#
# Every function holds under set -e. Nothing here reaches beyond the
# namespaces a test makes.

harness_require_root() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: needs root for its network namespaces"
    exit 77
  fi
}

harness_require() {
  local missing=() tool
  for tool in "$@"; do
    case $tool in
      python3-pyatspi) /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || missing+=("$tool") ;;
      *) command -v "$tool" >/dev/null || missing+=("$tool") ;;
    esac
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "SKIPPED: ${missing[*]} not installed (scripts/install-deps.sh installs them)"
    exit 77
  fi
}

# Once per shell: a lab library sourced after harness_begin keeps the lists.
if [ -z "${HARNESS_LOADED:-}" ]; then
  HARNESS_LOADED=1 HARNESS_PIDS=() HARNESS_HOOKS=() HARNESS_DRIVER=
fi

harness_begin() {
  HARNESS_FAILURES=${2:-}
  HARNESS_WORK=$(mktemp -d "${TMPDIR:-/tmp}/vexmoor-$1.XXXXXX")
  export HARNESS_WORK
  export HARNESS_NETNS=$HARNESS_WORK/.namespaces
  : > "$HARNESS_NETNS"
  trap _harness_exit EXIT
  trap 'exit 143' TERM INT
}

harness_track() { HARNESS_PIDS+=("$@"); }
harness_on_exit() { HARNESS_HOOKS+=("$*"); }

harness_netns() {
  ip netns add "$1" || return 1
  if [ -n "${HARNESS_NETNS:-}" ]; then echo "$1" >> "$HARNESS_NETNS"; fi
  ip -n "$1" link set lo up
}

harness_veth() {
  ip link add "$2" netns "$1" type veth peer name "$4" netns "$3"
}

harness_pair() {
  harness_netns "$1" && harness_netns "$3" && harness_veth "$@"
}

harness_up() {
  if [ -n "${3:-}" ]; then ip -n "$1" addr add "$3" dev "$2" || return 1; fi
  ip -n "$1" link set "$2" up
}

# Gone, or a zombie its parent has not reaped yet.
_harness_gone() {
  [ ! -d "/proc/$1" ] || grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null
}

harness_stop() {
  local pid _
  [ $# -gt 0 ] || return 0
  # One that was stopped (SIGSTOP) ends only once it goes on.
  for pid in "$@"; do kill "$pid" 2>/dev/null || :; kill -CONT "$pid" 2>/dev/null || :; done
  for pid in "$@"; do
    for _ in $(seq 200); do _harness_gone "$pid" && break; sleep 0.05; done
    _harness_gone "$pid" || kill -KILL "$pid" 2>/dev/null || :
    # Reaped, when it is this shell's child.
    wait "$pid" 2>/dev/null || :
  done
  return 0
}

harness_netns_del() {
  local ns
  for ns in "$@"; do
    # shellcheck disable=SC2046
    harness_stop $(ip netns pids "$ns" 2>/dev/null)
    ip netns del "$ns" 2>/dev/null || :
  done
  return 0
}

harness_drive() {
  local seconds=$1
  shift
  timeout -k 5 "$seconds" "$@" &
  HARNESS_DRIVER=$!
  wait "$HARNESS_DRIVER"
}

_harness_exit() {
  local status=$? hook
  set +e
  # The driver ends what it started itself; what is left is ended here.
  if [ -n "$HARNESS_DRIVER" ]; then
    kill "$HARNESS_DRIVER" 2>/dev/null
    wait "$HARNESS_DRIVER" 2>/dev/null
  fi
  harness_stop "${HARNESS_PIDS[@]}"
  for hook in "${HARNESS_HOOKS[@]}"; do eval "$hook"; done
  if [ -f "$HARNESS_NETNS" ]; then
    # shellcheck disable=SC2046
    harness_netns_del $(cat "$HARNESS_NETNS")
  fi
  if [ "$status" -ne 0 ] && [ "$status" -ne 77 ] && [ -n "$HARNESS_FAILURES" ]; then
    rm -rf "$HARNESS_FAILURES" && mkdir -p "$HARNESS_FAILURES"
    cp -r "$HARNESS_WORK"/. "$HARNESS_FAILURES"/ 2>/dev/null
    echo "logs, screenshots and captures kept in $HARNESS_FAILURES"
  fi
  rm -rf "$HARNESS_WORK"
  exit "$status"
}
