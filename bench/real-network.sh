#!/usr/bin/env bash
# vesk-capture under real network conditions, side by side with its peers: round-trip
# latency, HTTPS, HTTP/2 and a limited rate, built on loopback inside a network
# namespace of its own. Prints one table per part (medians of RUNS runs each).
#
#   bench/real-network.sh
#
# Parts (PARTS, default "grid stress cost defaults"):
#   grid      each site of SITES at each latency of LATENCIES (round trip, ms), each
#             protocol of PROTOCOLS (http: HTTP/1.1; h1s: HTTPS, HTTP/1.1; h2: HTTPS,
#             HTTP/2) and each connection count N of CONNECTIONS: vesk-capture
#             --connections N, curl over the same addresses with N at once (the floor),
#             wget2 --max-threads N and, for N = 1, wget
#   stress    the slow-file site (an 8 MB picture first on the start page, 100 pages at
#             level 1, 1,000 at level 2) at 100 ms and 10 Mbit/s: vesk-capture, curl and
#             wget2 with 16 connections; when each asked its first page of levels 1 and 2
#   cost      the synthetic site without pictures at each size of COST_PAGES, no
#             latency, plain HTTP: vesk-capture and curl with 4 connections; CPU per
#             request and peak memory
#   defaults  the PostgreSQL manual at 20 and 100 ms, plain HTTP: vesk-capture and
#             wget2, each with its own defaults
#
# Sites: "postgresql" (Debian's postgresql-doc-15, 1,169 pages) and "synthetic" (the
# site of capture-vs-peers.sh, PAGES pages, default 10,000, with pictures and a second
# server, 127.0.0.2).
#
# Environment: PARTS, SITES (default "postgresql synthetic"), LATENCIES (default
# "0 20 100"), PROTOCOLS (default "http h1s h2"), CONNECTIONS (default "1 4 16"),
# TOOLS (default "vesk curl wget2 wget"), RUNS (default 3), PAGES, COST_PAGES (default
# "1000 10000 100000"), TIMEOUT (seconds one tool may run, default 900), RESULTS (a
# file to keep every run's figures in, tab-separated), VESK_CAPTURE (default:
# build/bin/vesk-capture of this checkout, run in a copy of its appfolder/), VESK_BASELINE
# (another vesk-capture, e.g. of main, run as the tool "vesk-base" in every cell and part
# beside vesk-capture, each run of one right after the other's).
#
# How: everything but apt-get runs in a network namespace (unshare -n) whose only
# interface is lo, nginx included. Latency comes from bench/delay-relay.py in front of
# nginx (one connection to nginx per client connection, half the round trip each way,
# one more round trip before a new connection's first bytes); rate from tc htb on lo,
# on the client side of the relay only. The curl floor fetches the addresses vesk-capture
# asked in the same cell (from nginx's log, in the order asked, each once). Every figure
# of a run comes from that run: wall time from the clock around it (to the millisecond:
# /usr/bin/time's hundredths are 5 % of a run at 0 ms), CPU time and peak memory from
# /usr/bin/time, connections (distinct $connection) and requests from nginx's log.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
fail() { echo "$(basename "$0"): $*" >&2; exit 1; }

parts=${PARTS:-grid stress cost defaults}
sites=${SITES:-postgresql synthetic}
latencies=${LATENCIES:-0 20 100}
protocols=${PROTOCOLS:-http h1s h2}
connections=${CONNECTIONS:-1 4 16}
tools=${TOOLS:-vesk curl wget2 wget}
runs=${RUNS:-3}
pages=${PAGES:-10000}
cost_pages=${COST_PAGES:-1000 10000 100000}
limit=${TIMEOUT:-900}
vesk=${VESK_CAPTURE:-$here/build/bin/vesk-capture}
manual=/usr/share/doc/postgresql-doc-15/html

if [[ -z ${TRAWLEX_REAL_NETWORK_NETNS:-} ]]; then
  # Outside the namespace: install what is missing, then go in.
  packages=(nginx wget wget2 curl iproute2 openssl python3 time util-linux postgresql-doc-15)
  source "$here/bench/install-missing.sh"
  install_missing "${packages[@]}" || exit 1
  [[ -x $vesk ]] || fail "$vesk is missing: build it first (cmake --build build --target vesk-capture)"
  [[ $(id -u) == 0 ]] || fail "run as root: tc needs the namespace's own network administration"
  TRAWLEX_REAL_NETWORK_NETNS=1 exec unshare -n -- "$0" "$@"
fi

# --- inside the namespace ------------------------------------------------------------
ip link set lo up
others=$(ip -o link show | awk -F': ' '$2 != "lo" { print $2 }')
[[ -z $others ]] || fail "the namespace has interfaces besides lo: $others"

