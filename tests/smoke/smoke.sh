#!/usr/bin/env bash
# Usage: smoke.sh PATH-TO-OSTRAVEL CAPTION
# Starts the program in a virtual X server with a 1280 x 1024 screen, waits
# for its main window (the caption given, at least the specified picture of
# 792 x 534 with the menu bar, the toolbar and the status bar around it,
# centred on the screen), then ends it as the session does, with SIGTERM, and
# checks that it closes cleanly with exit status 0. The program's settings go
# to a folder of the test's own. Exit code 77 means skipped.
set -u
app="$1"
caption="$2"

if [ "${3:-}" != "--inside" ]; then
  for tool in Xvfb xwininfo; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "smoke: $tool not found, skipped"
      exit 77
    fi
  done
  exec bash "$(dirname "$0")/../support/virtual-x.sh" 1280x1024x24 bash "$0" "$app" "$caption" --inside
fi

unset QT_QPA_PLATFORM
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
XDG_CONFIG_HOME="$config" "$app" &
pid=$!

# xwininfo shows the window's name in double quotes.
quoted="\"$caption\""
line=""
for _ in $(seq 1 100); do
  line=$(xwininfo -root -tree 2>/dev/null | grep -F "$quoted" | grep -E ' [0-9]+x[0-9]+\+[0-9]+\+[0-9]+ ' | head -n 1)
  [ -n "$line" ] && break
  sleep 0.05
done

kill -TERM "$pid" 2>/dev/null
# A clean end closes the window and returns within moments.
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$pid" 2>/dev/null; then
  echo "smoke: the program did not end after SIGTERM"
  kill -KILL "$pid"
  exit 1
fi
wait "$pid"
status=$?

if [ -z "$line" ]; then
  echo "smoke: no window $quoted appeared"
  xwininfo -root -tree | grep -v 'has no name' | head -n 20
  exit 1
fi
echo "smoke: window: $line"
# Without a window manager the client area is the window, centred:
# (1280 - width) / 2 and (1024 - height) / 2.
read -r width height left top < <(echo "$line" | sed -E 's/.* ([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+) .*/\1 \2 \3 \4/')
if [ "$width" -lt 792 ] || [ "$height" -lt 586 ]; then
  echo "smoke: the window (${width}x$height) is smaller than the specified picture with its bars"
  exit 1
fi
if [ $(((1280 - width) / 2 - left)) -gt 1 ] || [ $((left - (1280 - width) / 2)) -gt 1 ] ||
   [ $(((1024 - height) / 2 - top)) -gt 1 ] || [ $((top - (1024 - height) / 2)) -gt 1 ]; then
  echo "smoke: the window is not centred on the screen"
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "smoke: the program ended with status $status"
  exit 1
fi

# At twice the scale the window (1584 pixels wide and more) cannot fit the
# screen; it must open on the screen, no wider and no taller than it.
rm -rf "$config"/*
QT_SCALE_FACTOR=2 XDG_CONFIG_HOME="$config" "$app" &
pid=$!
line=""
for _ in $(seq 1 100); do
  line=$(xwininfo -root -tree 2>/dev/null | grep -F "$quoted" | head -n 1)
  [ -n "$line" ] && break
  sleep 0.05
done
kill -TERM "$pid" 2>/dev/null
wait "$pid"
echo "smoke: at twice the scale: $line"
if ! echo "$line" | grep -qE 'x(10[01][0-9]|10[2][0-4]|[0-9]{1,3})\+0\+0 '; then
  echo "smoke: at twice the scale the window is not on the screen"
  exit 1
fi
echo "smoke: passed"
