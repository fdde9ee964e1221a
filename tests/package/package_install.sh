#!/usr/bin/env bash
# Usage: package_install.sh CPACK CPACK-CONFIG VERSION BUILT-OSTRAVEL-CLI [VALIDATE...]
# Makes the Debian package with CPack into a scratch folder and checks it:
# its name and control fields (dependencies found by dpkg-shlibdeps), the
# files it holds, lintian's verdict (no error, no warning), the copyright
# file and the changelog, the AppStream description (licence and releases),
# the menu entry, icons, file types and manual pages; then unpacks it into a
# scratch root and runs both programs from there: ostravel-cli build on a
# copy of an installed sample track (the same bytes as the build tree's
# ostravel-cli writes, its glTF file passing Khronos's validator VALIDATE
# when given), the thumbnailer's command as a file manager runs it, without
# a display, on a sample and on a broken track, and the desktop program
# offscreen by the menu entry's command, with a scratch HOME, until it has
# made its folders in the data folder with the samples, then ended with
# SIGTERM, which must quit cleanly. Exit code 77 means skipped.
set -u
cpack="$1"
config="$2"
version="$3"
built_cli="$4"
shift 4
validate=("$@")

for tool in dpkg-deb dpkg-shlibdeps dpkg-parsechangelog desktop-file-validate groff gzip readelf python3 lintian \
            appstreamcli update-mime-database gio; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "package: $tool not found, skipped"
    exit 77
  fi
done

scratch=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "package: $*"
  exit 1
}

# The package.
if ! "$cpack" -G DEB -B "$scratch/out" --config "$config" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  fail "cpack failed"
fi
deb="$scratch/out/ostravel_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$scratch/out")"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ostravel ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
for f in Maintainer Description Section; do
  [ -n "$(field "$f")" ] || fail "no $f field"
done
depends=$(field Depends)
echo "package: Depends: $depends"
# The package names alone, one a line.
names=$(echo "$depends" | tr ',|' '\n\n' | awk '{print $1}')
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6openglwidgets6 libqt6svg6 libegl1; do
  echo "$names" | grep -qxF "$lib" || fail "Depends lacks $lib (dpkg-shlibdeps did not run?)"
done

# What it holds: both programs, the entry, every icon, the manual pages, the
# completion and the samples, all under /usr, nothing of the build (no
# static libraries, headers, tests).
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | sort >"$scratch/contents"
icon=org.ostravel.Ostravel
expected=(
  /usr/bin/ostravel /usr/bin/ostravel-cli /usr/libexec/ostravel/ostravel-cli-preview
  /usr/libexec/ostravel/ostravel-preview-pictures.so
  /usr/share/applications/$icon.desktop
  /usr/share/metainfo/$icon.metainfo.xml
  /usr/share/icons/hicolor/scalable/apps/$icon.svg
  /usr/share/man/man1/ostravel.1.gz /usr/share/man/man1/ostravel-cli.1.gz
  /usr/share/bash-completion/completions/ostravel-cli
  /usr/share/ostravel/tracks/oval.kvtrack /usr/share/ostravel/tracks/hills.kvtrack
  /usr/share/ostravel/tracks/twin-tunnels.kvtrack
  /usr/share/ostravel/elements/Box.kvts /usr/share/ostravel/elements/Rounded.kvts
  /usr/share/ostravel/textures/bricks.png
  /usr/share/doc/ostravel/copyright /usr/share/doc/ostravel/changelog.gz
  /usr/share/doc/ostravel/user-guide.md
  /usr/share/mime/packages/$icon.xml
  /usr/share/thumbnailers/ostravel.thumbnailer
)
sizes=(16 32 48 64 128 256)
types=(application-x-kavrondo-track application-x-kavrondo-tunnel-shape)
for size in "${sizes[@]}"; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png")
  for type in "${types[@]}"; do expected+=("/usr/share/icons/hicolor/${size}x${size}/mimetypes/$type.png"); done
done
for type in "${types[@]}"; do expected+=("/usr/share/icons/hicolor/scalable/mimetypes/$type.svg"); done
for path in "${expected[@]}"; do
  grep -qxF "$path" "$scratch/contents" || fail "the package lacks $path"
