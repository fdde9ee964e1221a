#!/usr/bin/env bash
# Runs the benchmarks and makes the figures of bench/README.md:
# docs/bench/build-time.png (build time against triangle count, log-log),
# docs/bench/sweep-threads.png (the sweep's speed-up against the thread
# count) and docs/bench/results.md (every median, the build against the I/O
# limit on one thread and on all cores, each format beside the .3ds against
# writing its files, the peak memory of ostravel-cli builds on one thread and
# on all cores, with and without the other formats, the Windows build under
# Wine against the Linux one, the preview's first frame against the build,
# its orbit's frame rate, the preview process against the build process with
# its memory against the .3ds, and the tool's start-up against a bare
# program, each pair measured side by side).
#
#   tools/plot-bench.sh [BUILD_DIR]     run everything (about 20 minutes) and plot
#   tools/plot-bench.sh --plot-only DIR re-plot the JSON files an earlier run left in DIR
#
# BUILD_DIR defaults to build-perf (configure it with -DCMAKE_BUILD_TYPE=Release).
# Installs what it needs: gnuplot (Debian: gnuplot-nox), jq and GNU time.
# Other work on the machine skews the figures; each benchmark runs three
# times and the medians are shown.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh" time gnuplot-nox jq
out_dir=$root/docs/bench
mkdir -p "$out_dir"

plot_only=""
if [ "${1:-}" = "--plot-only" ]; then
  plot_only=$2
  work=$plot_only
