#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: make_guards.sh PATH-TO-OSTRAVEL
# Tries, with real key presses in a virtual X server, what the desktop
# program must not write over: "Make" given as its .3ds the track itself, a
# link to the track, and a name whose .obj beside it (the OBJ file type) is
# a link to the track; then the shape editor's Save As given the track. Each
# must be refused with an error box and the settings dialog kept open, the
# program must end cleanly, and every file must be byte for byte as it was,
# nothing added. The program's settings go to a folder of the test's own.
# Exit code 77 means skipped.
set -u
app="$1"

if [ "${2:-}" != "--inside" ]; then
  for tool in Xvfb xdotool sha256sum; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "make guards: $tool not found, skipped"
      exit 77
    fi
  done
  exec bash "$(dirname "$0")/../support/virtual-x.sh" 1280x1024x24 bash "$0" "$app" --inside
fi

unset QT_QPA_PLATFORM
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
samples="$(cd "$(dirname "$0")/../../samples" && pwd)"
mkdir "$work/files"
files="$work/files"
cp "$samples/tracks/oval.kvtrack" "$files/oval.kvtrack"
cp "$samples/elements/Rounded.kvts" "$files/rounded.kvts"
ln -s oval.kvtrack "$files/link.3ds"
ln -s oval.kvtrack "$files/oval.obj"

# Every entry of the folder: a file's name and checksum, a link's target.
snapshot() {
  (cd "$files" && for f in $(ls -A | sort); do
    if [ -L "$f" ]; then echo "$f -> $(readlink "$f")"; else echo "$f $(sha256sum <"$f")"; fi
  done)
}
before=$(snapshot)

fail() {
  echo "make guards: $*"
  xdotool search --name '.' getwindowname %@ 2>/dev/null | grep -v '^$' | head -n 10
  cat "$work/log"
  exit 1
}

. "$(dirname "$0")/x11-windows.sh"

# In the open save dialog: the file type chosen by its place in the list
# (1: the .3ds alone), the file name typed, then Save.
save_as() {
  local title="$1" name="$2" type="${3:-1}"
  [ -n "$(window_named "$title")" ] || fail "no save dialog \"$title\" for $name"
  active_named "$title" || fail "the save dialog \"$title\" did not take the keyboard"
  sleep 0.3
  # The type first: once a name is typed, the name box's completion list
  # can open late, over it, and take the keys meant for the type list.
  if [ "$type" -gt 1 ]; then
    xdotool key Tab
    for _ in $(seq 2 "$type"); do xdotool key Down; done
    xdotool key shift+Tab
    sleep 0.2
  fi
  xdotool type --delay 5 "$name"
  xdotool key Return
}

# The refusal: an error box, closed with Return, and the window before it
# still there.
refused() {
  [ -n "$(window_named "Error!")" ] || fail "$1 was not refused"
  active_named "Error!" || fail "the error box for $1 did not take the keyboard"
  sleep 0.2
  xdotool key Return
  gone "Error!" || fail "the error box for $1 did not close"
  [ -n "$(window_named "$2")" ] || fail "after $1 the window \"$2\" is gone"
  sleep 0.2
}

XDG_CONFIG_HOME="$work/config" "$app" "$files/oval.kvtrack" >"$work/log" 2>&1 &
pid=$!
[ -n "$(window_named "3DS Tunnel Settings...")" ] || fail "the track did not start the track command"
sleep 0.3

# Make is the third control in the dialog's keyboard order; once pressed it
# keeps the keyboard.
xdotool key Tab Tab space
save_as "Save Tunnel as 3DS Object..." "$files/oval.kvtrack"
refused "the track as the .3ds" "3DS Tunnel Settings..."

xdotool key space
save_as "Save Tunnel as 3DS Object..." "$files/link.3ds"
refused "a link to the track as the .3ds" "3DS Tunnel Settings..."

xdotool key space
save_as "Save Tunnel as 3DS Object..." "$files/oval.3ds" 4
refused "an .obj linked to the track" "3DS Tunnel Settings..."

xdotool key Escape
gone "3DS Tunnel Settings..." || fail "Escape did not close the settings dialog"
sleep 0.3

# The shape editor's Save As over the track.
xdotool key ctrl+shift+s
save_as "Save Tunnel Shape As..." "$files/oval.kvtrack"
refused "Save As over the track" "Ostravel - v.*"

xdotool key ctrl+q
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end"
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"

after=$(snapshot)
if [ "$before" != "$after" ]; then
  echo "make guards: the files changed"
  diff <(echo "$before") <(echo "$after")
  exit 1
fi
echo "make guards: passed"
