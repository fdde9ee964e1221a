#!/usr/bin/env bash
# The installer under Wine, in a scratch prefix of its own: installed
# silently (/S) for all users and then for the current user alone, each
# install must put the programs, the samples, the licence, the Start-menu
# entries and the uninstaller's "Apps & features" entry in place (and, with
# the desktop program, the file associations: a track opened as the Explorer
# opens it must start the installed program's track command, which makes the
# user's data folder %APPDATA%\Ostravel with the samples), its
# README-windows.txt walkthrough must work in a folder of the user's own,
# and its uninstaller must leave the prefix's files (but the user's data
# folder, which is the user's) and the installer's registry keys as they
# were before.
#
#   installer.sh SETUP_EXE
#
# It runs in a virtual X server of its own (Xvfb), where the desktop
# program shows its windows.
set -euo pipefail
if [ "${2:-}" != --inside ]; then
  for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "installer: $tool not found" >&2; exit 1; }
  done
  exec bash "$(dirname "$0")/../support/virtual-x.sh" 1280x800x24 bash "$0" "$(realpath "$1")" --inside
fi
setup="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/ostravel-installer-XXXXXX")"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$WINEPREFIX"
WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
wineserver -w

# The prefix's files, but the temporary folders, which Wine and NSIS use.
files() { (cd "$WINEPREFIX/drive_c" && find . -path '*/[Tt]emp' -prune -o -print | sort); }
# reg_has KEY [VALUE]: whether the key (the value) is there.
reg_has() {
  if [ $# -eq 2 ]; then wine reg query "$1" /v "$2" >/dev/null 2>&1; else wine reg query "$1" >/dev/null 2>&1; fi
}
fail() { echo "installer: $*" >&2; exit 1; }

desktop=0

for mode in AllUsers CurrentUser; do
  if [ "$mode" = AllUsers ]; then
    root=HKLM folder='C:\Program Files\Ostravel' menu='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Ostravel'
  else
    root=HKCU
    folder="$(wine cmd /c echo '%LOCALAPPDATA%' | tr -d '\r')\\Programs\\Ostravel"
    menu="$(wine cmd /c echo '%APPDATA%' | tr -d '\r')\\Microsoft\\Windows\\Start Menu\\Programs\\Ostravel"
  fi
  unix_folder="$(winepath -u "$folder" 2>/dev/null)"
  opened_note=""
  unix_menu="$(winepath -u "$menu" 2>/dev/null)"
  before="$(files)"

  wine "$setup" /S "/$mode" || fail "$mode: the installer failed"
  wineserver -w
  for f in ostravel-cli.exe uninstall.exe LICENSE.txt README-windows.txt ostravel.ico \
           samples/tracks/oval.kvtrack samples/elements/Rounded.kvts samples/textures/bricks.png; do
    [ -s "$unix_folder/$f" ] || fail "$mode: $folder has no $f"
  done
  [ -e "$unix_menu/Ostravel command line.lnk" ] || fail "$mode: no Start-menu entry in $menu"
  uninstall="$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ostravel"
  reg_has "$uninstall" UninstallString || fail "$mode: no uninstall entry under $uninstall"
  location="$(wine reg query "$uninstall" /v InstallLocation | tr -d '\r' | sed -n 's/.*REG_SZ[[:space:]]*//p')"
  [ "$location" = "$folder" ] || fail "$mode: the uninstall entry names '$location', not '$folder'"
  if [ -e "$unix_folder/ostravel.exe" ]; then
    desktop=1
    [ -e "$unix_menu/Ostravel.lnk" ] || fail "$mode: no Start-menu entry for the desktop program"
    command="$(wine reg query "$root\\Software\\Classes\\Ostravel.Track\\shell\\open\\command" /ve | tr -d '\r' |
               sed -n 's/.*REG_SZ[[:space:]]*//p')"
    [ "$command" = "\"$folder\\ostravel.exe\" \"%1\"" ] || fail "$mode: .kvtrack opens with '$command'"
    reg_has "$root\\Software\\Classes\\.kvts\\OpenWithProgids" Ostravel.Shape || fail "$mode: .kvts is not associated"
    # A track opened as the Explorer opens it (ShellExecute through the
    # association): the program's settings dialog on the track. Wine's
    # shell finds only the machine's file types (its HKEY_CLASSES_ROOT is
    # HKLM's alone), so for the per-user install the registered command is
    # run as the shell runs it, the file's name for "%1".
    mkdir -p "$work/opened"
    cp "$unix_folder/samples/tracks/oval.kvtrack" "$work/opened/"
    if [ "$mode" = AllUsers ]; then
      wine start /unix "$work/opened/oval.kvtrack" >/dev/null 2>&1 || fail "$mode: start oval.kvtrack failed"
    else
      program="$(winepath -u "$folder\\ostravel.exe")"
      wine "$program" "$(winepath -w "$work/opened/oval.kvtrack")" >/dev/null 2>&1 &
    fi
    opened=0
    for _ in $(seq 300); do
      xdotool search --onlyvisible --name '^3DS Tunnel Settings' >/dev/null 2>&1 && { opened=1; break; }
      sleep 0.2
    done
    [ "$opened" = 1 ] || fail "$mode: opening oval.kvtrack did not start the track command"
    wineserver -k
    wineserver -w
    # Installed, the program keeps the user's files in %APPDATA%\Ostravel,
    # given the samples on its first start: the user's own, which no
    # uninstaller removes, so the test does.
    data="$(winepath -u "$(wine cmd /c echo '%APPDATA%' | tr -d '\r')\\Ostravel" 2>/dev/null)"
    [ -s "$data/tracks/oval.kvtrack" ] || fail "$mode: the program's data folder $data has no samples"
    rm -rf "$data" "$work/opened"
    opened_note=", a track opened through its file type started the track command"
  fi

  "$here/readme-walkthrough.sh" --installed "$unix_folder" >/dev/null || fail "$mode: the walkthrough failed on the installed copy"

  # As "Apps & features" runs it: the uninstaller copies itself to the
  # temporary folder and runs from there, so wait for every process.
  wine "$unix_folder/uninstall.exe" /S "/$mode" || fail "$mode: the uninstaller failed"
  wineserver -w
  after="$(files)"
  if [ "$before" != "$after" ]; then
    echo "installer: $mode: the uninstaller left the prefix's files changed:" >&2
    diff <(echo "$before") <(echo "$after") >&2 || true
    exit 1
  fi
  for key in "$uninstall" "$root\\Software\\Classes\\Ostravel.Track" "$root\\Software\\Classes\\Ostravel.Shape" \
             "$root\\Software\\Classes\\.kvtrack" "$root\\Software\\Classes\\.kvts"; do
    ! reg_has "$key" || fail "$mode: the uninstaller left $key"
  done
  echo "installer: $mode: installed into $folder$opened_note, its walkthrough worked, and the uninstaller removed all it put there"
done
[ "$desktop" = 1 ] || echo "installer: (this installer has no desktop program: its Start-menu entry and file associations were not checked)"
