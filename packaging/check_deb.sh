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
            appstreamcli groff man python3; do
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
# What the program loads at run time beside the libraries: Qt's own
# translations, and dpkg-shlibdeps's libraries next to it.
grep -Eq '(^|, )qt6-translations-l10n( |,|$)' <<<"$(field Depends)" \
  || fail "Depends lacks qt6-translations-l10n: $(field Depends)"
grep -Eq '(^|, )libqt6widgets6' <<<"$(field Depends)" \
  || fail "Depends lacks dpkg-shlibdeps's libraries: $(field Depends)"
# The libraries opened at run time, which dpkg-shlibdeps cannot find, and
# Qt's Wayland platform, which a Wayland desktop is served by.
for library in qt6-wayland libavahi-client3 libpulse0 libnatpmp1 libminiupnpc17 libwayland-client0 libcanberra0; do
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
  usr/share/man/nl/man6/vexmoor.6.gz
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
# Every text a person reads in the menu has a Dutch form beside the English.
for key in GenericName Comment Keywords; do
  english=$(sed -n "s/^$key=//p" "$desktop")
  dutch=$(sed -n "s/^$key\[nl\]=//p" "$desktop")
  [ -n "$english" ] || fail "the menu entry has no $key"
  [ -n "$dutch" ] || fail "the menu entry has no $key[nl]"
  [ "$dutch" != "$english" ] || fail "$key[nl] is the English $key"
done

echo "== metainfo"
metainfo=$root/usr/share/metainfo/org.vexmoor.Vexmoor.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
grep -q "<release version=\"$version\"" "$metainfo" \
  || fail "the metainfo has no release $version"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" \
  || fail "the metainfo does not name the licence"
# The summary and each paragraph and item of the description in English,
# each followed by its Dutch form; the languages Dutch and English.
python3 - "$metainfo" <<'PY' || fail "the metainfo's Dutch texts are incomplete"
import sys
import xml.etree.ElementTree as ET

LANG = "{http://www.w3.org/XML/1998/namespace}lang"
root = ET.parse(sys.argv[1]).getroot()
problems = []

def pairs(elements, what, required=True):
    elements = list(elements)
    english = [e for e in elements if e.get(LANG) is None]
    if required and not english:
        problems.append(f"no English {what}")
    for e in english:
        i = elements.index(e)
        following = elements[i + 1] if i + 1 < len(elements) else None
        if following is None or following.get(LANG) != "nl" \
                or not "".join(following.itertext()).strip():
            start = " ".join("".join(e.itertext()).split()[:6])
            problems.append(f"no Dutch {what} after \"{start}...\"")
    for e in elements:
        if e.get(LANG) not in (None, "nl"):
            problems.append(f"{what} in an unexpected language {e.get(LANG)}")

pairs(root.findall("summary"), "summary")
description = root.find("description")
pairs(description.findall("p"), "paragraph")
for ul in description.findall("ul"):
    pairs(ul.findall("li"), "list item")
for screenshot in root.iter("screenshot"):
    pairs(screenshot.findall("caption"), "screenshot caption", required=False)
languages = sorted(lang.text for lang in root.findall("languages/lang"))
if languages != ["en", "nl"]:
    problems.append(f"languages are {languages}, not en and nl")
for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
PY

echo "== changelog and copyright"
zcat "$root/usr/share/doc/vexmoor/changelog.gz" >"$scratch/changelog"
[ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] \
  || fail "the changelog's last entry is not $version"
copyright=$root/usr/share/doc/vexmoor/copyright
head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
  || fail "the copyright file is not in the machine-readable format"
grep -q '^License: GPL-3+$' "$copyright" || fail "the copyright file names no GPL-3+"

echo "== manual pages"
# check_manpage PAGE NAME TEXT...: the page carries the version, renders
# without a warning from groff or man (as UTF-8), and mentions each TEXT; its
# rendered text is left in $scratch/NAME.txt.
check_manpage() {
  local page=$1 plain=$scratch/$2
  shift 2
  zcat "$root/$page" >"$plain"
  grep -q "^\.TH VEXMOOR 6 .*\"Vexmoor $version\"" "$plain" \
    || fail "$page does not carry version $version"
  warnings=$(groff -k -man -ww -z -b "$plain" 2>&1)
  [ -z "$warnings" ] || fail "groff warns about $page: $warnings"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$plain" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns about $page: $warnings"
  LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$plain" 2>/dev/null >"$plain.txt"
  for text in "$@"; do
    grep -q -- "$text" "$plain.txt" || fail "$page does not mention $text"
  done
}
# Each page names the menu items as the window shows them in its language.
check_manpage usr/share/man/man6/vexmoor.6.gz english \
  1200 1024 host.txt "no options" "Open Chat" Listen "Connect\.\.\." \
  Disconnect Exit "New Game" Mute "About Quillon" LC_MESSAGES "C and POSIX"
check_manpage usr/share/man/nl/man6/vexmoor.6.gz dutch \
  1200 1024 host.txt "geen opties" "Open Chatten" Luisteren "Verbinden\.\.\." \
  "Verbinding verbreken" Afsluiten "Nieuw Spel" Dempen "Over quillon" \
  LC_MESSAGES "C en POSIX" "Beëindigt"
for text in "Verbinding verbreken" Afsluiten "Nieuw Spel" Dempen "Over quillon"; do
  ! grep -q -- "$text" "$scratch/english.txt" \
    || fail "the English manual page names the Dutch menu item $text"
done
for text in Disconnect "New Game" Mute "About Quillon"; do
  ! grep -q -- "$text" "$scratch/dutch.txt" \
    || fail "the Dutch manual page names the English menu item $text"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "the package $(basename "$deb") passes"
