#!/usr/bin/env bash
# Two copies of the program on a private Xvfb display, driven with xdotool.
# usage: [E2E_DRIVER=chat_copies.py|vanished_copies.py|a11y_client.py|language_client.py] run_e2e.sh PROGRAM FAILURE_DIR [SCREENSHOT.png]
# The driver is two_copies.py unless E2E_DRIVER names another in this folder;
# two_copies.py puts itself in a network namespace of its own, loopback alone.
# Exits 77 (skipped) only when the X tools are not installed (or the driver
# cannot make what it needs); on a failure the screenshots and the copies'
# output are kept in FAILURE_DIR.
set -euo pipefail

program=$1
failures=$2
screenshot=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/harness.sh"
driver=${E2E_DRIVER:-two_copies.py}

tools=(Xvfb xdotool xwd python3)
python=python3
case $driver in
  chat_copies.py) tools+=(xclip ip) ;;
  vanished_copies.py) tools+=(ip nft) ;;
  two_copies.py) tools+=(ip) ;;
  # The AT-SPI client library is Debian's, for Debian's own python.
  a11y_client.py|language_client.py) tools+=(dbus-daemon dbus-send /usr/libexec/at-spi-bus-launcher python3-pyatspi)
                                     python=/usr/bin/python3 ;;
esac
harness_require "${tools[@]}"
harness_begin e2e "$failures"
harness_drive 240 "$python" "$here/$driver" "$program" "$HARNESS_WORK" $screenshot
