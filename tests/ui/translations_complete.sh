#!/bin/sh
# Fails when a text of the window has no English. The translation file is
# first brought up to date with the Dutch in the sources, as the
# update_translations target does, in a copy: a text added or reworded since
# then shows as unfinished, and so does one whose English was never written.
# usage: translations_complete.sh LUPDATE LRELEASE SOURCE_DIR FILE.ts
set -eu
lupdate=$1 lrelease=$2 sources=$3 ts=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$ts" "$work/current.ts"
"$lupdate" -source-language nl -no-obsolete -locations none "$sources" -ts "$work/current.ts" >"$work/lupdate.log" 2>&1 \
  || { cat "$work/lupdate.log"; exit 1; }
# lupdate's own complaints (a tr() it cannot read, say) fail the check too.
if grep -i -e warning -e error "$work/lupdate.log"; then
  exit 1
fi
"$lrelease" "$work/current.ts" -qm "$work/current.qm" >"$work/lrelease.log" 2>&1 \
  || { cat "$work/lrelease.log"; exit 1; }
cat "$work/lrelease.log"
# lrelease counts a text with no English at all apart from an unfinished
# one ("Ignored N untranslated source text(s)").
if ! grep -q '([0-9]* finished and 0 unfinished)' "$work/lrelease.log" \
    || grep -q untranslated "$work/lrelease.log" || grep -q 'type="unfinished"' "$work/current.ts"; then
  echo "texts without English (in $ts after update_translations):"
  grep -B2 'type="unfinished"' "$work/current.ts" | grep '<source>' || true
  exit 1
fi
