#!/usr/bin/env bash
# Kills captures with SIGKILL at random instants and finishes each with --continue: is the
# finished copy the copy an uninterrupted capture makes, and what was asked twice?
#
#   bench/continue-after-kill.sh [PAGES] [TIMES]     (defaults 10000 and 20)
#
# The site is the one of capture-vs-peers.sh (bench/synthetic-site.sh), served by nginx
# on loopback, which logs every request. First one uninterrupted capture (4 connections,
# --levels L+1 for a tree of depth L) is the reference and gives the run's length T.
# Then TIMES times, into a fresh destination: the same capture, killed with SIGKILL at
# an instant drawn evenly from 0 to T, then `--continue` with the same start address
# and options, to its end. A line per run:
#
#   kill (s)     when the capture was killed (one that ended before is made again)
#   saved        files the state said were saved after the kill (tasks recorded, fate saved)
#   asked 1, 2   requests of the killed run and of the continue run (nginx's log)
#   saved again  addresses saved by the killed run and asked by the continue run: 0 expected
#   both         addresses asked in both runs, robots.txt aside (transfers the kill cut
#                are asked again); robots.txt asked in both runs is counted apart
#   left         files of ".trawlex-partial/", and files the reference lacks, in the
#                finished copy: 0 expected
#   differ       files that differ from the reference (diff -r, ".trawlex/" left out, the
#                "dd/mm/yyyy hh:mm:ss" dates of the report pages made equal): 0 expected
#   exit         the exit status of the continue run
#
# Environment: VESK_CAPTURE names the program (default: build/bin/vesk-capture of this
# checkout); PICTURES=0 leaves out the pictures of each page; KEEP=DIR keeps the
# reference, the logs and the copies that differ in DIR.
set -euo pipefail

