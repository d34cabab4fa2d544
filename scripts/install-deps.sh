#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only those
# that are missing: a second run asks dpkg and does nothing else.
set -euo pipefail

packages=(
  g++ make cmake ninja-build pkg-config ccache mold
  qt6-base-dev qt6-qpa-plugins
  qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
  libpulse-dev pulseaudio pulseaudio-utils
  libgtest-dev libgmock-dev
  fonts-dejavu-core fonts-liberation2
  xvfb xdotool x11-apps xclip util-linux python3
  avahi-daemon avahi-utils dbus libavahi-client-dev iproute2
  libnatpmp-dev libminiupnpc-dev miniupnpd miniupnpd-nftables nftables miniupnpc natpmpc
  at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  appstream desktop-file-utils dpkg-dev devscripts file lintian groff man-db
  clang-14 libclang-rt-14-dev
  libsodium-dev magic-wormhole-transit-relay tcpdump
  qt6-base-private-dev qt6-wayland wayland-protocols libwayland-bin libwayland-dev
  libcanberra-dev libcanberra0 libcanberra-pulse sound-theme-freedesktop
  pipewire pipewire-bin wireplumber pipewire-pulse mutter weston xwayland
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