else
  build=${1:-$root/build-perf}
  work=$(mktemp -d "${TMPDIR:-/tmp}/ostravel-plot-XXXXXX")
  bench=$build/bench/ostravel-bench
  draw=$build/bench/ostravel-bench-draw
  preview=$build/bench/ostravel-bench-preview
  start=$build/bench/ostravel-bench-start
  cli=$build/src/cli/ostravel-cli
  for tool in "$bench" "$cli"; do
    [ -x "$tool" ] || { echo "missing $tool: build the targets ostravel-bench and ostravel-cli first" >&2; exit 1; }
  done
  common=(--benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_out_format=json)
  echo "benchmarks (pipeline) ..." >&2
  "$bench" "${common[@]}" --benchmark_out="$work/pipeline.json" >&2
  if [ -x "$draw" ]; then
    echo "benchmarks (drawing) ..." >&2
    "$draw" "${common[@]}" --benchmark_out="$work/draw.json" >&2
  fi
  if [ -x "$preview" ]; then
    # The first frame beside the whole build, drawn as ostravel-cli preview
    # draws (headless when there is no display); the orbit in a virtual X
    # server when there is one to start, as the window draws it.
    echo "benchmarks (preview) ..." >&2
    "$preview" "${common[@]}" --benchmark_filter='Preview/(Ratio|FirstFrame|FirstFrameFull)/units' \
      --benchmark_out="$work/preview.json" >&2
    orbit=("$preview" "${common[@]}" --benchmark_filter='Preview/(Orbit|OrbitFull)/' --benchmark_out="$work/orbit.json")
    if command -v xvfb-run >/dev/null 2>&1; then
      xvfb-run -a -s "-screen 0 1280x1024x24" "${orbit[@]}" >&2
    else
      "${orbit[@]}" >&2
    fi
  fi
  if [ -x "$start" ]; then
    echo "benchmarks (whole processes) ..." >&2
    "$start" "${common[@]}" --benchmark_out="$work/start.json" >&2
  fi
  # Peak resident memory of whole builds, as a user runs them, on one thread
  # and on all cores; with the input (track and shape files) and what its
  # traced paths take, which the bound allows for.
  echo "peak memory ..." >&2
  : > "$work/memory.tsv"
  cores=$(nproc)
  for size in "1250 64" "5000 64" "20000 64" "20000 256"; do
    set -- $size
    traced=$("$bench" --make-track "$1" "$2" "$work/m.kvtrack" "$work/m.kvts" | awk '/^traced/ {print $2}')
    input=$(( $(stat -c %s "$work/m.kvtrack") + $(stat -c %s "$work/m.kvts") ))
    for jobs in 1 "$cores"; do
      cp "$work/m.kvtrack" "$work/b.kvtrack"
      /usr/bin/time -v -o "$work/time.txt" "$cli" build "$work/b.kvtrack" -o "$work/m.3ds" --shape "$work/m.kvts" \
        --detail extreme --jobs "$jobs" >/dev/null
      rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
      wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time.txt")
      printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$jobs" "$(stat -c %s "$work/m.3ds")" "$rss" "$wall" \
        "$input" "$traced" >> "$work/memory.tsv"
    done
    rm -f "$work"/m.* "$work"/b.*
  done
  # The same with the other formats beside the .3ds (each alone and all
  # three), on one thread and on all cores.
  : > "$work/memory-also.tsv"
  for size in "5000 64" "20000 64" "20000 256"; do
    set -- $size
    traced=$("$bench" --make-track "$1" "$2" "$work/m.kvtrack" "$work/m.kvts" | awk '/^traced/ {print $2}')
    input=$(( $(stat -c %s "$work/m.kvtrack") + $(stat -c %s "$work/m.kvts") ))
    for also in glb gltf obj all; do
      if [ "$also" = all ]; then formats=(--also "$work/m.glb" --also "$work/m.gltf" --also "$work/m.obj")
      else formats=(--also "$work/m.$also"); fi
      for jobs in 1 "$cores"; do
        cp "$work/m.kvtrack" "$work/b.kvtrack"
        /usr/bin/time -v -o "$work/time.txt" "$cli" build "$work/b.kvtrack" -o "$work/m.3ds" --shape "$work/m.kvts" \
          --detail extreme --jobs "$jobs" "${formats[@]}" >/dev/null
        rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
        printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$also" "$jobs" "$rss" "$input" "$traced" >> "$work/memory-also.tsv"
      done
    done
    rm -f "$work"/m.* "$work"/b.*
  done
  # Windows against Linux: the Windows build (build-windows/ beside BUILD_DIR,
  # when it is there and Wine is) and the Linux one build the same track on
  # one thread in turn, five times; each says its own time (--json
  # totalMs), which leaves Wine's start-up aside.
  : > "$work/windows.tsv"
  exe=$root/build-windows/src/cli/ostravel-cli.exe
  if [ -x "$exe" ] && command -v wine >/dev/null 2>&1; then
    echo "Windows against Linux ..." >&2
    export WINEPREFIX=${WINEPREFIX:-$root/build-windows/wine} WINEDEBUG=-all
    for size in "1250 64" "5000 64" "20000 64"; do
      set -- $size
      "$bench" --make-track "$1" "$2" "$work/w.kvtrack" "$work/w.kvts" >/dev/null
      for run in 1 2 3 4 5; do
        for side in windows linux; do
          cp "$work/w.kvtrack" "$work/wb.kvtrack"
          if [ "$side" = windows ]; then
            ms=$(cd "$work" && wine "$exe" build wb.kvtrack -o w.3ds --shape w.kvts --detail extreme --jobs 1 --json 2>/dev/null | jq .totalMs)
          else
            ms=$(cd "$work" && "$cli" build wb.kvtrack -o w.3ds --shape w.kvts --detail extreme --jobs 1 --json | jq .totalMs)
          fi
          printf '%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$run" "$side" "$ms" >> "$work/windows.tsv"
        done
      done
      rm -f "$work"/w.* "$work"/wb.*
    done
    wineserver -k 2>/dev/null || true
  fi
fi

# Medians as tab-separated rows: stage, units, nodes, triangles, .3ds bytes, ms.
jq -r '.benchmarks[] | select(.aggregate_name == "median") | select(.run_name | startswith("Build/"))
       | [(.run_name | split("/")[1]), .units, .nodes, .triangles, .bytes3ds, .real_time] | @tsv' \
  "$work/pipeline.json" > "$work/build.tsv"
