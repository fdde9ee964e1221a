#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: virtual-x.sh SCREEN COMMAND [ARG...]
# Runs COMMAND with DISPLAY set to a virtual X server of its own (Xvfb) with
# one screen of SCREEN (such as 1280x1024x24), and exits with COMMAND's
# status. The server takes a free display number itself and tells it
# (-displayfd), so that servers started together never pick the same one;
# guessing a number from the lock files, as xvfb-run -a does, races with
# the other tests that start a server at the same moment.
set -u
if [ $# -lt 2 ]; then
  echo "usage: virtual-x.sh SCREEN COMMAND [ARG...]" >&2
  exit 2
fi
screen="$1"
shift

number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$number_file" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$number_file"' EXIT

# The number arrives once the server is ready for clients.
number=""
for _ in $(seq 1 200); do
  number=$(head -n 1 "$number_file")
  [ -n "$number" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$number" ]; then
  echo "virtual-x: the virtual X server did not start" >&2
  exit 1
fi

DISPLAY=":$number" "$@"