work=$(mktemp -d /tmp/trawlex-real-network.XXXXXX)
results=$work/runs.tsv
nginx_pid= relay_pid=
stop_server() {
  local pid
  for pid in $relay_pid $nginx_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  relay_pid= nginx_pid=
  tc qdisc del dev lo root 2>/dev/null || true
}
cleanup() {
  stop_server
  [[ -s $results ]] && python3 "$here/bench/real-network-table.py" "$results" || true
  [[ -n ${RESULTS:-} && -s $results ]] && cp "$results" "$RESULTS" || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The clients reach every server on port 8000: nginx itself without latency, otherwise
# the relay, with nginx behind it on 9000.
front=8000 back=9000
cert=$work/cert.pem key=$work/key.pem
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1 \
  -addext "subjectAltName=IP:127.0.0.1,IP:127.0.0.2" -keyout "$key" -out "$cert" 2>/dev/null ||
  fail "openssl could not make the test certificate"
export CURL_CA_BUNDLE=$cert SSL_CERT_FILE=$cert
log=$work/nginx/access.log
export NGINX_HTTP="include /etc/nginx/mime.types; keepalive_requests 1000000;
  log_format bench '\$msec \$request_time \$connection \$status \$scheme \$host \$request_uri';
  access_log $log bench; ssl_certificate $cert; ssl_certificate_key $key;"
source "$here/bench/nginx.sh"
source "$here/bench/synthetic-site.sh"
source "$here/bench/slow-file-site.sh"

scheme() { [[ $1 == http ]] && echo http || echo https; }

# serve ROOT PROTOCOL LATENCY [RATE]: nginx on ROOT, the relay for a latency, tc for a rate.
serve() {
  local root=$1 protocol=$2 latency=$3 rate=${4:-} port=$front
  local -A options=([http]="" [h1s]="ssl" [h2]="ssl http2")
  ((latency > 0)) && port=$back
  # The full list of types overlaps the few that nginx.sh names: nginx says so at each start.
  NGINX_LISTEN=${options[$protocol]} start_nginx "$work" "$root" "127.0.0.1:$port" "127.0.0.2:$port" \
    2> >(grep -v 'duplicate extension' >&2) || fail "nginx did not start"
  if ((latency > 0)); then
    coproc relay { exec python3 "$here/bench/delay-relay.py" "$latency" \
      "127.0.0.1:$front=127.0.0.1:$back" "127.0.0.2:$front=127.0.0.2:$back"; }
    relay_pid=$relay_PID
    local ready=""
    read -r -t 10 ready <&"${relay[0]}" || true
    [[ $ready == ready ]] || fail "the delaying relay did not start"
  fi
  if [[ -n $rate ]]; then
    # Only the client's side of the relay is limited: the hop to nginx stays free.
    tc qdisc add dev lo root handle 1: htb default 0
    tc class add dev lo parent 1: classid 1:10 htb rate "$rate" ceil "$rate"
    tc class add dev lo parent 1: classid 1:20 htb rate "$rate" ceil "$rate"
    tc filter add dev lo parent 1: protocol ip u32 match ip sport "$front" 0xffff flowid 1:10
    tc filter add dev lo parent 1: protocol ip u32 match ip dport "$front" 0xffff flowid 1:20
  fi
}

# curl's list: the addresses of the last run, in the order asked, each once.
asked_list() {
  awk -v port="$front" '{ printf "%.3f %s://%s:%s%s\n", $1 - $2, $5, $6, port, $7 }' "$log" | sort -s -n -k1,1 |
    awk '!seen[$2]++ { printf "url = \"%s\"\noutput = \"/dev/null\"\n", $2 }'
}

# measure CELL TOOL RUN COMMAND...: one run, one line of $results.
# CELL: part site pages latency protocol rate n, tab-separated.
measure() {
  local cell=$1 tool=$2 run=$3 status=0
  shift 3
  rm -rf "$work/app" "$work/dest"
  cp -r "$here/appfolder" "$work/app"
  : >"$log"
  local start end
  start=$(date +%s.%N)
  (cd "$work/app" && /usr/bin/time -v -o "$work/time" timeout -k 10 "$limit" "$@" >"$work/out" 2>"$work/err") ||
    status=$?
  end=$(date +%s.%N)
  sleep 0.2  # nginx logs a request as it ends
  if ((status == 124 || status == 137)); then status=timeout; fi
  local timing traffic
  timing=$(awk -F': ' -v start="$start" -v end="$end" \
                 '/User time|System time/ { cpu += $2 } /Maximum resident set size/ { rss = $2 }
                  END { printf "%.3f\t%.3f\t%d", end - start, cpu, rss }' "$work/time")
  traffic=$(awk -v start="$start" '{ c[$3] = 1; n++; s = $1 - $2 - start
                                     if ($7 ~ /^\/l1\// && (f1 == "" || s < f1)) f1 = s
                                     if ($7 ~ /^\/l2\// && (f2 == "" || s < f2)) f2 = s }
                                   END { printf "%d\t%d\t%s\t%s", length(c), n, f1 == "" ? "-" : sprintf("%.2f", f1),
                                                                  f2 == "" ? "-" : sprintf("%.2f", f2) }' "$log")
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$cell" "$tool" "$run" "$status" "$timing" "$traffic" >>"$results"
  local summary
  summary=$(printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$cell" "$tool" "$run" "$status" "$timing" "$traffic" | tr '\t' ' ')
  echo "  $summary" >&2
  if [[ $status != 0 ]]; then echo "  $tool: $(tail -c 300 "$work/err")" >&2; fi
}

# cell TOOLS PART SITE PAGES ROOT START LEVELS LATENCY PROTOCOL RATE N: every run of one
# condition. LEVELS is vesk-capture's --levels; N "default" leaves the count to each tool.
cell() {
  local tools=$1 part=$2 site=$3 npages=$4 root=$5 start=$6 levels=$7 latency=$8 protocol=$9 rate=${10} n=${11}
  local id="$part	$site	$npages	$latency	$protocol	${rate:--}	$n" list=$work/curl.list tool run
  local vesk_n=(--connections "$n") wget2_n=(--max-threads "$n") curl_n=(--parallel --parallel-max "$n")
  [[ $n == default ]] && vesk_n=() wget2_n=()
  [[ $n == 1 ]] && curl_n=()
  local peer_levels=(-r -l $((levels - 1)) -k -np -E -q -P "$work/dest" --ca-certificate="$cert")
  local vesk_options=(--dest "$work/dest" --levels "$levels" --files 99999 --max-size 1000000000 -q "${vesk_n[@]}"
                      "$start")
  rm -f "$list"
  for run in $(seq "$runs"); do
    for tool in $tools; do
      case $tool in
        vesk) measure "$id" vesk-capture "$run" "$vesk" "${vesk_options[@]}"
              [[ -s $list ]] || asked_list >"$list"
              [[ -z ${VESK_BASELINE:-} ]] || measure "$id" vesk-base "$run" "$VESK_BASELINE" "${vesk_options[@]}" ;;
        curl) if [[ -s $list ]]; then measure "$id" curl "$run" curl -s "${curl_n[@]}" -K "$list"; fi ;;
        wget2) measure "$id" wget2 "$run" wget2 "${peer_levels[@]}" "${wget2_n[@]}" "$start" ;;
        wget) if [[ $n == 1 ]]; then measure "$id" wget "$run" wget "${peer_levels[@]}" -p "$start"; fi ;;
      esac
    done
  done
}

manual_levels=20
echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); $("$vesk" --help 2>&1 | head -1)" >&2
for part in $parts; do
  case $part in
    grid)
      for site in $sites; do
        for protocol in $protocols; do
          case $site in
            postgresql) root=$manual start_page=index.html levels=$manual_levels npages=1169 ;;
            synthetic)
              root=$work/synthetic-$protocol start_page=index.htm levels=$(($(synthetic_depth "$pages") + 1)) npages=$pages
              [[ -d $root ]] || synthetic_site "$root" "$pages" 1 "$(scheme "$protocol")://127.0.0.1:$front" \
                "$(scheme "$protocol")://127.0.0.2:$front" ;;
            *) fail "unknown site $site" ;;
          esac
          for latency in $latencies; do
            echo "$site, $protocol, $latency ms" >&2
            serve "$root" "$protocol" "$latency"
            for n in $connections; do
              cell "$tools" grid "$site" "$npages" "$root" "$(scheme "$protocol")://127.0.0.1:$front/$start_page" \
                "$levels" "$latency" "$protocol" "" "$n"
            done
            stop_server
          done
          rm -rf "$work/synthetic-$protocol"
        done
      done ;;
    stress)
      echo "slow-file site, 100 ms, 10 Mbit/s" >&2
      slow_file_site "$work/slow"
      serve "$work/slow" http 100 10mbit
      cell "vesk curl wget2" stress slow-file 1101 "$work/slow" "http://127.0.0.1:$front/index.html" 3 100 http 10mbit 16
      stop_server
      rm -rf "$work/slow" ;;
    cost)
      for size in $cost_pages; do
        echo "synthetic site without pictures, $size pages" >&2
        synthetic_site "$work/cost" "$size" 0 "http://127.0.0.1:$front" "http://127.0.0.2:$front"
        serve "$work/cost" http 0
        cell "vesk curl" cost synthetic "$size" "$work/cost" "http://127.0.0.1:$front/index.htm" \
          $(($(synthetic_depth "$size") + 1)) 0 http "" 4
        stop_server
        rm -rf "$work/cost"
      done ;;
    defaults)
      for latency in 20 100; do
        echo "postgresql, defaults, $latency ms" >&2
        serve "$manual" http "$latency"
        cell "vesk wget2" defaults postgresql 1169 "$manual" "http://127.0.0.1:$front/index.html" \
          "$manual_levels" "$latency" http "" default
        stop_server
      done ;;
    *) fail "unknown part $part" ;;
  esac
done
