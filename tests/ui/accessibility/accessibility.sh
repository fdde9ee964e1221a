#!/usr/bin/env bash
# Usage: accessibility.sh SHOW_WINDOWS TRACK
# Starts the desktop program's windows (show_windows) in a virtual X server
# with a private D-Bus session and Qt's accessibility on, and walks their
# AT-SPI tree as a screen reader does (walk_atspi.py): in English, and once
# more in German. Fails on a control without a name. Exit code 77: skipped.
set -u
program="$1" track="$2"
here="$(cd "$(dirname "$0")" && pwd)"
python=/usr/bin/python3  # the system's, which has pyatspi

if [ "${3:-}" != "--inside" ]; then
  for tool in Xvfb dbus-run-session; do
    command -v "$tool" >/dev/null 2>&1 || { echo "accessibility: $tool not found, skipped"; exit 77; }
  done
  "$python" -c "import pyatspi" 2>/dev/null || { echo "accessibility: python3-pyatspi not found, skipped"; exit 77; }
  exec bash "$(dirname "$0")/../../support/virtual-x.sh" 1280x1024x24 dbus-run-session -- bash "$0" "$program" "$track" --inside
fi

unset QT_QPA_PLATFORM
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
status=0

run() {  # LANGUAGE, then the names the walk must find
  local language="$1"
  shift
  local out
  out=$(mktemp)
  LANGUAGE="$language" LANG="$language.UTF-8" LC_ALL= "$program" "$track" >"$out" 2>/dev/null &
  local pid=$!
  for _ in $(seq 1 100); do
    grep -q ready "$out" && break
    sleep 0.1
  done
  grep -q ready "$out" || { echo "accessibility: the windows did not come up ($language)"; status=1; }
  "$python" "$here/walk_atspi.py" Ostravel "$@" ${ATSPI_LIST:-} || status=1
  kill -TERM "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  rm -f "$out"
}

echo "== English"
run en_US \
  "Tunnel shape|The tunnel's cross-section*=image" \
  "Snap interval=text" \
  "New Tunnel Shape|New Tunnel Shape ( Ctrl+N )=push button" \
  "Show Inside Nodes|Show Inside Nodes ( Ctrl+Shift+I )=check box" \
  "Make=push button" "Tunnel Color=push button" "Tunnel Transparency=scroll bar" \
  "Tunnel preview|The tunnel on its track*=*" "Play=push button" "10 units/s|Ride speed=combo box" \
  "Normal|How finely*=combo box"
echo "== German"
run de_DE \
  "Tunnelform=image" "Rasterabstand=text" "Neue Tunnelform|Neue Tunnelform ( Strg+N )=push button" \
  "Erstellen=push button" "Tunnelfarbe=push button"
exit $status
