#!/usr/bin/env bash
# How many connections vesk-capture opens to one server, counted by nginx: a site of many
# missing pages and pictures (404 answers) and of levels that narrow to a single page
# (quiet spells, where few transfers run), over plain HTTP and over HTTPS with a test
# certificate made here, with 4 and 16 connections.
#
#   bench/connections.sh [PROGRAM ...]    (default: build/bin/vesk-capture of this checkout)
#
# Each PROGRAM is a vesk-capture (an older build, to compare). LEVELS (default 8) is the
# number of levels, FAN (default 30) the pages of each level. Every level k has a page
# hub_k.htm linking the next one and FAN pages; each of those has a picture that exists
# and, unless MISSING=0, a picture that does not and two links to pages that do not. nginx (HTTP/1.1, keep-alive
# without a request limit) logs each request's connection number ($connection); the
# table gives, per run, the requests, the 404 answers among them, the distinct
# connections that carried them, and the wall time.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
programs=()
for program in "${@:-$here/build/bin/vesk-capture}"; do programs+=("$(readlink -f "$program")"); done
levels=${LEVELS:-8}
fan=${FAN:-30}
missing=${MISSING:-1}
for tool in "${programs[@]}" "$(command -v nginx || echo /usr/sbin/nginx)" openssl /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d /tmp/trawlex-connections.XXXXXX)
source "$here/bench/nginx.sh"
trap 'stop_nginx; rm -rf "$work"' EXIT

# --- the site --------------------------------------------------------------------
www=$work/www
mkdir -p "$www"
printf 'GIF89a%01000d' 0 >"$www/pic.gif"
for ((k = 0; k < levels; k++)); do
  {
    echo "<html><body><h1>Hub $k</h1><a href=\"hub_$((k + 1)).htm\">next</a>"
    for ((i = 0; i < fan; i++)); do echo "<a href=\"leaf_${k}_$i.htm\">leaf $i</a>"; done
    echo "</body></html>"
  } >"$www/hub_$k.htm"
  for ((i = 0; i < fan; i++)); do
    gone=""
    ((missing)) && gone="<img src=\"gone_${k}_$i.gif\"><a href=\"gone_${k}_${i}_a.htm\">a</a><a href=\"gone_${k}_${i}_b.htm\">b</a>"
    echo "<html><body><p>Leaf $i of hub $k</p><img src=\"pic.gif\">$gone</body></html>" >"$www/leaf_${k}_$i.htm"
  done
done

# --- the certificate: self-signed, for 127.0.0.1 ---------------------------------------
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null

app=$work/app
mkdir -p "$app"
cp "$here/appfolder/"* "$app/"
port=$(shuf -i 20000-60000 -n 1)
log=$work/nginx/access.log

printf '%-40s %-6s %5s %9s %6s %12s %9s\n' program scheme conns requests 404s connections "wall (s)"
for scheme in http https; do
  listen="" extra="log_format conns '\$connection \$status'; access_log $log conns; keepalive_requests 1000000;"
  if [[ $scheme == https ]]; then
    listen=ssl
    extra+=" ssl_certificate $work/cert.pem; ssl_certificate_key $work/key.pem;"
  fi
  NGINX_LISTEN=$listen NGINX_HTTP=$extra start_nginx "$work" "$www" "127.0.0.1:$port"
  for program in "${programs[@]}"; do
    for n in 4 16; do
      : >"$log"
      rm -rf "$work/dest"
      (cd "$app" && CURL_CA_BUNDLE=$work/cert.pem /usr/bin/time -f '%e' -o "$work/time" "$program" \
         --dest "$work/dest" --levels $((levels + 1)) --files 99999 --connections "$n" -q \
         "$scheme://127.0.0.1:$port/hub_0.htm" >/dev/null 2>"$work/err") || true
      sleep 0.2  # nginx writes its last lines
      awk -v program="$program" -v scheme="$scheme" -v n="$n" -v wall="$(tail -1 "$work/time")" '
        { requests++; if ($2 == 404) missing++; seen[$1] = 1 }
        END { printf "%-40s %-6s %5d %9d %6d %12d %9.2f\n", program, scheme, n, requests, missing, length(seen), wall }
      ' "$log"
    done
  done
  stop_nginx
done
