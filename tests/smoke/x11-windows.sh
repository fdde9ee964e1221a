# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the tests that drive the real program in a virtual X server:
# waiting for a window by its caption. $pid is the program's process; a
# wait ends early once it is gone.

# Prints the id of the window with this caption (a regular expression of
# the whole caption) once it is there, or nothing after ten seconds.
window_named() {
  local id=""
  for _ in $(seq 1 200); do
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] && break
    [ -n "${pid:-}" ] && ! kill -0 "$pid" 2>/dev/null && break
    sleep 0.05
  done
  echo "$id"
}

# Waits until no window has this caption; fails after ten seconds.
gone() {
  for _ in $(seq 1 200); do
    [ -z "$(xdotool search --name "^$1\$" 2>/dev/null)" ] && return 0
    sleep 0.05
  done
  return 1
}
