#!/usr/bin/env bash
# The peak memory of vesk-capture taking one large picture (a sparse file served by nginx
# on loopback): a file goes to disk as it comes, so the peak should not follow its size.
#
#   bench/big-file.sh [MB]     (default 2048)
set -euo pipefail
mb=${1:-2048}
here=$(cd "$(dirname "$0")/.." && pwd)
vesk=${VESK_CAPTURE:-$here/build/bin/vesk-capture}
nginx=$(command -v nginx || echo /usr/sbin/nginx)
work=$(mktemp -d /tmp/trawlex-big.XXXXXX)
nginx_pid=
cleanup() {
  [[ -n $nginx_pid ]] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

port=$(shuf -i 20000-60000 -n 1)
mkdir -p "$work/www" "$work/nginx/tmp" "$work/app"
echo '<html><img src="big.gif"></html>' >"$work/www/index.htm"
truncate -s "${mb}M" "$work/www/big.gif"
user=""; [[ $(id -u) == 0 ]] && user="user root;"
cat >"$work/nginx/nginx.conf" <<CONF
$user
worker_processes 1;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $work/nginx/tmp/body;
  types { text/html htm; image/gif gif; }
  server { listen 127.0.0.1:$port; root $work/www; }
}
CONF
"$nginx" -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf" -p "$work/nginx/" -g "daemon off; pid $work/nginx/nginx.pid;" &
nginx_pid=$!
for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.05; done

cp "$here/appfolder/"* "$work/app/"
size=$((mb * 1024 * 1024))
(cd "$work/app" && /usr/bin/time -f '%M %e' -o "$work/time" "$vesk" --dest "$work/dest" --levels 1 --files 9 \
   --max-size "$size" -q "127.0.0.1:$port/index.htm" >/dev/null)
read -r rss wall <"$work/time"
saved=$(stat -c %s "$work/dest/127.0.0.1:$port/big.gif" 2>/dev/null || echo 0)
printf 'picture of %d MB: saved %d bytes in %.1f s, peak memory %.1f MB\n' "$mb" "$saved" "$wall" "$(echo "$rss / 1024" | bc -l)"