done
stray=$(grep -vE '^/usr(/bin|/share|/libexec)?(/|$)' "$scratch/contents" | head -n 5)
[ -z "$stray" ] || fail "files outside /usr/bin, /usr/libexec and /usr/share: $stray"
stray=$(grep -E '\.(a|h|o)$|/include/|test' "$scratch/contents" | head -n 5)
[ -z "$stray" ] || fail "build files in the package: $stray"
# The MIME database is built by the system's trigger, never shipped.
stray=$(grep -E '^/usr/share/mime/' "$scratch/contents" | grep -vE '^/usr/share/mime(/packages(/[^/]+\.xml)?)?$' | head -n 5)
[ -z "$stray" ] || fail "a MIME database in the package: $stray"

# lintian's verdict: no error and no warning. What it may still say, and
# why that stays:
#   I: binary-has-unneeded-section .comment  CPack's strip keeps the
#      compiler's version note, which costs a few bytes and harms nothing.
lintian --pedantic --display-info --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1
grep -v 'running with root privileges' "$scratch/lintian.log"
if grep -qE '^[EW]: ' "$scratch/lintian.log"; then fail "lintian reports an error or a warning"; fi

root="$scratch/root"
dpkg -x "$deb" "$root" || fail "dpkg -x failed"
for program in bin/ostravel bin/ostravel-cli libexec/ostravel/ostravel-cli-preview libexec/ostravel/ostravel-preview-pictures.so; do
  if readelf -S "$root/usr/$program" | grep -qE '\.(symtab|debug_info)'; then fail "$program is not stripped"; fi
done

# The copyright file (machine-readable, the licence GPL-3.0-or-later) and
# the changelog of this version.
doc="$root/usr/share/doc/ostravel"
[ "$(head -n 1 "$doc/copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] \
  || fail "the copyright file is not machine-readable"
grep -qxF "License: GPL-3+" "$doc/copyright" || fail "the copyright file names no GPL-3+"
[ "$(od -An -tx1 -j3 -N5 "$doc/changelog.gz" | tr -d ' ')" = 0000000000 ] || fail "changelog.gz keeps a name or a time"
zcat "$doc/changelog.gz" >"$scratch/changelog" || fail "changelog.gz is not gzip"
[ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] \
  || fail "the changelog's newest version is not $version"

# The AppStream description: valid (pedantic notes pass), with the licence
# and this version among its releases.
metainfo="$root/usr/share/metainfo/$icon.metainfo.xml"
appstreamcli validate --pedantic --no-net "$metainfo" || fail "the AppStream description does not validate"
grep -qF "<project_license>GPL-3.0-or-later</project_license>" "$metainfo" || fail "the AppStream description has no licence"
grep -qF "<release version=\"$version\"" "$metainfo" || fail "the AppStream description has no release $version"

# The menu entry, its icon in every size, the manual pages.
entry="$root/usr/share/applications/$icon.desktop"
desktop-file-validate "$entry" || fail "the menu entry does not validate"
[ "$(sed -n 's/^Icon=//p' "$entry")" = "$icon" ] || fail "the menu entry's Icon is not $icon"
[ "$(sed -n 's/^MimeType=//p' "$entry")" = "application/x-kavrondo-track;application/x-kavrondo-tunnel-shape;" ] \
  || fail "the menu entry does not open tracks and shapes"

# The file types, in a MIME database built from the package as the system's
# trigger builds it: by name, and by the first tag in any case.
mkdir -p "$scratch/mime/mime"
cp -r "$root/usr/share/mime/packages" "$scratch/mime/mime/"
update-mime-database "$scratch/mime/mime" || fail "the MIME database cannot be built from the package"
cp "$root/usr/share/ostravel/tracks/oval.kvtrack" "$scratch/mime/no-extension"
printf 'kvts\0\0\0\0' >"$scratch/mime/lower-case"
for pair in "$root/usr/share/ostravel/tracks/oval.kvtrack=application/x-kavrondo-track" \
            "$root/usr/share/ostravel/elements/Box.kvts=application/x-kavrondo-tunnel-shape" \
            "$scratch/mime/no-extension=application/x-kavrondo-track" \
            "$scratch/mime/lower-case=application/x-kavrondo-tunnel-shape"; do
  file="${pair%=*}"
  type=$(XDG_DATA_DIRS="$scratch/mime" XDG_DATA_HOME="$scratch/mime/none" gio info -a standard::content-type "$file" \
         2>/dev/null | sed -n 's/^ *standard::content-type: //p')
  [ "$type" = "${pair#*=}" ] || fail "$(basename "$file") is of type '$type', not ${pair#*=}"
