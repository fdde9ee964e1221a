#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows desktop program under Wine in a virtual X server, used as a
# player would, with key presses and mouse clicks (xdotool), in a folder laid
# out as the zip's (the program, tracks, elements, textures, objects):
#   1. it starts and shows the main window: the screenshot's pixels show the
#      editor's grid and the Box's inside and outside lines;
#   2. Ctrl+T and the track's name typed into the system's file dialog open
#      the track command's settings dialog on oval.kvtrack;
#   3. "Preview..." opens the preview, whose picture shows the tunnel (the
#      grey of its walls among the coloured ground and sky);
#   4. "Make" and the .3ds's name typed into the save dialog build: the
#      .3ds, the rewritten track and its backup are byte for byte what the
#      Linux ostravel-cli writes for the same track with the same settings;
#   5. with a node added, the end of the session (wineboot --end-session)
#      asks about the unsaved changes: Cancel keeps the program and the
#      session, Discard lets both end;
#   6. started with the track as its argument (as Windows starts it for a
#      file of a type the installer registers), it opens the track command;
#   7. with German as the system's language it asks about unsaved changes
#      in German;
#   8. --version writes the version where the output is redirected;
# and it imports only the system's DLLs.
# The program's settings (%APPDATA%\Ostravel) start empty each time.
#
#   desktop.sh OSTRAVEL_EXE LINUX_CLI [--screenshots DIR]
#
# --screenshots DIR writes the main window, the settings dialog with its
# preview and the preview alone there (windows-*.png). Wine runs in a prefix
# of its own beside the executable's build folder (wine-ostravel/, made on
# first use). Exit 77 (skipped) without Xvfb, xdotool or xwd.
set -euo pipefail
if [ "${1:-}" != --inside ]; then
  [ $# -ge 2 ] || { echo "usage: desktop.sh OSTRAVEL_EXE LINUX_CLI [--screenshots DIR]" >&2; exit 2; }
  for tool in Xvfb xdotool xwd python3; do
    command -v "$tool" >/dev/null || { echo "desktop: $tool not found, skipped"; exit 77; }
  done
  exe="$(realpath "$1")" cli="$(realpath "$2")"
  shots=""
  if [ "${3:-}" = --screenshots ]; then mkdir -p "$4"; shots="$(realpath "$4")"; fi
  build="$(dirname "$exe")"
  while [ "$build" != / ] && [ ! -e "$build/CMakeCache.txt" ]; do build="$(dirname "$build")"; done
  [ "$build" != / ] || { echo "desktop: no build folder above $exe" >&2; exit 2; }
  export WINEPREFIX="$build/wine-ostravel" WINEDEBUG=-all
  exec bash "$(dirname "$0")/../support/virtual-x.sh" 1280x800x24 bash "$0" --inside "$exe" "$cli" "$shots"
fi
exe="$2" cli="$3" shots="$4"
here="$(cd "$(dirname "$0")" && pwd)"
samples="$(cd "$here/../../samples" && pwd)"
screen() { python3 "$here/screen.py" "$@"; }

work="$(mktemp -d "${TMPDIR:-/tmp}/ostravel-desktop-XXXXXX")"
pid=""
trap 'if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi; wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
if [ ! -e "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
  # A program started while the new prefix's services still come up may
  # never show its window.
  wineserver -w
fi
"$here/only-system-dlls.sh" "$exe"
appdata="$(winepath -u "$(wine cmd /c echo '%APPDATA%' | tr -d '\r')" 2>/dev/null)"

fail() {
  echo "desktop: $*" >&2
  echo "desktop: the windows shown:" >&2
  xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | sort -u >&2 || true
  [ -s "$work/log" ] && { echo "desktop: the program printed:" >&2; cat "$work/log" >&2; }
  exit 1
}

# The folder the program runs in, as the unpacked zip has it.
folder="$work/Ostravel"
fresh_folder() {
  rm -rf "$folder"
  mkdir -p "$folder/objects"
  cp "$exe" "$folder/ostravel.exe"
  cp -r "$samples/tracks" "$samples/elements" "$samples/textures" "$folder/"
  rm -rf "$appdata/Ostravel"
}

# start [ARGUMENT...]: the program, its output in $work/log, with the
# variables of $language (none: Wine's default, English).
language=()
start() {
  (cd "$folder" && exec env "${language[@]}" wine ostravel.exe "$@") >"$work/log" 2>&1 &
  pid=$!
}

# The id of the shown window whose name matches the expression, once there
# (60 seconds at most), else empty.
window() {
  local id
  for _ in $(seq 300); do
    id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}
# Waits until no shown window's name matches (30 seconds at most).
gone() {
  for _ in $(seq 150); do
    [ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ] && return 0
    sleep 0.2
  done
  return 1
}
# geometry ID: the window's X Y W H on the screen (without a window manager
# the window is its client area).
geometry() {
  local X Y WIDTH HEIGHT WINDOW SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y $WIDTH $HEIGHT"
}
# click ID X Y: a click at the window's point; Wine may take the first click
# on a window that was not active to activate it, so it is repeated until
# what it does has happened (the command given after it, at most 5 times).
click_until() {
  local id="$1" x="$2" y="$3"
  shift 3
  for _ in 1 2 3 4 5; do
    xdotool mousemove --window "$id" "$x" "$y" click 1
    for _ in $(seq 25); do
      "$@" && return 0
      sleep 0.2
    done
  done
  return 1
}
shown() { [ -n "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ]; }
hidden() { ! shown "$1"; }
# Waits for the program to end (30 seconds at most); its status in $status.
ended() {
  for _ in $(seq 150); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill -0 "$pid" 2>/dev/null && return 1
  status=0
  wait "$pid" 2>/dev/null || status=$?
  pid=""
}
shot() { xwd -root -silent >"$work/screen.xwd"; }
keep_shot() {  # keep_shot NAME X Y W H: a screenshot for the documentation
  [ -n "$shots" ] && screen png "$work/screen.xwd" "$shots/$1.png" "$2" "$3" "$4" "$5"
  return 0
}

# -- 1. The main window ------------------------------------------------------
fresh_folder
start
main="$(window '^Ostravel - v')" || fail "the main window did not appear"
sleep 1
read -r mx my mw mh < <(geometry "$main")
shot
# The picture between the toolbar and the status bar: the grid's minor and
# major lines, the Box's outside (cyan) and inside (blue) lines.
grid=$(( $(screen count "$work/screen.xwd" "$mx" "$my" "$mw" "$mh" 202020) + \
         $(screen count "$work/screen.xwd" "$mx" "$my" "$mw" "$mh" 404040) ))
outside=$(screen count "$work/screen.xwd" "$mx" "$my" "$mw" "$mh" 00ffff)
inside=$(screen count "$work/screen.xwd" "$mx" "$my" "$mw" "$mh" 0000ff)
[ "$grid" -gt 5000 ] && [ "$outside" -gt 500 ] && [ "$inside" -gt 500 ] ||
  fail "the main window's picture shows no grid and Box ($grid grid, $outside outside, $inside inside pixels)"
keep_shot windows-main-window "$mx" "$my" "$mw" "$mh"
echo "desktop: the main window shows the grid and the Box ($grid, $outside and $inside pixels)"

# -- 2. The track command ----------------------------------------------------
xdotool key ctrl+t
window '^Open Track File' >/dev/null || fail "Ctrl+T did not open the track's file dialog"
sleep 1
xdotool type --delay 20 oval.kvtrack
xdotool key Return
dialog="$(window '^3DS Tunnel Settings')" || fail "the track command did not open its settings dialog"
sleep 1
echo "desktop: the track command opened the settings dialog on oval.kvtrack"

# -- 3. The preview ----------------------------------------------------------
# "Preview..." lies 280 pixels from the dialog's left, 60 above its bottom;
# Make and Cancel 120 and 45 from its right, 20 above its bottom (the
# dialog's layout at Wine's default font).
read -r _ _ dw dh < <(geometry "$dialog")
click_until "$dialog" 280 $((dh - 60)) shown '^Tunnel Preview - oval.kvtrack$' ||
  fail "Preview... did not open the preview"
preview="$(window '^Tunnel Preview - oval.kvtrack$')"
sleep 4   # the first picture comes after the build in the background
read -r px py pw ph < <(geometry "$preview")
read -r dx dy dw dh < <(geometry "$dialog")
shot
# The walls are neutral greys (the grey tunnel in white light); the ground
# and the sky have colour. The controls below the picture are left out.
greys=$(screen greys "$work/screen.xwd" "$px" "$py" "$pw" $((ph - 70)))
[ "$greys" -gt 3000 ] || fail "the preview's picture shows no tunnel ($greys grey pixels)"
keep_shot windows-preview-orbit "$px" "$py" "$pw" "$ph"
top=$(( dy < py ? dy : py )) left=$(( dx < px ? dx : px ))
right=$(( dx + dw > px + pw ? dx + dw : px + pw )) bottom=$(( dy + dh > py + ph ? dy + dh : py + ph ))
keep_shot windows-settings-preview "$left" "$top" $((right - left)) $((bottom - top))
echo "desktop: the preview shows the tunnel ($greys grey pixels)"

# -- 4. Make -----------------------------------------------------------------
click_until "$dialog" $((dw - 120)) $((dh - 20)) shown '^Save Tunnel as 3DS Object' ||
  fail "Make did not ask for the .3ds"
sleep 1
xdotool type --delay 20 oval.3ds
xdotool key Return
window '^Notice!$' >/dev/null || fail "the build said nothing (no Notice!)"
xdotool key Return
gone '^Notice!$' || fail "the build's notice did not close"
linux="$work/linux"
mkdir -p "$linux"
cp "$samples/tracks/oval.kvtrack" "$linux/"
"$cli" build "$linux/oval.kvtrack" -o "$linux/oval.3ds" >/dev/null
for pair in "objects/oval.3ds oval.3ds" "tracks/oval.kvtrack oval.kvtrack" "tracks/oval.kvtrack.bak oval.kvtrack.bak"; do
  read -r ours theirs <<<"$pair"
  [ -f "$folder/$ours" ] || fail "Make wrote no $ours"
  cmp "$folder/$ours" "$linux/$theirs" >&2 || fail "$ours differs from what the Linux build writes"
done
echo "desktop: Make wrote the .3ds, the track and its backup byte for byte as the Linux build does"
click_until "$dialog" $((dw - 45)) $((dh - 20)) hidden '^3DS Tunnel Settings' || fail "Cancel did not close the dialog"

# -- 5. The end of the session -----------------------------------------------
read -r mx my mw mh < <(geometry "$main")
# A node in the picture's empty top left.
xdotool mousemove --window "$main" 60 120 click 1
sleep 0.5
wineboot --end-session >/dev/null 2>&1 &
session=$!
window '^Unsaved Changes$' >/dev/null || fail "the end of the session did not ask about the unsaved changes"
xdotool key Escape
status=0
wait "$session" || status=$?
[ "$status" != 0 ] || fail "the session ended though its end was cancelled"
kill -0 "$pid" 2>/dev/null || fail "Cancel did not keep the program running"
wineboot --end-session >/dev/null 2>&1 &
session=$!
window '^Unsaved Changes$' >/dev/null || fail "the second end of the session did not ask"
# Save has the focus; Discard is the next button.
xdotool key Tab space
status=0
wait "$session" || status=$?
[ "$status" = 0 ] || fail "the session did not end after Discard"
# Once the session has ended Wine ends what is left (137): what counts is
# that the program let it end.
ended || fail "the program did not end with the session"
[ "$status" = 0 ] || [ "$status" = 137 ] || fail "the program ended with status $status"
echo "desktop: the end of the session asked about the unsaved changes; Cancel kept it, Discard ended it"

# -- 6. A track given as the argument ----------------------------------------
fresh_folder
start "$(winepath -w "$folder/tracks/oval.kvtrack")"
window '^3DS Tunnel Settings' >/dev/null || fail "ostravel.exe TRACK did not open the track command"
wineserver -k
wait "$pid" 2>/dev/null || true
pid=""
echo "desktop: ostravel.exe oval.kvtrack opened the track command"

# -- 7. German ---------------------------------------------------------------
fresh_folder
# Wine takes the Windows language from the locale's variables.
language=(LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8)
start
language=()
main="$(window '^Ostravel - v')" || fail "the German program's main window did not appear"
sleep 1
xdotool mousemove --window "$main" 60 120 click 1
sleep 0.5
xdotool key ctrl+q
# "Ungespeicherte Änderungen", the "Ä" matched as whatever bytes xdotool's
# locale makes of it.
window '^Ungespeicherte .*nderungen$' >/dev/null || fail "the program did not ask in German"
# Save (Speichern) has the focus; Discard (Verwerfen) is the next button.
xdotool key Tab space
ended || fail "Verwerfen did not end the German program"
[ "$status" = 0 ] || fail "the German program ended with status $status"
echo "desktop: with German as the system's language the program asked in German"

# -- 8. --version ------------------------------------------------------------
version="$(cd "$folder" && timeout 60 wine ostravel.exe --version | tr -d '\r')"
[[ "$version" =~ ^Ostravel\ [0-9]+(\.[0-9]+)+$ ]] || fail "--version said '$version'"
echo "desktop: --version: $version"
wineserver -k 2>/dev/null || true
echo "desktop: passed"
