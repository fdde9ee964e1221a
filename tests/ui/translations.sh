#!/usr/bin/env bash
# Usage: translations.sh LUPDATE LRELEASE GENERATOR LUPDATE_PROJECT TS_FILE...
# (GENERATOR: Qt's GenerateLUpdateProject.cmake, which turns the build's
# lupdate project into the file lupdate reads.)
# Fails when a translation misses a text of the program: lupdate run over
# the sources into a copy of each .ts file must find no new text, and
# lrelease must report every message finished.
set -u
lupdate="$1" lrelease="$2" generator="$3" project="$4"
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -DIN_FILE="$project" -DOUT_FILE="$work/project.json" -P "$generator" || exit 1
status=0
for ts in "$@"; do
  copy="$work/$(basename "$ts")"
  cp "$ts" "$copy"
  said=$("$lupdate" -project "$work/project.json" -no-obsolete -locations none -ts "$copy" 2>&1)
  echo "$said" | grep -E "Found|Removed"
  if ! echo "$said" | grep -qE '\(0 new and'; then
    echo "translations: $(basename "$ts") lacks texts of the program (run the target ostravel_ui_lupdate)"
    status=1
  fi
  said=$("$lrelease" "$copy" -qm "$work/out.qm" 2>&1)
  echo "$said"
  if ! echo "$said" | grep -qE ' 0 unfinished\)' || echo "$said" | grep -q 'untranslated'; then
    echo "translations: $(basename "$ts") has unfinished or untranslated texts"
    status=1
  fi
done
exit $status
