#!/usr/bin/env bash
# Captures a synthetic site with vesk-capture and with wget, side by side, and prints
# wall time, files saved, bytes saved and peak memory of both.
#
#   bench/capture-vs-wget.sh [PAGES]     (default 10000)
#
# The site is a tree of PAGES pages, ten links per page, in nested folders; every page
# has two pictures of its own site, one of "another server", relative, absolute,
# root-relative and out-of-site links, and some "?" and mailto: links. nginx serves
# it on loopback only: 127.0.0.1, and 127.0.0.2 as the other server. L is the depth
# of the tree: wget runs with -l L, vesk-capture with --levels L+1 (its start page is
# level 0 and a limit of n fetches pages down to level n-1).
#
# VESK_CAPTURE names the program (default: build/bin/vesk-capture of this checkout).
set -euo pipefail

pages=${1:-10000}
[[ $pages =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [PAGES]" >&2; exit 2; }
here=$(cd "$(dirname "$0")/.." && pwd)
vesk=${VESK_CAPTURE:-$here/build/bin/vesk-capture}
nginx=$(command -v nginx || echo /usr/sbin/nginx)
for tool in "$vesk" "$nginx" /usr/bin/time wget; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d /tmp/trawlex-bench.XXXXXX)
nginx_pid=
cleanup() {
  [[ -n $nginx_pid ]] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  local port
  for port in $(shuf -i 20000-60000 -n 50); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && ! (exec 3<>"/dev/tcp/127.0.0.2/$port") 2>/dev/null; then
      echo "$port"; return
    fi
  done
  return 1
}
port=$(free_port)
here1="127.0.0.1:$port" other="127.0.0.2:$port"

# --- the site --------------------------------------------------------------------
www=$work/www
mkdir -p "$www/img" "$www/far"
depth=$(awk -v n="$pages" 'BEGIN { d = 0; for (k = n - 1; k > 0; k = int((k - 1) / 10)) d++; print d }')
awk -v n="$pages" -v www="$www" -v here="$here1" -v other="$other" '
function picture(path) { printf "GIF89a%s", blob > path; close(path) }
BEGIN {
  blob = sprintf("%1500s", ""); gsub(/ /, "x", blob)
  text = "<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et dolore magna aliqua.</p>\n"
  filler = text text text text text text text text
  for (j = 0; j < 50; j++) picture(www "/img/s" j ".gif")
  for (j = 0; j < 20; j++) picture(www "/far/f" j ".gif")
  dir[0] = ""; file[0] = "index.htm"
  for (k = 1; k < n; k++) {
    p = int((k - 1) / 10)
    dir[k] = dir[p] "/n" p
    file[k] = "p" k ".htm"
  }
  for (k = 0; k < n; k++) {
    p = int((k - 1) / 10)
    folder = www dir[k]
    if (!(folder in made)) { system("mkdir -p \"" folder "\""); made[folder] = 1 }
    own = "p" k (k % 2 ? ".jpg" : ".gif")
    picture(folder "/" own)
    out = folder "/" file[k]
    printf "<html><head><title>Page %d</title></head><body>\n<h1>Page %d</h1>\n", k, k > out
    printf "<img src=\"%s\" alt=\"own\">\n<img src=\"/img/s%d.gif\">\n", own, k % 50 > out
    printf "<img src=\"http://%s/far/f%d.gif\">\n", other, k % 20 > out
    for (c = 10 * k + 1; c <= 10 * k + 10 && c < n; c++)
      printf "<a href=\"n%d/%s\">Page %d</a>\n", k, file[c], c > out
    if (k > 0) printf "<a href=\"http://%s%s/%s\">Up</a>\n", here, dir[p], file[p] > out
    printf "<a href=\"/index.htm\">Home</a>\n<a href=\"http://%s/elsewhere/x%d.htm\">Elsewhere</a>\n", other, k > out
    if (k % 10 == 0) printf "<a href=\"%s?view=print\">Print</a>\n", file[k] > out
    if (k % 7 == 0) printf "<a href=\"mailto:user%d@example.invalid\">Write</a>\n", k > out
    printf "%s</body></html>\n", filler > out
    close(out)
  }
}'

# --- the server ------------------------------------------------------------------
mkdir -p "$work/nginx/tmp"
user=""; [[ $(id -u) == 0 ]] && user="user root;"
cat >"$work/nginx/nginx.conf" <<EOF
$user
worker_processes 1;
error_log $work/nginx/error.log;
events { worker_connections 256; }
http {
  access_log off;
  client_body_temp_path $work/nginx/tmp/body;
  proxy_temp_path $work/nginx/tmp/proxy;
  fastcgi_temp_path $work/nginx/tmp/fcgi;
  uwsgi_temp_path $work/nginx/tmp/uwsgi;
  scgi_temp_path $work/nginx/tmp/scgi;
  types { text/html htm; image/gif gif; image/jpeg jpg; }
  default_type application/octet-stream;
  server {
    listen $here1;
    listen $other;
    root $www;
  }
}
EOF
"$nginx" -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf" -p "$work/nginx/" \
  -g "daemon off; pid $work/nginx/nginx.pid;" &
nginx_pid=$!
for _ in $(seq 200); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.05
done

# --- the two captures --------------------------------------------------------------
app=$work/app
mkdir -p "$app"
record() { printf '%-50s%-20s%-10s%-20s' "$@"; }
{ record text/html Page htm Capture; record image/gif Image gif Capture; record image/jpeg Image jpg Capture; } >"$app/_mime.txt"
printf '%012d%05d%05d%05d%01d' 1000000 "$((depth + 1))" 99999 60 1 >"$app/_param.txt"
: >"$app/Mots.txt"; : >"$app/Program.txt"
cp "$www/img/s0.gif" "$app/bar.gif"; cp "$www/img/s0.gif" "$app/bullet.gif"
echo "<html><body>Not captured</body></html>" >"$app/_Erreur.htm"

measure() {  # name, folder, command...
  local name=$1 dir=$2; shift 2
  (cd "$app" && /usr/bin/time -v -o "$work/$name.time" "$@" >"$work/$name.out" 2>"$work/$name.err") || true
  local wall rss files bytes
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$work/$name.time")
  rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/$name.time")
  files=$(find "$dir" -type f | wc -l)
  bytes=$(find "$dir" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
  awk -v name="$name" -v wall="$wall" -v files="$files" -v bytes="$bytes" -v rss="$rss" -v pages="$pages" \
    'BEGIN { printf "%-13s %10.2f %10d %12d %10.1f %12.3f\n", name, wall, files, bytes, rss / 1024, wall * 1000 / pages }' 
  eval "${name//-/_}_wall=$wall"
}

echo "Site: $pages pages, depth $depth, served by nginx on $here1 and $other"
printf '%-13s %10s %10s %12s %10s %12s\n' program "wall (s)" files bytes "peak (MB)" "ms per page"
measure vesk-capture "$work/vesk" "$vesk" --dest "$work/vesk" --levels "$((depth + 1))" --files 99999 -q "$here1/index.htm"
measure wget "$work/wget" wget -r -l "$depth" -k -p -np -q -P "$work/wget" "http://$here1/index.htm"
awk -v a="$vesk_capture_wall" -v b="$wget_wall" 'BEGIN { printf "ratio of wall times (vesk-capture / wget): %.2f\n", a / b }' 
