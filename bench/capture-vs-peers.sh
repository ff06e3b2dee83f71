#!/usr/bin/env bash
# Captures a synthetic site with vesk-capture (one transfer at a time, the default four,
# sixteen) and with its peers in the same run, and prints for each: wall time, CPU time,
# peak memory, files, pages saved, dangling local links, and time per page.
#
#   bench/capture-vs-peers.sh [PAGES]     (default 10000)
#
# Environment: PICTURES=0 leaves out the pictures of each page (for sites past 50,000
# pages, which the files limit of 99,999 could not hold otherwise); TOOLS picks runs
# among "vesk1 vesk vesk16 veskwarc wget wget2 curl" (default all; veskwarc is the
# default run writing a web archive too, --warc).
#
# The site (bench/synthetic-site.sh) is a tree of PAGES pages, ten links per page, in
# nested folders; every page has two pictures of its own site, one of "another server",
# relative, absolute, root-relative and out-of-site links, and some "?" and mailto:
# links. nginx serves it on loopback only: 127.0.0.1, and 127.0.0.2 as the other
# server. L is the depth of the tree: wget and wget2 run with -l L, vesk-capture with
# --levels L+1 (its start page is level 0 and a limit of n fetches pages down to level
# n-1).
#
# The curl floor fetches the addresses vesk-capture saved, one after the other, in one
# curl process over kept-alive connections: what one connection at a time cannot beat.
#
# VESK_CAPTURE names the program (default: build/bin/vesk-capture of this checkout).
set -euo pipefail

pages=${1:-10000}
pictures=${PICTURES:-1}
tools=${TOOLS:-vesk1 vesk vesk16 veskwarc wget wget2 curl}
[[ $pages =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [PAGES]" >&2; exit 2; }
here=$(cd "$(dirname "$0")/.." && pwd)
vesk=${VESK_CAPTURE:-$here/build/bin/vesk-capture}
for tool in "$vesk" "$(command -v nginx || echo /usr/sbin/nginx)" /usr/bin/time wget wget2 curl python3; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d /tmp/trawlex-bench.XXXXXX)
source "$here/bench/synthetic-site.sh"
trap 'stop_nginx; rm -rf "$work"' EXIT
serve_synthetic_site "$work" "$pages" "$pictures"

# --- the captures -------------------------------------------------------------------
seconds() { awk -F': ' -v key="$1" '$0 ~ key { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$2"; }

measure() {  # name, folder, command...
  local name=$1 dir=$2; shift 2
  (cd "$app" && /usr/bin/time -v -o "$work/$name.time" "$@" >"$work/$name.out" 2>"$work/$name.err") || true
  local wall cpu rss files saved dangling
  wall=$(seconds "Elapsed \\(wall clock\\)" "$work/$name.time")
  cpu=$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$work/$name.time")
  rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/$name.time")
  files=$( [[ -d $dir ]] && find "$dir" -mindepth 2 -type f | wc -l || echo 0)
  saved=$( [[ -d $dir ]] && find "$dir" -mindepth 2 -type f \( -name 'p*.htm' -o -name 'index.htm' \) | wc -l || echo 0)
  dangling=$( [[ -d $dir ]] && python3 "$here/bench/dangling.py" "$dir" | head -1 | cut -d' ' -f1 || echo -)
  awk -v name="$name" -v wall="$wall" -v cpu="$cpu" -v files="$files" -v saved="$saved" -v dangling="$dangling" \
      -v rss="$rss" -v pages="$pages" \
    'BEGIN { printf "%-13s %9.2f %9.2f %9.1f %8d %8d %9s %10.3f %10.3f\n", name, wall, cpu, rss / 1024, files, saved, dangling, wall * 1000 / pages, cpu * 1000 / pages }'
  eval "wall_${name//-/_}=$wall"
}

echo "Site: $pages pages, depth $depth, pictures $pictures, served by nginx on $here1 and $other; $(nproc) cores"
printf '%-13s %9s %9s %9s %8s %8s %9s %10s %10s\n' program "wall (s)" "cpu (s)" "peak (MB)" files pages dangling "ms/page" "cpu ms/pg"
levels=$((depth + 1))
for tool in $tools; do
  case $tool in
    vesk1)  measure vesk-1 "$work/vesk1" "$vesk" --dest "$work/vesk1" --levels "$levels" --files 99999 --connections 1 -q "$here1/index.htm" ;;
    vesk)   measure vesk-capture "$work/vesk" "$vesk" --dest "$work/vesk" --levels "$levels" --files 99999 -q "$here1/index.htm" ;;
    vesk16) measure vesk-16 "$work/vesk16" "$vesk" --dest "$work/vesk16" --levels "$levels" --files 99999 --connections 16 -q "$here1/index.htm" ;;
    veskwarc) measure vesk-warc "$work/veskwarc" "$vesk" --dest "$work/veskwarc" --levels "$levels" --files 99999 --warc site -q "$here1/index.htm" ;;
    wget)   measure wget "$work/wget" wget -r -l "$depth" -k -p -np -q -P "$work/wget" "http://$here1/index.htm" ;;
    wget2)  measure wget2 "$work/wget2" wget2 -r -l "$depth" -k --no-parent -q -P "$work/wget2" "http://$here1/index.htm" ;;
    curl)
      # The addresses vesk-capture saved, in its order.
      list=""
      for dir in "$work"/vesk1 "$work"/vesk "$work"/vesk16; do [[ -d $dir ]] && { list=$dir; break; }; done
      [[ -n $list ]] || { echo "curl: no vesk-capture run to take the addresses from" >&2; continue; }
      sed -n 's/^<BR><A HREF="[^"]*">\(.*\)<\/A>\r$/\1/p' "$list/_StatHtml.htm" | sed 's/&amp;/\&/g' |
        awk '{ printf "url = \"%s\"\noutput = \"/dev/null\"\n", $0 }' >"$work/curl.list"
      measure curl-floor "$work/curl" curl -s -K "$work/curl.list"
      ;;
  esac
done
ratio() { [[ -n ${!1:-} && -n ${!2:-} ]] && awk -v a="${!1}" -v b="${!2}" -v t="$3" 'BEGIN { printf "%-44s %.2f\n", t, a / b }' || true; }
ratio wall_vesk_1 wall_curl_floor "vesk-capture, 1 connection / curl floor:"
ratio wall_vesk_capture wall_wget2 "vesk-capture, default / wget2:"
ratio wall_vesk_warc wall_vesk_capture "vesk-capture, default, --warc / without:"
ratio wall_wget wall_vesk_capture "wget / vesk-capture, default:"
