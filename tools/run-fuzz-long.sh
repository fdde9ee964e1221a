#!/usr/bin/env bash
# Runs every fuzz target for a while in parallel (one core each), then merges
# the inputs that found new coverage, minimised, into fuzz/corpus/<name>/ and
# prints a summary per target: executions, new units, crashes.
#
#   tools/run-fuzz-long.sh [minutes (default 15)] [build folder (default build-fuzz)]
#
# Work files and logs go to $FUZZ_OUT (default a new folder under /tmp); the
# inputs that crashed, timed out or ran out of memory stay there.
# FUZZ_TARGETS (names separated by spaces) runs only those targets.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

minutes=${1:-15}
build=${2:-build-fuzz}
case "$minutes" in ''|*[!0-9]*) echo "run-fuzz-long: minutes must be a whole number" >&2; exit 2 ;; esac
out=${FUZZ_OUT:-$(mktemp -d /tmp/ostravel-fuzz-long-XXXXXX)}
mkdir -p "$out"

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DOSTRAVEL_BUILD_UI=OFF -DOSTRAVEL_BUILD_TESTS=OFF -DOSTRAVEL_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target ostravel_fuzz_all >/dev/null

# target:corpus folder, as fuzz/CMakeLists.txt lists them
targets=$(awk '{print $1 ":" $2}' "$build/fuzz-targets.txt")

if [ -n "${FUZZ_TARGETS:-}" ]; then
  chosen=""
  for entry in $targets; do
    case " $FUZZ_TARGETS " in *" ${entry%%:*} "*) chosen="$chosen $entry" ;; esac
  done
  targets=$chosen
fi

pids=()
names=()
for entry in $targets; do
  name=${entry%%:*}
  corpus=$root/fuzz/corpus/${entry##*:}
  binary=$root/$build/fuzz/$name
  [ -x "$binary" ] || { echo "run-fuzz-long: $name not built, skipped"; continue; }
  mkdir -p "$out/$name/new" "$out/$name/artifacts" "$corpus"
  # New inputs go to the first folder; the corpus itself is only read here.
  ( cd "$out/$name" && exec "$binary" -max_total_time=$((minutes * 60)) -rss_limit_mb=1024 -timeout=5 \
      -print_final_stats=1 -artifact_prefix="$out/$name/artifacts/" "$out/$name/new" "$corpus" \
      >"$out/$name/run.log" 2>&1 ) &
  pids+=($!)
  names+=("$name")
done
echo "run-fuzz-long: ${#names[@]} targets for $minutes minutes, logs in $out"

status=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || true
done

summary=$out/summary.txt
printf '%-22s %14s %10s %8s %10s %s\n' target executions new-units crashes slow-units corpus-files >"$summary"
for entry in $targets; do
  name=${entry%%:*}
  corpus=$root/fuzz/corpus/${entry##*:}
  [ -f "$out/$name/run.log" ] || continue
  log=$out/$name/run.log
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | awk '{print $2}')
  fresh=$(grep -o 'stat::new_units_added: *[0-9]*' "$log" | tail -1 | awk '{print $2}')
  # Inputs that crashed, leaked, timed out or ran out of memory; slow units
  # (over 10 s by the wall clock, reported but not failures) are counted apart.
  crashes=$(find "$out/$name/artifacts" -type f ! -name 'slow-unit-*' | wc -l)
  slow=$(find "$out/$name/artifacts" -type f -name 'slow-unit-*' | wc -l)
  [ "$crashes" = 0 ] || status=1
  # Keep only the new inputs that add coverage, minimised by the merge.
  if [ -n "$(ls -A "$out/$name/new")" ]; then
    "$root/$build/fuzz/$name" -merge=1 -rss_limit_mb=1024 -timeout=5 "$corpus" "$out/$name/new" \
      >"$out/$name/merge.log" 2>&1 || status=1
  fi
  printf '%-22s %14s %10s %8s %10s %s\n' "$name" "${execs:-?}" "${fresh:-?}" "$crashes" "$slow" \
    "$(find "$corpus" -type f | wc -l)" >>"$summary"
done
cat "$summary"
exit $status
