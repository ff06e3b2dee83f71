#!/usr/bin/env bash
# Each hostile page of page_bench on its own, for its time and its peak memory.
#
#   bench/hostile-pages.sh [BUILD]     (default: build)
set -euo pipefail
bench=${1:-build}/bin/page_bench
[[ -x $bench ]] || { echo "$0: $bench is missing (cmake -S . -B ${1:-build} -DTRAWLEX_BENCH=ON && cmake --build ${1:-build} --target page_bench)" >&2; exit 2; }
printf '%-32s %12s %10s %10s\n' page "ms per page" tasks "peak (MB)"
"$bench" --benchmark_list_tests | while IFS= read -r name; do
  filter="^${name}\$"
  line=$("$bench" --benchmark_filter="$filter" --benchmark_min_time=0.5 --benchmark_format=csv 2>/dev/null | tail -1)
  peak=$(/usr/bin/time -f '%M' "$bench" --benchmark_filter="$filter" --benchmark_min_time=0.1 2>&1 >/dev/null | tail -1)
  awk -F, -v name="$name" -v peak="$peak" '{ printf "%-32s %12.1f %10s %10.1f\n", name, $3, $NF, peak / 1024 }' <<<"$line"
done
