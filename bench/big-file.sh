#!/usr/bin/env bash
# The peak memory of vesk-capture taking one large picture (a sparse file served by nginx
# on loopback): a file goes to disk as it comes, so the peak should not follow its size.
#
#   bench/big-file.sh [MB]     (default 2048)
set -euo pipefail
mb=${1:-2048}
here=$(cd "$(dirname "$0")/.." && pwd)
vesk=${VESK_CAPTURE:-$here/build/bin/vesk-capture}
work=$(mktemp -d /tmp/trawlex-big.XXXXXX)
nginx_pid=
cleanup() {
  [[ -n $nginx_pid ]] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

port=$(shuf -i 20000-60000 -n 1)
mkdir -p "$work/www" "$work/app"
echo '<html><img src="big.gif"></html>' >"$work/www/index.htm"
truncate -s "${mb}M" "$work/www/big.gif"
source "$here/bench/nginx.sh"
start_nginx "$work" "$work/www" "127.0.0.1:$port"

cp "$here/appfolder/"* "$work/app/"
size=$((mb * 1024 * 1024))
(cd "$work/app" && /usr/bin/time -f '%M %e' -o "$work/time" "$vesk" --dest "$work/dest" --levels 1 --files 9 \
   --max-size "$size" -q "127.0.0.1:$port/index.htm" >/dev/null)
read -r rss wall <"$work/time"
saved=$(stat -c %s "$work/dest/127.0.0.1:$port/big.gif" 2>/dev/null || echo 0)
printf 'picture of %d MB: saved %d bytes in %.1f s, peak memory %.1f MB\n' "$mb" "$saved" "$wall" "$(echo "$rss / 1024" | bc -l)"
