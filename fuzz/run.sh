#!/usr/bin/env bash
# Fuzzes one harness, or all of them, for as long as asked:
#   fuzz/run.sh NAME|all SECONDS [JOBS]
# NAME is a folder of fuzz/corpus/ (ParamRecord, Shortcut...); `all` runs every harness,
# JOBS of them at once (1 by default). Builds the sanitizer tree build-asan (clang,
# AddressSanitizer, UndefinedBehaviorSanitizer), as `./build.sh test` does. New inputs
# gather in build-asan/fuzz-corpus/NAME/, inputs that fail in build-asan/fuzz-findings/;
# copy a small one that shows a fault into fuzz/corpus/NAME/ with its fix.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: $0 NAME|all SECONDS [JOBS]   (NAME: $(ls fuzz/corpus | tr '\n' ' '))" >&2
  exit 2
}
[ $# -ge 2 ] && [[ "$2" =~ ^[0-9]+$ ]] || usage
seconds="$2" jobs="${3:-1}"
if [ "$1" = all ]; then
  names=($(ls fuzz/corpus))
else
  [ -d "fuzz/corpus/$1" ] || usage
  names=("$1")
fi

tree=build-asan
cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
      -DTRAWLEX_SANITIZE=ON -DTRAWLEX_FUZZ=ON -DTRAWLEX_BENCH=OFF >/dev/null
cmake --build "$tree" -j"$(nproc)" --target "${names[@]/#/fuzz_}"

# One harness: its log in fuzz-logs/NAME.log holds any report and ends with libFuzzer's
# final counts.
fuzz_one() {
  local name="$1"
  mkdir -p "$tree/fuzz-corpus/$name" "$tree/fuzz-findings" "$tree/fuzz-logs"
  ASAN_OPTIONS=log_path=stderr UBSAN_OPTIONS=log_path=stderr "$tree/bin/fuzz_$name" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$tree/fuzz-findings/$name-" "$tree/fuzz-corpus/$name" "fuzz/corpus/$name" \
      >"$tree/fuzz-logs/$name.log" 2>&1
}

status=0
running=0
for name in "${names[@]}"; do
  if ((running >= jobs)); then
    wait -n || status=1
    running=$((running - 1))
  fi
  fuzz_one "$name" &
  running=$((running + 1))
done
while ((running > 0)); do
  wait -n || status=1
  running=$((running - 1))
done

# name, executions, the corpus libFuzzer ended with (inputs/bytes), and its coverage.
for name in "${names[@]}"; do
  log="$tree/fuzz-logs/$name.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  last=$(grep -o 'cov: [0-9]* ft: [0-9]* corp: [0-9]*/[0-9]*[a-zA-Z]*' "$log" | tail -1)
  echo "$name: ${runs:-?} executions in $seconds s; $last"
done
if compgen -G "$tree/fuzz-findings/*" >/dev/null; then
  echo "Findings (inputs that failed; the logs are in $tree/fuzz-logs/):"
  ls "$tree/fuzz-findings"
fi
exit "$status"
