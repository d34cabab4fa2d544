#!/usr/bin/env bash
# Checks the menu entry and the AppStream metainfo with the desktop's own
# validators. usage: validate.sh FILE.desktop FILE.metainfo.xml
set -euo pipefail

missing=()
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: ${missing[*]} not installed (scripts/install-deps.sh installs them)"
  exit 77
fi

desktop-file-validate "$1"
appstreamcli validate --no-net "$2"
