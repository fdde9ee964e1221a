#!/usr/bin/env bash
# Usage: editor_flow.sh PATH-TO-OSTRAVEL
# Drives the real program in a virtual X server with real key presses and
# mouse clicks, as a user would: adds three nodes to the Box by clicking on
# empty space, undoes the last with Ctrl+Z, clicks into the snap box and
# presses Delete there (which must edit the box, not the shape), then closes
# the window with Ctrl+Q. The question about the unsaved changes must come;
# Escape keeps the window, and a second Ctrl+Q answered with Enter (Save)
# leads to the save dialog, where the file name is typed. The program must
# then end with status 0, and the saved file must hold the Box and the two
# nodes that were kept, bit for bit. The program's settings go to a folder
# of the test's own. Exit code 77 means skipped.
set -u
app="$1"

if [ "${2:-}" != "--inside" ]; then
  for tool in xvfb-run xwininfo xdotool python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "editor flow: $tool not found, skipped"
      exit 77
    fi
  done
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$app" --inside
fi

unset QT_QPA_PLATFORM
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shape="$work/drawn.kvts"
XDG_CONFIG_HOME="$work/config" "$app" &
pid=$!

fail() {
  echo "editor flow: $*"
  xwininfo -root -tree | grep -F '"' | grep -v 'has no name' | head -n 10
  kill -KILL "$pid" 2>/dev/null
  exit 1
}

# The id of the window with this caption, once it is there.
window_named() {
  local id=""
  for _ in $(seq 1 100); do
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] && break
    sleep 0.05
  done
  echo "$id"
}

# Waits until no window has this caption.
gone() {
  for _ in $(seq 1 100); do
    [ -z "$(xdotool search --name "^$1\$" 2>/dev/null)" ] && return 0
    sleep 0.05
  done
  return 1
}

main=$(window_named "Ostravel - v.*")
[ -n "$main" ] || fail "the main window did not appear"
sleep 0.3

# The picture starts 32 pixels down; the Box lies around its centre
# (396, 299 in the window), so these points are empty space.
for at in "100 100" "150 120" "200 100"; do
  xdotool mousemove --window "$main" $at click 1
  sleep 0.1
done
xdotool key ctrl+z
sleep 0.1
# The snap box (576, 10, 41 x 19): Delete removes a character there.
xdotool mousemove --window "$main" 596 19 click 1
sleep 0.1
xdotool key Delete
sleep 0.1

xdotool key ctrl+q
question=$(window_named "Unsaved Changes")
[ -n "$question" ] || fail "closing with changes did not ask"
xdotool key Escape
gone "Unsaved Changes" || fail "Escape did not close the question"
sleep 0.2
kill -0 "$pid" 2>/dev/null || fail "Cancel did not keep the program running"

xdotool key ctrl+q
[ -n "$(window_named "Unsaved Changes")" ] || fail "the second close did not ask"
xdotool key Return
[ -n "$(window_named "Save Tunnel Shape As...")" ] || fail "Save did not open the save dialog"
sleep 0.3
xdotool type --delay 10 "$shape"
xdotool key Return

for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end after the shape was saved"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
[ -f "$shape" ] || fail "no shape was saved"

# The Box, then the nodes of the first two clicks, snapped to 0.5, with their
# outside points half a unit further out.
python3 - "$shape" <<'PY' || exit 1
import struct, sys
data = open(sys.argv[1], "rb").read()
expected = [(2, -1, 2.5, -1.5), (2, 3, 2.5, 3.5), (-2, 3, -2.5, 3.5), (-2, -1, -2.5, -1.5),
            (-6, 4, -6.5, 4.5), (-5, 3.5, -5.5, 4)]
image = b"KVTS" + struct.pack("<i", len(expected))
for ix, iy, ox, oy in expected:
    image += struct.pack("<6f", ix, iy, 0, ox, oy, 0)
if data != image:
    print("editor flow: the saved shape is not the one drawn:", data.hex())
    sys.exit(1)
PY
echo "editor flow: passed"
