#!/usr/bin/env bash
# Runs the benchmarks and makes the figures of bench/README.md:
# docs/bench/build-time.png (build time against triangle count, log-log) and
# docs/bench/results.md (every median, the target ratios and the peak memory
# of ostravel-cli builds).
#
#   tools/plot-bench.sh [BUILD_DIR]     run everything (about 15 minutes) and plot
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
  # Peak resident memory of whole builds, as a user runs them.
  echo "peak memory ..." >&2
  : > "$work/memory.tsv"
  for size in "5000 64" "20000 64" "20000 256"; do
    set -- $size
    "$bench" --make-track "$1" "$2" "$work/m.kvtrack" "$work/m.kvts"
    /usr/bin/time -v -o "$work/time.txt" "$cli" build "$work/m.kvtrack" -o "$work/m.3ds" --shape "$work/m.kvts" \
      --detail extreme >/dev/null
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time.txt")
    printf '%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$(stat -c %s "$work/m.3ds")" "$rss" "$wall" >> "$work/memory.tsv"
    rm -f "$work"/m.*
  done
fi

# Medians as tab-separated rows: stage, units, nodes, triangles, .3ds bytes, ms.
jq -r '.benchmarks[] | select(.aggregate_name == "median") | select(.run_name | startswith("Build/"))
       | [(.run_name | split("/")[1]), .units, .nodes, .triangles, .bytes3ds, .real_time] | @tsv' \
  "$work/pipeline.json" > "$work/build.tsv"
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
     "$work/IoLimit-256.dat"    using 1:2 with lines dt 3 lw 2 lc rgb "#555555" title "writing the .3ds bytes only (256 nodes)"
EOF

# The tables.
{
  echo "# Benchmark results"
  echo
  echo "Made by \`tools/plot-bench.sh\` on $(uname -n), $(date -u +%Y-%m-%d). Medians of three runs, in ms."
  echo "Whole build = open (read and trace) and build as \"Make\" does, both files written with fsync."
  echo "I/O limit = the .3ds's size of bytes written through the atomic writer into the same folder."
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
  if [ -s "$work/memory.tsv" ]; then
    echo
    echo "## Peak resident memory of \`ostravel-cli build\` (GNU time)"
    echo
    echo "| units | nodes | .3ds MB | peak MB | limit 2 x .3ds + 64 MiB | wall clock |"
    echo "|---:|---:|---:|---:|---:|---:|"
    awk -F'\t' '{ printf "| %d | %d | %.1f | %.1f | %.1f | %s |\n", $1, $2, $3 / 1048576, $4 / 1024, 2 * $3 / 1048576 + 64, $5 }' \
      "$work/memory.tsv"
  fi
} > "$out_dir/results.md"

cat "$out_dir/results.md"
echo >&2
echo "wrote $out_dir/build-time.png and $out_dir/results.md (raw data in $work)" >&2
