#!/usr/bin/env bash
# README-windows.txt's walkthrough, step by step, as a user types it: every
# command of its "Try it" block runs in turn under Wine through cmd, in the
# unpacked zip (or, for an installed copy, in a folder of the user's own,
# after the install's ostravel-prompt.cmd, which the Start menu's "Ostravel
# command line" runs, has set OSTRAVEL and the PATH). Each must succeed and
# build a tunnel, and the paths the tool prints must read as Windows writes
# them, with single backslashes.
#
#   readme-walkthrough.sh ZIP
#   readme-walkthrough.sh --installed FOLDER      FOLDER: the install folder
#
# Wine runs with the prefix in $WINEPREFIX, made there if missing.
set -euo pipefail
: "${WINEPREFIX:?readme-walkthrough: set WINEPREFIX}"
: "${WINEDEBUG:=-all}"
export WINEDEBUG
if [ ! -e "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/ostravel-walkthrough-XXXXXX")"
trap 'rm -rf "$work"' EXIT

if [ "${1:-}" = --installed ]; then
  installed="$(realpath "$2")"
  readme="$installed/README-windows.txt"
  folder="$work/mine"
  mkdir -p "$folder"
  prelude="call \"$(winepath -w "$installed/ostravel-prompt.cmd" 2>/dev/null)\" >nul"$'\r\n'
  prelude+="cd /d \"$(winepath -w "$folder" 2>/dev/null)\""$'\r\n'
  cli="$installed/ostravel-cli.exe"
else
  zip="$(realpath "$1")"
  (cd "$work" && unzip -q "$zip")
  folder="$(find "$work" -mindepth 1 -maxdepth 1 -type d)"
  readme="$folder/README-windows.txt"
  cli="$folder/ostravel-cli.exe"
  prelude=""
fi

# The block: from the line that starts "Try it" to the one that starts "To
# try", its lines indented by two spaces.
mapfile -t steps < <(tr -d '\r' <"$readme" | sed -n '/^Try it/,/^To try/s/^  \([^ ].*\)$/\1/p')
[ "${#steps[@]}" -ge 4 ] || { echo "readme-walkthrough: found ${#steps[@]} commands in $readme" >&2; exit 1; }
n=0
for step in "${steps[@]}"; do
  n=$((n + 1))
  printf '@echo off\r\n%s%s\r\nexit /b %%errorlevel%%\r\n' "$prelude" "$step" >"$folder/step.cmd"
  status=0
  (cd "$folder" && wine cmd /c step.cmd >"$work/out.txt" 2>&1) || status=$?
  rm -f "$folder/step.cmd"
  if [ "$status" != 0 ] || grep -q "does not have any tunnels" "$work/out.txt"; then
    echo "readme-walkthrough: step $n failed (exit $status): $step" >&2
    cat "$work/out.txt" >&2
    exit 1
  fi
  case "$step" in
    ostravel-cli\ build*)
      out="$(sed 's/.* -o \([^ ]*\).*/\1/' <<<"$step")"
      [ -s "$folder/$out" ] || { echo "readme-walkthrough: step $n wrote no $out: $step" >&2; exit 1; }
      grep -q "^wrote $out (" <(tr -d '\r' <"$work/out.txt") || {
        echo "readme-walkthrough: step $n did not say it wrote $out:" >&2; cat "$work/out.txt" >&2; exit 1; }
      ;;
  esac
done

# A path given whole, as Windows writes it: printed back with its
# backslashes single.
track="$(winepath -w "$folder/my-oval.kvtrack" 2>/dev/null)"
shown="$(cd "$folder" && wine "$cli" backups "$track" | tr -d '\r' | head -1)"
if [ "$shown" != "backups of $track, newest first:" ]; then
  echo "readme-walkthrough: the track's path was shown as '$shown'; expected 'backups of $track, newest first:'" >&2
  exit 1
fi
echo "readme-walkthrough: $n commands of README-windows.txt worked in turn, and the paths read as Windows writes them"
