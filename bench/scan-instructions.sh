#!/usr/bin/env bash
# Instructions per call of each scan benchmark case, counted by callgrind: the steady
# measure on a busy machine, where times wander.
#
#   bench/scan-instructions.sh [BUILD_DIR] [FILTER]    (defaults: build, every case)
#
# Counts only inside the benchmark's scan-and-rewrite function, over the iterations
# Google Benchmark runs (one for the large cases under callgrind), and prints the count
# per call and per MB of input.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
filter=${2:-.}
bench=$build/bin/scan_bench
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$bench" --benchmark_list_tests=true --benchmark_filter="$filter" | while read -r name; do
  log=$(valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='*ScanAndRewrite*' \
        "$bench" --benchmark_filter="^${name}\$" --benchmark_min_time=0.01 --benchmark_format=csv 2>&1)
  ir=$(grep -o 'refs: *[0-9,]*' <<<"$log" | tr -dc '0-9')
  # The CSV header names the columns; iterations and the MB counter are read by name.
  grep -E '^(name,|"BM_)' <<<"$log" | awk -F, -v ir="$ir" '
    NR == 1 { gsub(/"/, ""); for (i = 1; i <= NF; ++i) column[$i] = i; next }
    { it = $column["iterations"]; mb = $column["MB"]; gsub(/"/, "", $1)
      printf "%-24s %6.2f MB %14.0f instructions/call %12.0f instructions/MB\n", $1, mb, ir / it, ir / it / mb }'
done