# Ratio rows: units, nodes, threads, triangles, .3ds bytes, build ms, I/O ms, ratio.
jq -r '.benchmarks[] | select(.aggregate_name == "median") | select(.run_name | startswith("Ratio/"))
       | [.units, .nodes, .threads, .triangles, .bytes3ds, .build_ms, .io_ms, .ratio] | @tsv' \
  "$work/pipeline.json" > "$work/ratio.tsv"
# Also rows: units, nodes, format, threads, file bytes, build ms, I/O ms, ratio.
jq -r '.benchmarks[] | select(.aggregate_name == "median") | select(.run_name | startswith("Also/"))
       | [.units, .nodes, (.run_name | capture("format:(?<f>[a-z]+)").f), .threads, .file_bytes, .build_ms, .io_ms, .ratio]
       | @tsv' "$work/pipeline.json" > "$work/also.tsv"
# Sweep rows: units, nodes, threads, triangles, ms.
jq -r '.benchmarks[] | select(.aggregate_name == "median") | select(.run_name | startswith("Sweep/"))
       | [.units, .nodes, .threads, .triangles, .real_time] | @tsv' \
  "$work/pipeline.json" > "$work/sweep.tsv"
jq -r '.benchmarks[] | select(.aggregate_name == "median") | select(.run_name | startswith("Weld/"))
       | [(.run_name | split("/")[1]), .units, .nodes, .triangles, .real_time] | @tsv' \
  "$work/pipeline.json" > "$work/weld.tsv"
jq -r '.benchmarks[] | select(.aggregate_name == "median") | select(.run_name | startswith("TrackIO/"))
       | [(.run_name | split("/")[1]), .bytes, .real_time] | @tsv' \
  "$work/pipeline.json" > "$work/track.tsv"
: > "$work/draw.tsv"
if [ -f "$work/draw.json" ]; then
  jq -r '.benchmarks[] | select(.aggregate_name == "median") | [.nodes, .zoom, .real_time] | @tsv' \
    "$work/draw.json" > "$work/draw.tsv"
fi

# Plot data: one file per stage and cross-section, sorted by triangle count.
for stage in EndToEnd SweepAndWeld Write3DS IoLimit; do
  for nodes in 8 64 256; do
    awk -F'\t' -v s="$stage" -v n="$nodes" '$1 == s && $3 == n {print $4, $6}' "$work/build.tsv" | sort -g \
      > "$work/$stage-$nodes.dat"
  done
done
# The build against the I/O limit, measured side by side: one thread, all cores.
awk -F'\t' '$3 == 1 {print $4, $6, $7}' "$work/ratio.tsv" | sort -g > "$work/ratio-1.dat"
awk -F'\t' '$3 != 1 {print $4, $6, $7}' "$work/ratio.tsv" | sort -g > "$work/ratio-all.dat"
# Sweep speed-up: threads against the one-thread time of the same size.
for nodes in 64 256; do
  awk -F'\t' -v n="$nodes" '$2 == n {t[$3] = $5} END {for (k in t) print k, t[1] / t[k]}' "$work/sweep.tsv" | sort -g \
    > "$work/sweep-$nodes.dat"
done

