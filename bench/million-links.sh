#!/usr/bin/env bash
# The peak memory of vesk-capture taking one page of a million links (about 16 MB), each
# to a page of its own, served by nginx on loopback: the links' cost per link must stay
# small whether they are followed or not.
#
#   bench/million-links.sh [LINKS]     (default 1000000)
set -euo pipefail
links=${1:-1000000}
here=$(cd "$(dirname "$0")/.." && pwd)
vesk=${VESK_CAPTURE:-$here/build/bin/vesk-capture}
work=$(mktemp -d /tmp/trawlex-links.XXXXXX)
nginx_pid=
cleanup() {
  [[ -n $nginx_pid ]] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

port=$(shuf -i 20000-60000 -n 1)
mkdir -p "$work/www" "$work/app"
python3 - "$links" >"$work/www/index.htm" <<'PY'
import sys
n = int(sys.argv[1])
sys.stdout.write("<html><body>\n")
for i in range(n):
    sys.stdout.write('<a href=p%d.htm>x</a>\n' % i)
sys.stdout.write("</body></html>\n")
PY
# Every page a link names answers, without a million files on disk.
NGINX_SERVER_EXTRA='location ~ ^/p[0-9]+\.htm$ { return 200 "page"; }'
source "$here/bench/nginx.sh"
start_nginx "$work" "$work/www" "127.0.0.1:$port"
cp "$here/appfolder/"* "$work/app/"

page_mb=$(echo "$(stat -c %s "$work/www/index.htm") / 1048576" | bc -l)
printf 'page of %d links, %.1f MB\n' "$links" "$page_mb"
for run in "1 99999" "2 2000" "2 99999"; do
  read -r levels files <<<"$run"
  rm -rf "$work/dest"
  (cd "$work/app" && /usr/bin/time -f '%M %e' -o "$work/time" "$vesk" --dest "$work/dest" --levels "$levels" \
     --files "$files" --max-size 100000000 --minutes 5 -q "127.0.0.1:$port/index.htm" >/dev/null) || true
  read -r rss wall <"$work/time"
  printf -- '--levels %s --files %-5s peak memory %6.1f MB, %5.1f s, %d files\n' "$levels" "$files" \
    "$(echo "$rss / 1024" | bc -l)" "$wall" "$(find "$work/dest" -type f | wc -l)"
done
