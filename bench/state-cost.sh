#!/usr/bin/env bash
# What keeping the capture state costs: full captures with this checkout's vesk-capture
# against the one built before the state existed, side by side; then, on a large site,
# the time to open a finished capture's state and the peak memory of the capture.
#
#   bench/state-cost.sh [PAGES] [TIMES] [LARGE]     (defaults 10000, 5 and 100000)
#
# 1. The site of capture-vs-peers.sh (bench/synthetic-site.sh) of PAGES pages with their
#    pictures; TIMES rounds of one full capture with each program (--connections 4
#    --levels L+1 --files 99999, a new destination each time, the disk synced before
#    each), the older one first in odd rounds and second in even ones; wall time, CPU
#    time and peak memory of each, medians.
# 2. The same site of LARGE pages without pictures (PICTURES=0 in capture-vs-peers.sh),
#    captured once with each program (/usr/bin/time -v: wall and CPU time, peak memory);
#    then `--continue` of this checkout's finished capture, which has nothing left to
#    fetch: its wall time is the time to open the state, plan nothing and write the
#    report pages again; the requests it made (nginx's log) should be 0.
#
# VESK_CAPTURE names the program (default: build/bin/vesk-capture of this checkout).
# VESK_BASE names the older one; without it, the parent of the commit "A capture state
# kept beside the copy..." is taken from this checkout's history (git archive) and built
# in the temporary folder (cmake, Release, -j3: about a minute).
set -euo pipefail