pages=${1:-10000}
times=${2:-20}
pictures=${PICTURES:-1}
[[ $pages =~ ^[1-9][0-9]*$ && $times =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [PAGES] [TIMES]" >&2; exit 2; }
here=$(cd "$(dirname "$0")/.." && pwd)
vesk=${VESK_CAPTURE:-$here/build/bin/vesk-capture}
for tool in "$vesk" "$(command -v nginx || echo /usr/sbin/nginx)" sqlite3 diff cmp; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d /tmp/trawlex-continue.XXXXXX)
source "$here/bench/synthetic-site.sh"
cleanup() {
  stop_nginx
  if [[ -n ${KEEP:-} ]]; then
    mkdir -p "$KEEP" && tar -C "$work" --exclude=./www --exclude=./run -cf - . | tar -C "$KEEP" -xf -
  fi
  rm -rf "$work"
}
trap cleanup EXIT

log=$work/nginx/access.log
NGINX_HTTP="log_format run '\$status \$body_bytes_sent \$server_addr:\$server_port \$request'; access_log $log run;" \
  serve_synthetic_site "$work" "$pages" "$pictures"

# The capture: destination, options... Run it in a subshell of its own ("( capture ...
# )", or "capture ... &"), which it replaces, so that its process id is the program's.
capture() {
  cd "$app" && exec "$vesk" --dest "$1" --levels "$((depth + 1))" --files 99999 --connections 4 -q "${@:2}" "$here1/index.htm"
}
# The addresses a log asks for, sorted, once each.
asked() { awk '{ print "http://" $3 $5 }' "$1" | sort -u; }
# nginx writes a request's line once it has answered it: a little time for the last ones.
settle() { sleep 0.3; }

# The files of a copy that differ from the reference, dates of the report pages aside;
# each is named in $work/differences.
date_re='[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}'
differing() {  # reference, copy, the run's name
  local reference=$1 copy=$2 line n=0
  while IFS= read -r line; do
    if [[ $line =~ ^Files\ (.*)\ and\ (.*)\ differ$ ]] &&
       cmp -s <(sed -E "s#$date_re#DATE#g" "${BASH_REMATCH[1]}") <(sed -E "s#$date_re#DATE#g" "${BASH_REMATCH[2]}"); then
      continue
    fi
    n=$((n + 1))
    echo "$3: $line" >>"$work/differences"
  done < <(diff -rq -x .trawlex "$reference" "$copy" || true)
  echo "$n"
}
# The files below a folder, ".trawlex/" left out.
files_of() { (cd "$1" && find . -path ./.trawlex -prune -o -type f -print | sort); }

# --- the reference ------------------------------------------------------------------
reference=$work/reference
: >"$log"
start=$(date +%s.%N)
(capture "$reference") >/dev/null 2>"$work/reference.err" || { echo "the reference capture failed: $(cat "$work/reference.err")" >&2; exit 1; }
length=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
settle
files_of "$reference" >"$work/reference.files"
echo "Site: $pages pages, depth $depth, pictures $pictures, on $here1 and $other; $(nproc) cores"
echo "Reference: $(wc -l <"$work/reference.files") files, $(wc -l <"$log") requests, $length s; \`vesk-capture --levels $((depth + 1)) --files 99999 --connections 4\`, then \`--continue\` after each kill"
printf '%4s %8s %7s %8s %8s %11s %6s %7s %5s %7s %5s\n' run "kill (s)" saved "asked 1" "asked 2" "saved again" both robots left differ exit

identical=0 again_all=0 both_all=0 left_all=0 ended=0
run=$work/run
for ((i = 1; i <= times; i++)); do
  # A capture that ends before its instant was not killed: it is made again.
  for ((;;)); do
    rm -rf "$run" "$work/state"
    : >"$log"
    instant=$(awk -v r="$((RANDOM * 32768 + RANDOM))" -v t="$length" 'BEGIN { printf "%.3f", r / 2 ^ 30 * t }')
    capture "$run" >/dev/null 2>"$work/killed.err" &
    pid=$!
    sleep "$instant"
    kill -KILL "$pid" 2>/dev/null || true
    status=0
    wait "$pid" 2>/dev/null || status=$?
    ((status == 128 + 9)) && break
    ended=$((ended + 1))
    ((ended <= 5 * times)) || { echo "$0: the captures end before they are killed: a site too small?" >&2; exit 1; }
  done
  settle
  cp "$log" "$work/killed.log"

  # What the state says after the kill, read from a copy: SQLite would otherwise fold
  # the write-ahead log in, which is the continue run's work.
  : >"$work/saved"
  if [[ -f $run/.trawlex/capture.db ]]; then
    cp -a "$run/.trawlex" "$work/state"
    # A kill while the state was made leaves it without its tables: nothing saved.
    sqlite3 "$work/state/capture.db" "SELECT address FROM tasks WHERE state = 1 AND fate = 1" 2>/dev/null |
      sort -u >"$work/saved" || true
  fi

  : >"$log"
  status=0
  (capture "$run" --continue) >/dev/null 2>"$work/continue.err" || status=$?
  settle
  cp "$log" "$work/continue.log"

  asked "$work/killed.log" >"$work/asked1"
  asked "$work/continue.log" >"$work/asked2"
  again=$(comm -12 "$work/saved" "$work/asked2" | wc -l)
  both=$(comm -12 "$work/asked1" "$work/asked2" | grep -vc '/robots\.txt$' || true)
  robots=$(comm -12 "$work/asked1" "$work/asked2" | grep -c '/robots\.txt$' || true)
  left=$(files_of "$run" | comm -13 "$work/reference.files" - | wc -l)
  differ=$(differing "$reference" "$run" "run $i")
  printf '%4d %8s %7d %8d %8d %11d %6d %7d %5d %7d %5d\n' "$i" "$instant" "$(wc -l <"$work/saved")" \
    "$(wc -l <"$work/killed.log")" "$(wc -l <"$work/continue.log")" "$again" "$both" "$robots" "$left" "$differ" "$status"

  ((differ == 0 && status == 0)) && identical=$((identical + 1))
  again_all=$((again_all + again)) both_all=$((both_all + both)) left_all=$((left_all + left))
  if ((differ != 0)) && [[ -n ${KEEP:-} ]]; then mv "$run" "$work/differs-$i"; fi
done
echo "Identical to the reference: $identical of $times; saved addresses asked again: $again_all;" \
  "addresses asked in both runs (robots.txt aside): $both_all; files left over: $left_all; captures that ended before their kill, made again: $ended"
if [[ -f $work/differences ]]; then head -5 "$work/differences"; fi