done
python3 - "$root/usr/share/icons/hicolor" "$icon" "${sizes[@]}" <<'EOF' || fail "an icon is wrong"
import struct, sys
folder, name, sizes = sys.argv[1], sys.argv[2], sys.argv[3:]
for size in map(int, sizes):
    path = f"{folder}/{size}x{size}/apps/{name}.png"
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or struct.unpack(">II", head[16:24]) != (size, size):
        sys.exit(f"package: {path} is not a {size}x{size} PNG")
EOF
for page in "$root"/usr/share/man/man1/*.1.gz; do
  gzip -t "$page" || fail "$page is not gzip"
  # gzip -n: no name and no time, so the same page packs to the same bytes.
  [ "$(od -An -tx1 -j3 -N5 "$page" | tr -d ' ')" = 0000000000 ] || fail "$page keeps a name or a time"
  warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || fail "groff warns about $page: $warnings"
done
bash -c "source '$root/usr/share/bash-completion/completions/ostravel-cli' && complete -p ostravel-cli" >/dev/null \
  || fail "the bash completion does not register ostravel-cli"

# ostravel-cli from the package builds a copy of an installed sample as the
# build tree's does.
for who in installed built; do
  mkdir -p "$scratch/$who"
  cp "$root/usr/share/ostravel/tracks/twin-tunnels.kvtrack" "$scratch/$who/"
done

"$root/usr/bin/ostravel-cli" build "$scratch/installed/twin-tunnels.kvtrack" -o "$scratch/installed/twin.3ds" \
  --shape "$root/usr/share/ostravel/elements/Rounded.kvts" || fail "the installed ostravel-cli build failed"
"$built_cli" build "$scratch/built/twin-tunnels.kvtrack" -o "$scratch/built/twin.3ds" \
  --shape "$root/usr/share/ostravel/elements/Rounded.kvts" >/dev/null || fail "the build tree's ostravel-cli build failed"
for file in twin.3ds twin-tunnels.kvtrack twin-tunnels.kvtrack.bak; do
  [ -s "$scratch/installed/$file" ] || fail "the installed ostravel-cli wrote no $file"
  cmp "$scratch/installed/$file" "$scratch/built/$file" || fail "$file differs from the build tree's"
done
# Its glTF, with the installed texture, as Khronos's validator sees it.
cp "$root/usr/share/ostravel/tracks/twin-tunnels.kvtrack" "$scratch/installed/gltf.kvtrack"
"$root/usr/bin/ostravel-cli" build "$scratch/installed/gltf.kvtrack" -o "$scratch/installed/gltf.3ds" --smooth \
  --texture "$root/usr/share/ostravel/textures/bricks.png" --also "$scratch/installed/gltf.glb" >/dev/null \
  || fail "the installed ostravel-cli build with a glTF file failed"
if [ ${#validate[@]} -gt 0 ]; then
  "${validate[@]}" "$scratch/installed/gltf.glb" || fail "the glTF file does not validate"
fi
[ "$("$root/usr/bin/ostravel-cli" --version)" = "Ostravel $version" ] || fail "ostravel-cli --version is not $version"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/ostravel" --version)" = "Ostravel $version" ] \
  || fail "ostravel --version is not $version"

# The thumbnailer as a file manager runs it: its Exec line with the size,
# the input and the output put in, in a bare environment without a display
# (as a sandbox gives it), the program found on PATH. A sample gives a
# square PNG of the size asked; a broken track fails quietly (an exit
# status, no signal, no picture, one line).
thumbnailer="$root/usr/share/thumbnailers/ostravel.thumbnailer"
grep -qxF "MimeType=application/x-kavrondo-track;" "$thumbnailer" || fail "the thumbnailer takes no tracks"
read -r -a thumb_exec <<<"$(sed -n 's/^Exec=//p' "$thumbnailer")"
thumbnail() {  # INPUT OUTPUT SIZE
  local command=() word
  for word in "${thumb_exec[@]}"; do
    word=${word//%s/$3}
    word=${word//%i/$1}
    word=${word//%u/file:\/\/$1}
    command+=("${word//%o/$2}")
  done
  # The sanitizers' settings of a sanitizer build are kept (they are no part
  # of what a file manager gives); its leak check is not, since the leaks
  # it would find there are Mesa's, in a driver unloaded before the check
  # can name it (so no suppression can match them).
  local keep=() name
  for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
    [ -n "${!name:-}" ] && keep+=("$name=${!name}")
  done
  [ -n "${ASAN_OPTIONS:-}" ] && keep+=("ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0")
  (cd / && exec env -i PATH="$root/usr/bin:/usr/bin:/bin" "${keep[@]}" "${command[@]}")
}
mkdir -p "$scratch/thumbs"
started=$(date +%s%N)
thumbnail "$root/usr/share/ostravel/tracks/twin-tunnels.kvtrack" "$scratch/thumbs/twin.png" 128 >/dev/null \
  2>"$scratch/thumbs/twin.err" || { cat "$scratch/thumbs/twin.err"; fail "the thumbnailer failed on a sample"; }
echo "package: thumbnail of twin-tunnels.kvtrack in $(( ($(date +%s%N) - started) / 1000000 )) ms"
python3 - "$scratch/thumbs/twin.png" <<'EOF' || fail "the thumbnail is wrong"
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
if data[:8] != b"\x89PNG\r\n\x1a\n" or struct.unpack(">II", data[16:24]) != (128, 128):
    sys.exit("package: the thumbnail is not a 128x128 PNG")
# The picture holds more than a blank background.
idat, at = b"", 8
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    if kind == b"IDAT":
        idat += data[at + 8:at + 8 + length]
    at += 12 + length
if len(set(zlib.decompress(idat))) < 32:
    sys.exit("package: the thumbnail is nearly blank")
EOF
printf 'KVRD\0\0\0\0' >"$scratch/thumbs/broken.kvtrack"
thumbnail "$scratch/thumbs/broken.kvtrack" "$scratch/thumbs/broken.png" 128 >/dev/null 2>"$scratch/thumbs/broken.err"
status=$?
[ "$status" -ne 0 ] && [ "$status" -lt 128 ] || fail "the thumbnailer ended with status $status on a broken track"
[ ! -e "$scratch/thumbs/broken.png" ] || fail "the thumbnailer wrote a picture of a broken track"
[ "$(wc -l <"$scratch/thumbs/broken.err")" -le 1 ] || fail "the thumbnailer said more than a line: $(cat "$scratch/thumbs/broken.err")"

# Its preview command finds the preview program where the package puts it
# (drawing without a display, through surfaceless EGL).
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/ostravel-cli" preview \
  "$root/usr/share/ostravel/tracks/twin-tunnels.kvtrack" -o "$scratch/installed/view.png" --size 64x48 >/dev/null \
  || fail "the installed ostravel-cli preview failed"
[ "$(head -c 8 "$scratch/installed/view.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] \
  || fail "the installed ostravel-cli preview wrote no PNG"

# The desktop program by the menu entry's command, found on PATH in the
# scratch root, offscreen, with a HOME of its own.
read -r -a command <<<"$(sed -n 's/^Exec=//p' "$entry" | sed 's/ %[fFuU]//g')"
[ ${#command[@]} -ge 1 ] || fail "the menu entry has no Exec command"
home="$scratch/home"
mkdir -p "$home/runtime"
chmod 700 "$home/runtime"
export PATH="$root/usr/bin:$PATH"
[ "$(command -v "${command[0]}")" = "$root/usr/bin/ostravel" ] || fail "Exec=${command[0]} is not the package's ostravel"
(cd "$home" && exec env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
  XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen "${command[@]}") >"$scratch/ostravel.log" 2>&1 &
pid=$!
# Started once the program (not the shell before its exec) catches SIGTERM:
# it then has its window and its folders.
caught=0
for _ in $(seq 1 200); do
  name=$(sed -n 's/^Name:\s*//p' "/proc/$pid/status" 2>/dev/null)
  mask=$(sed -n 's/^SigCgt:\s*//p' "/proc/$pid/status" 2>/dev/null)
  if [ "$name" = ostravel ] && [ -n "$mask" ] && (( (16#$mask >> 14) & 1 )); then caught=1; break; fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
[ "$caught" = 1 ] || { cat "$scratch/ostravel.log"; fail "ostravel did not start"; }
kill -TERM "$pid"
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$pid" 2>/dev/null && fail "ostravel did not end after SIGTERM"
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || { cat "$scratch/ostravel.log"; fail "ostravel ended with status $status"; }

data="$home/data/ostravel"
for folder in tracks elements textures objects; do
  [ -d "$data/$folder" ] || fail "ostravel made no $data/$folder"
  [ -e "$root/usr/bin/$folder" ] && fail "ostravel made $folder beside its executable"
done
for sample in tracks/oval.kvtrack tracks/hills.kvtrack tracks/twin-tunnels.kvtrack elements/Box.kvts elements/Rounded.kvts textures/bricks.png; do
  cmp "$root/usr/share/ostravel/$sample" "$data/$sample" || fail "the sample $sample was not copied"
done
[ -z "$(ls -A "$data/objects")" ] || fail "objects/ is not empty"
echo "package: passed"
