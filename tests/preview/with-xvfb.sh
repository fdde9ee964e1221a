#!/usr/bin/env bash
# Usage: with-xvfb.sh PROGRAM [ARGUMENTS...]
# Runs PROGRAM in a virtual X server of its own (a 1280 x 1024 screen, 24
# bits) on Qt's usual X11 platform and exits with its status. The server
# tells its display number itself (-displayfd), so that runs side by side
# never race for one. Exit code 77 (skipped) when Xvfb is not installed or
# does not start.
set -u
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "with-xvfb: Xvfb not found, skipped"
  exit 77
fi
ready=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$ready" 2>/dev/null &
server=$!
for _ in $(seq 1 200); do
  [ -s "$ready" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
display=$(head -n 1 "$ready")
rm -f "$ready"
if [ -z "$display" ]; then
  echo "with-xvfb: Xvfb did not start, skipped"
  kill "$server" 2>/dev/null
  exit 77
fi
DISPLAY=":$display" env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$status"