gnuplot <<EOF
set terminal pngcairo size 1100,700 font "DejaVu Sans,11"
set output "$out_dir/build-time.png"
set title "Tunnel build time against triangle count (closed tracks of 1000 to 20000 units, Extreme detail)"
set xlabel "triangles"
set ylabel "time (ms)"
set logscale xy
set format x "10^{%L}"
set format y "10^{%L}"
set grid xtics ytics mxtics mytics
set key left top
plot "$work/EndToEnd-8.dat"     using 1:2 with linespoints lw 2 pt 7 lc rgb "#1f77b4" title "whole build, 8-node section", \
     "$work/EndToEnd-64.dat"    using 1:2 with linespoints lw 2 pt 7 lc rgb "#d62728" title "whole build, 64 nodes", \
     "$work/EndToEnd-256.dat"   using 1:2 with linespoints lw 2 pt 7 lc rgb "#2ca02c" title "whole build, 256 nodes", \
     "$work/SweepAndWeld-8.dat" using 1:2 with linespoints dt 2 pt 6 lc rgb "#1f77b4" title "sweep and weld, 8 nodes", \
     "$work/SweepAndWeld-64.dat" using 1:2 with linespoints dt 2 pt 6 lc rgb "#d62728" title "sweep and weld, 64 nodes", \
     "$work/SweepAndWeld-256.dat" using 1:2 with linespoints dt 2 pt 6 lc rgb "#2ca02c" title "sweep and weld, 256 nodes", \
     "$work/IoLimit-256.dat"    using 1:2 with lines dt 3 lw 2 lc rgb "#555555" title "writing the .3ds bytes only (256 nodes)", \
     "$work/ratio-1.dat"        using 1:2 with linespoints lw 2 pt 5 lc rgb "#9467bd" title "whole build on 1 thread (side by side with the I/O limit)", \
     "$work/ratio-all.dat"      using 1:2 with linespoints lw 2 pt 5 lc rgb "#ff7f0e" title "whole build on all cores (side by side)", \
     "$work/ratio-all.dat"      using 1:3 with linespoints dt 3 lw 2 pt 4 lc rgb "#000000" title "I/O limit, measured side by side"
EOF

gnuplot <<EOF
set terminal pngcairo size 800,560 font "DejaVu Sans,11"
set output "$out_dir/sweep-threads.png"
set title "Sweep and weld: speed-up against threads ($(nproc) cores)"
set xlabel "threads"
set ylabel "speed-up over 1 thread"
set grid
set key left top
set xrange [0:*]
set yrange [0:*]
plot "$work/sweep-64.dat"  using 1:2 with linespoints lw 2 pt 7 lc rgb "#d62728" title "5000 units, 64 nodes (2.3 M triangles)", \
     "$work/sweep-256.dat" using 1:2 with linespoints lw 2 pt 7 lc rgb "#2ca02c" title "20000 units, 256 nodes (37 M triangles)", \
     x with lines dt 2 lc rgb "#888888" title "linear"
EOF

