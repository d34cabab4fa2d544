#!/usr/bin/env bash
# Two copies of the program on a private Xvfb display, driven with xdotool.
# usage: [E2E_DRIVER=chat_copies.py|a11y_client.py|language_client.py] run_e2e.sh PROGRAM FAILURE_DIR [SCREENSHOT.png]
# The driver is two_copies.py unless E2E_DRIVER names another in this folder.
# Exits 77 (skipped) only when the X tools are not installed (or the driver
# cannot make what it needs); on a failure the screenshots and the copies'
# output are kept in FAILURE_DIR.
set -euo pipefail

program=$1
failures=$2
screenshot=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
driver_script=${E2E_DRIVER:-two_copies.py}

tools=(Xvfb xdotool xwd python3)
python=python3
case $driver_script in
  chat_copies.py) tools+=(xclip ip unshare nsenter) ;;
  two_copies.py) tools+=(ip unshare) ;;
  # The AT-SPI client library is Debian's, for Debian's own python.
  a11y_client.py|language_client.py) tools+=(dbus-daemon dbus-send /usr/libexec/at-spi-bus-launcher)
                                     python=/usr/bin/python3 ;;
esac
missing=()
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ "$python" = /usr/bin/python3 ] && ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
  missing+=(python3-pyatspi)
fi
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

# The two copies of two_copies.py share the driver's network; it gets one of
# its own, loopback alone, so that nothing they send (a look for a router
# included) leaves the machine.
isolate=()
if [ "$driver_script" = two_copies.py ]; then
  if unshare --net true 2>/dev/null; then
    isolate=(unshare --net --)
  elif unshare --net --map-root-user true 2>/dev/null; then
    isolate=(unshare --net --map-root-user --)
  else
    echo "SKIPPED: cannot make a network namespace here (needs root or user namespaces)"
    exit 77
  fi
  isolate+=(sh -c 'ip link set lo up && exec "$@"' sh)
fi

# Well inside ctest's own limit, so that the trap above always runs.
timeout -k 5 240 "${isolate[@]}" "$python" "$here/$driver_script" "$program" "$work" $screenshot &
driver=$!
wait "$driver"
