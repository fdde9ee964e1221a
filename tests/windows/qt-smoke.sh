#!/usr/bin/env bash
# Runs qt_smoke.exe under Wine in a virtual X server, twice, in a Wine prefix
# of its own beside the executable's build folder (wine-desktop/, made on
# first use): the view draws, the file dialog opens, and the end of the
# session (wineboot --end-session) closes the window through its close
# path, or, where the window refuses, leaves the program running. The
# program must import nothing but the system's DLLs.
#
#   qt-smoke.sh QT_SMOKE_EXE
#
# Exit 77 (skipped) without Xvfb.
set -euo pipefail
exe="$(realpath "$1")"
command -v Xvfb >/dev/null || { echo "qt-smoke: Xvfb not found"; exit 77; }
build="$(dirname "$exe")"
while [ "$build" != / ] && [ ! -e "$build/CMakeCache.txt" ]; do build="$(dirname "$build")"; done
export WINEPREFIX="$build/wine-desktop" WINEDEBUG=-all
here="$(cd "$(dirname "$0")" && pwd)"

"$here/only-system-dlls.sh" "$exe"

work="$(mktemp -d "${TMPDIR:-/tmp}/ostravel-qt-smoke-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cat >"$work/run.sh" <<'INNER'
set -uo pipefail
exe="$1" work="$2"
if [ ! -e "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
  # A program started while the new prefix's services still come up may
  # never show its window (seen on 2 cores).
  wineserver -w
fi
# has FILE TEXT: whether FILE has the line TEXT (Windows line ends or not)
has() { tr -d '\r' 2>/dev/null <"$1" | grep -qx "$2"; }
# waits until FILE has the line TEXT, or 60 seconds
waitfor() {
  for _ in $(seq 600); do
    has "$1" "$2" && return 0
    sleep 0.1
  done
  echo "qt-smoke: no '$2' from the program; it printed:" >&2
  cat "$1" "$1.err" >&2
  return 1
}
failed=0
for mode in accept refuse; do
  out="$work/$mode.txt"
  args=()
  [ "$mode" = refuse ] && args=(--refuse-close)
  wine "$exe" "${args[@]}" >"$out" 2>"$out.err" &
  pid=$!
  waitfor "$out" ready || { failed=1; kill "$pid"; continue; }
  ended=0
  wineboot --end-session >/dev/null 2>&1 || ended=$?
  waitfor "$out" "asked to close" || failed=1
  if [ "$mode" = refuse ]; then
    # The session's end was refused, so the program still runs until its
    # window closes by itself.
    [ "$ended" != 0 ] || { echo "qt-smoke: the session ended though the window refused to close" >&2; failed=1; }
    waitfor "$out" "still running" || failed=1
  fi
  status=0
  wait "$pid" 2>/dev/null || status=$?
  # Once the session has ended, Windows may end the program at any moment
  # (Wine's wineboot kills what is left): what counts is that its window
  # closed through its close path and its event loop ended first.
  if [ "$mode" = accept ] && [ "$status" = 137 ]; then status=0; fi
  if [ "$status" != 0 ] || ! has "$out" closed; then
    echo "qt-smoke: $mode: the program did not end cleanly (exit $status):" >&2
    cat "$out" "$out.err" >&2
    failed=1
  fi
  [ "$failed" = 0 ] && echo "qt-smoke: $mode: $(tr -d '\r' <"$out" | grep '^drew '), the file dialog shown, the session's end handled"
done
wineserver -k 2>/dev/null || true
exit "$failed"
INNER
bash "$(dirname "$0")/../support/virtual-x.sh" 1024x768x24 bash "$work/run.sh" "$exe" "$work"