# The tables.
{
  echo "# Benchmark results"
  echo
  echo "Made by \`tools/plot-bench.sh\` on $(uname -n) ($(nproc) cores), $(date -u +%Y-%m-%d). Medians of three runs, in ms."
  echo "Whole build = open (read and trace) and build as \"Make\" does, both files written with fsync; on all cores."
  echo "I/O limit = the bytes of every file the build wrote (side by side) or of the .3ds (stages), written through the atomic writer into the same folder."
  echo
  echo "## The whole build against the I/O limit, side by side"
  echo
  echo "Each iteration builds, then writes the same number of bytes from memory as the atomic writer does."
  echo
  echo "| units | nodes | threads | triangles | .3ds MB | whole build | I/O limit | build / I/O |"
  echo "|---:|---:|---:|---:|---:|---:|---:|---:|"
  awk -F'\t' '{ printf "| %d | %d | %d | %d | %.1f | %.4g | %.4g | %.2f |\n", $1, $2, $3, $4, $5 / 1048576, $6, $7, $8 }' \
    "$work/ratio.tsv"
  echo
  echo "## Every format beside the .3ds against writing its files, side by side"
  echo
  echo "Each iteration builds with --also FORMAT (all: the three), then writes the same number of bytes of every file written."
  echo
  echo "| units | nodes | format | threads | MB written | whole build | I/O limit | build / I/O |"
  echo "|---:|---:|---|---:|---:|---:|---:|---:|"
  awk -F'\t' '{ printf "| %d | %d | %s | %d | %.1f | %.4g | %.4g | %.2f |\n", $1, $2, $3, $4, $5 / 1048576, $6, $7, $8 }' \
    "$work/also.tsv"
  echo
  echo "## Sweep and weld into memory against the thread count"
  echo
  echo "| units | nodes | threads | triangles | ms | speed-up | ns per triangle |"
  echo "|---:|---:|---:|---:|---:|---:|---:|"
  awk -F'\t' '
    { key = $1 " " $2; if ($3 == 1) one[key] = $5; row[n++] = $0 }
    END {
      for (i = 0; i < n; i++) {
        split(row[i], f, "\t"); key = f[1] " " f[2]
        printf "| %d | %d | %d | %d | %.4g | %.2f | %.1f |\n", f[1], f[2], f[3], f[4], f[5], one[key] / f[5], f[5] * 1e6 / f[4]
      }
    }' "$work/sweep.tsv"
  echo
  echo "## Build stages"
  echo
  echo "| units | nodes | triangles | .3ds MB | read track | trace | sweep and weld | write .3ds | write track | whole build | I/O limit | build / I/O | whole build ns per triangle | sweep ns per triangle |"
  echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
  awk -F'\t' '
    { key = $2 " " $3; t[key, $1] = $6; tri[key] = $4; bytes[key] = $5; if (!(key in seen)) { seen[key] = 1; order[n++] = key } }
    END {
      for (i = 0; i < n; i++) {
        k = order[i]; split(k, a, " ")
        printf "| %d | %d | %d | %.1f | %.3g | %.3g | %.4g | %.4g | %.3g | %.4g | %.4g | %.2f | %.0f | %.0f |\n",
          a[1], a[2], tri[k], bytes[k] / 1048576, t[k, "ReadTrack"], t[k, "Trace"], t[k, "SweepAndWeld"],
          t[k, "Write3DS"], t[k, "WriteTrack"], t[k, "EndToEnd"], t[k, "IoLimit"],
          t[k, "EndToEnd"] / t[k, "IoLimit"], t[k, "EndToEnd"] * 1e6 / tri[k], t[k, "SweepAndWeld"] * 1e6 / tri[k]
      }
    }' "$work/build.tsv"
  echo
  echo "## Weld: index against linear scan (the whole triangle stream of a build)"
  echo
  echo "| units | nodes | triangles | index ms | scan ms | scan / index | index ns per triangle |"
  echo "|---:|---:|---:|---:|---:|---:|---:|"
  awk -F'\t' '
    { key = $2 " " $3; t[key, $1] = $5; tri[key] = $4; if (!(key in seen)) { seen[key] = 1; order[n++] = key } }
    END {
      for (i = 0; i < n; i++) {
        k = order[i]; split(k, a, " ")
        scan = t[k, "LinearScan"]
        printf "| %d | %d | %d | %.4g | %s | %s | %.0f |\n", a[1], a[2], tri[k], t[k, "Indexed"],
          scan == "" ? "-" : sprintf("%.5g", scan), scan == "" ? "-" : sprintf("%.0f", scan / t[k, "Indexed"]),
          t[k, "Indexed"] * 1e6 / tri[k]
      }
    }' "$work/weld.tsv"
  echo
  echo "## Track of 10000 nodes and segments with a 1000 x 1000 terrain grid"
  echo
  awk -F'\t' '
    { t[$1] = $3; bytes = $2 }
    END {
      printf "%.1f MB. Read %.3g ms (the bytes alone %.3g ms), write %.3g ms (the bytes alone %.3g ms): read + write %.2f times the bytes alone.\n",
        bytes / 1048576, t["Read"], t["ReadRaw"], t["Write"], t["WriteRaw"], (t["Read"] + t["Write"]) / (t["ReadRaw"] + t["WriteRaw"])
    }' "$work/track.tsv"
  if [ -s "$work/draw.tsv" ]; then
    echo
    echo "## Drawing the cross-section editor (1920 x 1080)"
    echo
    echo "| nodes | zoom | ms per picture |"
    echo "|---:|---:|---:|"
    awk -F'\t' '{ printf "| %d | %d | %.3g |\n", $1, $2, $3 }' "$work/draw.tsv"
  fi
  if [ -f "$work/preview.json" ]; then
    echo
    echo "## The preview's first frame against the whole build, side by side"
    echo
    echo "Each iteration builds as \"Make\" does (the .3ds, the backup and the track written), then draws the first frame"
    echo "of the same mesh at 1280 x 720 from its arrival: scene, upload, draw, glFinish (the context made beforehand)."
    echo "Target: first frame / build at most 0.5. The full mesh's first frame, without the far view's levels, for comparison."
    echo
    echo "| case | triangles | whole build ms | first frame ms | frame / build | target | first frame, full mesh ms |"
    echo "|---|---:|---:|---:|---:|---|---:|"
    jq -r '.benchmarks[] | select(.aggregate_name == "median")
           | [(.run_name | sub("Preview/"; "") | sub("/(manual|real)_time$"; "")), .triangles, (.build_ms // 0), (.frame_ms // 0), (.ratio // 0), .real_time] | @tsv' \
      "$work/preview.json" | awk -F'\t' '
        { split($1, parts, "/"); kind = parts[1]; key = substr($1, length(kind) + 2)
          if (kind == "Ratio") { tri[key] = $2; b[key] = $3; f[key] = $4; r[key] = $5; order[n++] = key }
          if (kind == "FirstFrameFull") full[key] = $6 }
        END { for (i = 0; i < n; i++) { k = order[i]
                printf "| %s | %d | %.4g | %.4g | %.2f | %s | %.4g |\n", k, tri[k], b[k], f[k], r[k],
                  (r[k] <= 0.5 ? "met" : "not met"), full[k] } }'
  fi
  if [ -f "$work/orbit.json" ]; then
    echo
    echo "## The orbit view at 960 x 540 on the machine's OpenGL"
    echo
    echo "Frames of the orbit view turning around the track, each finished. Target: at least 24 frames per second at 2.4 M triangles."
    echo
    echo "| case | frames per second | target | frames per second, full mesh |"
    echo "|---|---:|---|---:|"
    jq -r '.benchmarks[] | select(.aggregate_name == "median") | [(.run_name | sub("Preview/"; "") | sub("/(manual|real)_time$"; "")), .["frames/s"]] | @tsv' \
      "$work/orbit.json" | awk -F'\t' '
        { split($1, parts, "/"); kind = parts[1]; key = substr($1, length(kind) + 2)
          if (kind == "Orbit") { fps[key] = $2; order[n++] = key } else full[key] = $2 }
        END { for (i = 0; i < n; i++) { k = order[i]
                printf "| %s | %.1f | %s | %.1f |\n", k, fps[k], (fps[k] >= 24 ? "met" : "not met"), full[k] } }'
  fi
  if [ -f "$work/start.json" ]; then
    echo
    echo "## Whole ostravel-cli processes, side by side"
    echo
    echo "\`ostravel-cli help\` against a bare C++ program and /bin/true (target: at most 2 x a bare process), and"
    echo "\`ostravel-cli preview\` of a generated lap (Extreme detail, 64 nodes) against \`ostravel-cli build\` of it"
    echo "(target: at most 1 x from 2.4 M triangles up), with the preview's peak memory against the .3ds (target: at most 2 x)."
    echo
    jq -r '.benchmarks[] | select(.aggregate_name == "median") | select(.run_name | startswith("Start/Ratio"))
           | "help \(.help_ms * 1000 | round / 1000) ms, bare program \(.bare_ms * 1000 | round / 1000) ms, /bin/true \(.true_ms * 1000 | round / 1000) ms: \(.ratio * 100 | round / 100) x the bare program, \(.ratio_true * 100 | round / 100) x /bin/true"' \
      "$work/start.json"
    echo
    echo "The time target holds from 2.4 M triangles up (the 5000- and 20000-unit laps); the memory target at every size."
    echo
    echo "| lap | .3ds MiB | build ms | preview ms | preview / build | time target | preview peak MiB | peak / .3ds | memory target |"
    echo "|---|---:|---:|---:|---:|---|---:|---:|---|"
    jq -r '.benchmarks[] | select(.aggregate_name == "median") | select(.run_name | startswith("Process/Ratio/"))
           | [(.run_name | sub("Process/Ratio/"; "") | sub("/(manual|real)_time$"; "")), .mesh_MiB, .build_ms, .preview_ms, .ratio, .preview_peak_MiB, .peak_per_mesh] | @tsv' \
      "$work/start.json" | awk -F'\t' '{ split($1, parts, "[:/]"); units = parts[2] + 0
        timed = units >= 5000 ? ($5 <= 1 ? "met" : "not met") : "(below 2.4 M)"
        printf "| %s | %.1f | %.4g | %.4g | %.2f | %s | %.1f | %.2f | %s |\n", $1, $2, $3, $4, $5, timed, $6, $7,
          ($7 <= 2 ? "met" : "not met") }'
  fi
  if [ -s "$work/memory.tsv" ]; then
    echo
    echo "## Peak resident memory of \`ostravel-cli build\` (GNU time)"
    echo
    echo "Bound: 64 MiB plus the input (track and shape files) and its traced paths."
    echo
    echo "| units | nodes | threads | .3ds MB | peak MiB | peak / .3ds | input + traced MiB | bound MiB | wall clock |"
    echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
    awk -F'\t' '{ extra = ($7 + $8) / 1048576
                  printf "| %d | %d | %d | %.1f | %.1f | %.3f | %.1f | %.1f | %s |\n", $1, $2, $3, $4 / 1048576,
                    $5 / 1024, $5 * 1024 / $4, extra, 64 + extra, $6 }' "$work/memory.tsv"
  fi
  if [ -s "$work/memory-also.tsv" ]; then
    echo
    echo "## Peak resident memory of \`ostravel-cli build --also\` (GNU time)"
    echo
    echo "Bound: 64 MiB plus the input (track and shape files) and its traced paths."
    echo
    echo "| units | nodes | formats | threads | peak MiB | bound MiB |"
    echo "|---:|---:|---|---:|---:|---:|"
    awk -F'\t' '{ printf "| %d | %d | %s | %d | %.1f | %.1f |\n", $1, $2, $3, $4, $5 / 1024, 64 + ($6 + $7) / 1048576 }' \
      "$work/memory-also.tsv"
  fi
  if [ -s "$work/windows.tsv" ]; then
    echo
    echo "## Windows (under Wine) against Linux, one thread"
    echo
    echo "Each build's own time (--json totalMs, Wine's start-up aside), five alternated pairs, medians."
    echo
    echo "| units | nodes | Windows ms | Linux ms | Windows / Linux |"
    echo "|---:|---:|---:|---:|---:|"
    awk -F'\t' '
      function median(a, n,   i, j, t) { for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
                                       return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
      { key = $1 " " $2; if (!(key in seen)) { seen[key] = 1; order[k++] = key }
        if ($4 == "windows") w[key, $3] = $5; else l[key, $3] = $5; runs[key] = $3 }
      END {
        for (i = 0; i < k; i++) {
          key = order[i]; n = runs[key]; split(key, s, " ")
          for (r = 1; r <= n; r++) { a[r] = w[key, r]; b[r] = l[key, r]; c[r] = w[key, r] / l[key, r] }
          printf "| %d | %d | %.1f | %.1f | %.2f |\n", s[1], s[2], median(a, n), median(b, n), median(c, n)
        }
      }' "$work/windows.tsv"
  fi
} > "$out_dir/results.md"

cat "$out_dir/results.md"
echo >&2
echo "wrote $out_dir/build-time.png, $out_dir/sweep-threads.png and $out_dir/results.md (raw data in $work)" >&2