pages=${1:-10000}
times=${2:-5}
large=${3:-100000}
for n in "$pages" "$times" "$large"; do
  [[ $n =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [PAGES] [TIMES] [LARGE]" >&2; exit 2; }
done
here=$(cd "$(dirname "$0")/.." && pwd)
vesk=${VESK_CAPTURE:-$here/build/bin/vesk-capture}
for tool in "$vesk" "$(command -v nginx || echo /usr/sbin/nginx)" /usr/bin/time sqlite3 git tar cmake; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d /tmp/trawlex-state-cost.XXXXXX)
source "$here/bench/synthetic-site.sh"
trap 'stop_nginx; rm -rf "$work"' EXIT

# --- the older program ----------------------------------------------------------------
base=${VESK_BASE:-}
if [[ -z $base ]]; then
  state_commit=$(git -C "$here" log --format=%H -1 --grep='^A capture state kept beside the copy')
  [[ -n $state_commit ]] || { echo "$0: no commit \"A capture state kept beside the copy\" in the history; give VESK_BASE" >&2; exit 2; }
  base_commit=$(git -C "$here" rev-parse "$state_commit^")
  echo "Building $(git -C "$here" log --format='%h "%s"' -1 "$base_commit" | cut -c1-90)..."
  mkdir -p "$work/base"
  git -C "$here" archive "$base_commit" | tar -x -C "$work/base"
  if ! { cmake -S "$work/base" -B "$work/base/build" -DCMAKE_BUILD_TYPE=Release &&
         cmake --build "$work/base/build" -j3 --target vesk-capture; } >"$work/base.log" 2>&1; then
    tail -20 "$work/base.log" >&2
    exit 1
  fi
  base=$work/base/build/bin/vesk-capture
fi

# Serves a new site of N pages (pictures 0 or 1) in place of the last: sets log, start
# and what serve_synthetic_site sets.
serve() {
  stop_nginx
  rm -rf "$work/site"
  log=$work/site/nginx/access.log
  NGINX_HTTP="log_format run '\$status \$request'; access_log $log run;" serve_synthetic_site "$work/site" "$1" "$2"
  start="$here1/index.htm"
  echo "Site: $1 pages, depth $depth, pictures $2, on $here1 and $other; $(nproc) cores"
}

# Runs a capture with /usr/bin/time -v in the application folder; prints "WALL CPU
# PEAK_MB STATUS" (CPU: user and system). Program, destination, options...
timed() {
  local program=$1 dest=$2 status=0
  shift 2
  (cd "$app" && /usr/bin/time -v -o "$work/time" "$program" --dest "$dest" --levels "$((depth + 1))" --files 99999 --connections 4 -q \
     "$@" "$start" >/dev/null 2>"$work/err") || status=$?
  awk -F': ' -v status="$status" '
    /Elapsed \(wall clock\)/ { n = split($2, t, ":"); for (i = 1; i <= n; i++) wall = wall * 60 + t[i] }
    /User time|System time/ { cpu += $2 }
    /Maximum resident set size/ { peak = $2 / 1024 }
    END { printf "%.2f %.2f %.1f %d\n", wall, cpu, peak, status }' "$work/time"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
files_in() { find "$1" -path "$1/.trawlex" -prune -o -type f -print | wc -l; }

# --- 1. full captures, with the state and without ---------------------------------------
serve "$pages" 1
echo "older: $base"
echo "this:  $vesk"
printf '%5s  %-6s %9s %8s %10s %7s %5s\n' round program "wall (s)" "cpu (s)" "peak (MB)" files exit
for which in older this; do : >"$work/walls-$which"; : >"$work/cpus-$which"; : >"$work/peaks-$which"; done
for ((round = 1; round <= times; round++)); do
  order="older this"
  ((round % 2)) || order="this older"
  for which in $order; do
    program=$vesk
    [[ $which == older ]] && program=$base
    rm -rf "$work/dest"
    # What the run before left unwritten goes to the disk first: a program that syncs
    # would otherwise pay for the other's files too.
    sync
    read -r wall cpu peak status < <(timed "$program" "$work/dest")
    printf '%5d  %-6s %9.2f %8.2f %10.1f %7d %5d\n' "$round" "$which" "$wall" "$cpu" "$peak" "$(files_in "$work/dest")" "$status"
    echo "$wall" >>"$work/walls-$which"
    echo "$cpu" >>"$work/cpus-$which"
    echo "$peak" >>"$work/peaks-$which"
  done
done
for which in older this; do
  echo "medians of $times, $which: wall $(median <"$work/walls-$which") s, cpu $(median <"$work/cpus-$which") s," \
    "peak $(median <"$work/peaks-$which") MB"
done
awk -v a="$(median <"$work/walls-this")" -v b="$(median <"$work/walls-older")" \
    -v c="$(median <"$work/cpus-this")" -v d="$(median <"$work/cpus-older")" \
  'BEGIN { printf "this / older: wall %.3f, cpu %.3f\n", a / b, c / d }'
rm -rf "$work/dest"

# --- 2. a large capture: peak memory, and opening its state -------------------------------
echo
serve "$large" 0
printf '%-22s %9s %8s %10s %8s %9s %5s\n' run "wall (s)" "cpu (s)" "peak (MB)" files requests exit
row() {  # name, "WALL CPU PEAK STATUS", destination
  local wall cpu peak status
  read -r wall cpu peak status <<<"$2"
  printf '%-22s %9.2f %8.2f %10.1f %8d %9d %5d\n' "$1" "$wall" "$cpu" "$peak" "$(files_in "$3")" "$(wc -l <"$log")" "$status"
}
for which in older this; do
  program=$vesk
  [[ $which == older ]] && program=$base
  rm -rf "$work/large"
  : >"$log"
  row "$which, full capture" "$(timed "$program" "$work/large")" "$work/large"
done
sleep 0.3  # nginx writes a request's line once it has answered it
: >"$log"
row "this, --continue" "$(timed "$vesk" "$work/large" --continue)" "$work/large"
echo "state: $(sqlite3 "$work/large/.trawlex/capture.db" "SELECT count(*) || ' tasks, ' || sum(state = 1 AND fate = 1) || ' saved' FROM tasks")," \
  "$(du -k "$work/large/.trawlex" | cut -f1) KB"
