#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: open_with.sh PATH-TO-OSTRAVEL DESKTOP-ENTRY SAMPLES-DIR
# Opens files as a file manager's "Open with Ostravel" does: the menu entry's
# Exec line with %f replaced by the file, the program found on PATH, in a
# virtual X server. A track must start the track command (its settings
# dialog opens), a tunnel shape must be opened in the editor (it becomes the
# newest recent shape in the settings), and a FIFO (never waited on) and a
# track that cannot be read must be said to be wrong in the error box. The program's settings go to a folder of the
# test's own. Exit code 77 means skipped.
set -u
app="$1"
entry="$2"
samples="$3"

if [ "${4:-}" != "--inside" ]; then
  for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "open with: $tool not found, skipped"
      exit 77
    fi
  done
  exec bash "$(dirname "$0")/../support/virtual-x.sh" 1280x1024x24 bash "$0" "$app" "$entry" "$samples" --inside
fi

unset QT_QPA_PLATFORM
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
export PATH="$(dirname "$app"):$PATH"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
case "$exec_line" in
  *%f*) ;;
  *) echo "open with: the menu entry's Exec ($exec_line) takes no file"; exit 1 ;;
esac

fail() {
  echo "open with: $*"
  xdotool search --name '.' getwindowname %@ 2>/dev/null | head -n 10
  exit 1
}

# Starts the Exec line on FILE (a word of its own, as %f is), with the
# settings in CONFIG.
open_file() {
  local file="$1" config="$2" words=() word
  read -r -a words <<<"$exec_line"
  local command=()
  for word in "${words[@]}"; do
    if [ "$word" = %f ]; then command+=("$file"); else command+=("$word"); fi
  done
  XDG_CONFIG_HOME="$config" "${command[@]}" >"$work/log" 2>&1 &
  pid=$!
}

window_named() {
  for _ in $(seq 1 200); do
    [ -n "$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1)" ] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# Ends the program as the session does; it must quit cleanly.
end_program() {
  kill -TERM "$pid"
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$pid" 2>/dev/null && fail "$1: the program did not end after SIGTERM"
  wait "$pid"
  local status=$?
  pid=""
  [ "$status" -eq 0 ] || { cat "$work/log"; fail "$1: the program ended with status $status"; }
}

# A file name with a space, as file managers pass them.
cp "$samples/tracks/oval.kvtrack" "$work/my oval.kvtrack"
open_file "$work/my oval.kvtrack" "$work/config-track"
window_named "3DS Tunnel Settings..." || { cat "$work/log"; fail "a track did not start the track command"; }
end_program "track"

cp "$samples/elements/Rounded.kvts" "$work/my shape.kvts"
open_file "$work/my shape.kvts" "$work/config-shape"
window_named "Ostravel - v.*" || { cat "$work/log"; fail "a shape did not open the main window"; }
# The shape is opened once the event loop runs, and the settings keep it
# as the newest recent shape: that is waited for, not a fixed time.
for _ in $(seq 1 200); do
  grep -rqF "$work/my shape.kvts" "$work/config-shape" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
end_program "shape"
grep -rqF "$work/my shape.kvts" "$work/config-shape" || fail "the shape was not opened (it is no recent shape)"

# A FIFO is not waited on: it is neither kind of file, and the program says so.
mkfifo "$work/fifo"
open_file "$work/fifo" "$work/config-fifo"
window_named "Error!" || { cat "$work/log"; fail "a FIFO was not refused"; }
end_program "FIFO"

printf 'KVRD\0\0' >"$work/broken.kvtrack"
open_file "$work/broken.kvtrack" "$work/config-broken"
window_named "Error!" || { cat "$work/log"; fail "a track that cannot be read did not say so"; }
end_program "broken track"
echo "open with: passed"
