#!/usr/bin/env bash
# Builds the Debian package with cpack, lets Debian's lintian judge it (not a
# single tag, pedantic and informational ones included), unpacks it into a
# scratch root and checks that every file landed where the system and the
# desktop look for it.
# usage: check_deb.sh CPackConfig.cmake VERSION
set -euo pipefail

config=$1
version=$2

missing=()
for tool in cpack lintian dpkg-deb dpkg-parsechangelog desktop-file-validate \
            appstreamcli groff man; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: ${missing[*]} not installed (scripts/install-deps.sh installs them)"
  exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The package goes to the scratch directory, so that a run leaves the build
# tree as it was.
if ! cpack --config "$config" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  exit 1
fi
debs=("$scratch"/out/vexmoor_"$version"_*.deb)
if [ ! -f "${debs[0]}" ]; then
  cat "$scratch/cpack.log"
  echo "FAIL: cpack made no vexmoor_${version}_*.deb"
  exit 1
fi
deb=${debs[0]}

echo "== lintian $(basename "$deb")"
# Every tag counts, the informational and pedantic ones too: lintian must
# have nothing at all to say.
status=0
report=$(lintian -I --pedantic "$deb" 2>&1) || status=$?
report=$(grep -v 'running with root privileges' <<<"$report" || true)
[ -z "$report" ] || { echo "$report"; fail "lintian reports tags"; }
[ "$status" -eq 0 ] || fail "lintian failed"

echo "== control fields"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = vexmoor ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), not $version"
[ "$(field Section)" = games ] || fail "Section is $(field Section)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\>$ ]] \
  || fail "Maintainer is not a name and an address: $(field Maintainer)"
[ -n "$(field Depends)" ] || fail "no Depends: dpkg-shlibdeps found no libraries"
# The libraries opened at run time, which dpkg-shlibdeps cannot find.
for library in libavahi-client3 libpulse0 libnatpmp1 libminiupnpc17; do
  grep -Eq "(^|, )$library( |,|$)" <<<"$(field Recommends)" \
    || fail "Recommends lacks $library: $(field Recommends)"
done

root=$scratch/root
dpkg-deb -x "$deb" "$root"

echo "== files"
# Exactly these files, so that a stray or misplaced one shows up too.
expected=(
  usr/games/vexmoor
  usr/share/applications/vexmoor.desktop
  usr/share/doc/vexmoor/changelog.gz
  usr/share/doc/vexmoor/copyright
  usr/share/icons/hicolor/256x256/apps/vexmoor.png
  usr/share/icons/hicolor/64x64/apps/vexmoor.png
  usr/share/man/man6/vexmoor.6.gz
  usr/share/metainfo/org.vexmoor.Vexmoor.metainfo.xml
)
actual=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)" ]; then
  fail "the package's files differ from the expected list:"
  diff <(printf '%s\n' "${expected[@]}" | LC_ALL=C sort) <(echo "$actual") || true
fi
[ -x "$root/usr/games/vexmoor" ] || fail "usr/games/vexmoor is not executable"

echo "== menu entry"
desktop=$root/usr/share/applications/vexmoor.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
program=${exec_line%% *}
[ "$program" = /usr/games/vexmoor ] || fail "Exec names $program, not /usr/games/vexmoor"
[ -x "$root$program" ] || fail "Exec names $program, which the package does not hold"
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 256x256 64x64; do
  [ -f "$root/usr/share/icons/hicolor/$size/apps/$icon.png" ] \
    || fail "Icon $icon has no $size picture in the hicolor theme"
done

echo "== metainfo"
metainfo=$root/usr/share/metainfo/org.vexmoor.Vexmoor.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
grep -q "<release version=\"$version\"" "$metainfo" \
  || fail "the metainfo has no release $version"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" \
  || fail "the metainfo does not name the licence"

echo "== changelog and copyright"
zcat "$root/usr/share/doc/vexmoor/changelog.gz" >"$scratch/changelog"
[ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] \
  || fail "the changelog's last entry is not $version"
copyright=$root/usr/share/doc/vexmoor/copyright
head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
  || fail "the copyright file is not in the machine-readable format"
grep -q '^License: GPL-3+$' "$copyright" || fail "the copyright file names no GPL-3+"

echo "== manual page"
zcat "$root/usr/share/man/man6/vexmoor.6.gz" >"$scratch/vexmoor.6"
grep -q "^\.TH VEXMOOR 6 .*\"Vexmoor $version\"" "$scratch/vexmoor.6" \
  || fail "the manual page does not carry version $version"
warnings=$(groff -man -ww -z -b "$scratch/vexmoor.6" 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$scratch/vexmoor.6" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns: $warnings"
for text in 1200 1024 host.txt "no options" "Open Chatten" Luisteren "Verbinden\.\.\." \
            "Verbinding verbreken" Afsluiten "Nieuw Spel" Dempen "Over quillon"; do
  LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$scratch/vexmoor.6" 2>/dev/null | grep -q -- "$text" \
    || fail "the manual page does not mention $text"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "the package $(basename "$deb") passes"
