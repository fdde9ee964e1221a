#!/usr/bin/env bash
# Usage: editor_flow.sh PATH-TO-OSTRAVEL
# Drives the real program in a virtual X server with real key presses and
# mouse clicks, as a user would: adds three nodes to the Box by clicking on
# empty space, undoes the last with Ctrl+Z, goes into the snap box with Tab
# and presses Delete there (which must edit the box, not the shape), then closes
# the window with Ctrl+Q. The question about the unsaved changes must come;
# Escape keeps the window, and a second Ctrl+Q answered with Enter (Save)
# leads to the save dialog, where the file name is typed. The program must
# then end with status 0, and the saved file must hold the Box and the two
# nodes that were kept, bit for bit. The program's settings go to a folder
# of the test's own. Exit code 77 means skipped.
set -u
app="$1"

if [ "${2:-}" != "--inside" ]; then
  for tool in Xvfb xwininfo xdotool python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "editor flow: $tool not found, skipped"
      exit 77
    fi
  done
  exec bash "$(dirname "$0")/../support/virtual-x.sh" 1280x1024x24 bash "$0" "$app" --inside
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

. "$(dirname "$0")/x11-windows.sh"

main=$(window_named "Ostravel - v.*")
[ -n "$main" ] || fail "the main window did not appear"
sleep 0.3

# The picture fills the window's width (792 pixels, its centre at x 396)
# below the menu bar and the toolbar; the Box lies around its centre, so
# these points, well left of it, are empty space.
for at in "100 160" "150 180" "200 160"; do
  xdotool mousemove --window "$main" $at click 1
  sleep 0.1
done
xdotool key ctrl+z
sleep 0.1
# Tab leads from the picture to the snap box: Delete removes a character
# there.
xdotool key Tab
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

# The Box, then the nodes of the first two clicks, snapped to 0.5 (x -6 and
# -5 from the picture's centre; y as the picture's height puts them, the
# second 20 pixels lower), with their outside points half a unit further out.
python3 - "$shape" <<'PY' || exit 1
import struct, sys
data = open(sys.argv[1], "rb").read()
box = [(2, -1, 2.5, -1.5), (2, 3, 2.5, 3.5), (-2, 3, -2.5, 3.5), (-2, -1, -2.5, -1.5)]
ok = len(data) == 8 + 24 * 6 and data[:8] == b"KVTS" + struct.pack("<i", 6)
nodes = [struct.unpack_from("<6f", data, 8 + 24 * i) for i in range(6)] if ok else []
ok = ok and [(n[0], n[1], n[3], n[4]) for n in nodes[:4]] == box
if ok:
    (x1, y1, _, ox1, oy1, _), (x2, y2, _, ox2, oy2, _) = nodes[4], nodes[5]
    away = lambda v: v + (0.5 if v >= 0 else -0.5)
    ok = (x1, x2) == (-6, -5) and y1 * 2 == int(y1 * 2) and y2 in (y1, y1 - 0.5) and \
         (ox1, oy1, ox2, oy2) == (away(x1), away(y1), away(x2), away(y2)) and all(n[2] == n[5] == 0 for n in nodes)
if not ok:
    print("editor flow: the saved shape is not the one drawn:", data.hex())
    sys.exit(1)
PY
echo "editor flow: passed"
