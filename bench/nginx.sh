# Sourced by the benchmarks: nginx serving a folder on loopback addresses only.
#
#   start_nginx WORK ROOT ADDRESS...    ADDRESS: 127.0.0.1:PORT, 127.0.0.2:PORT...
#                                       (and what else a listen line takes: "ssl http2")
#
# Its configuration and logs go to WORK/nginx. When set: NGINX_SERVER_EXTRA is added to
# the server block, NGINX_HTTP_EXTRA to the http block, NGINX_ACCESS_LOG replaces
# "access_log off", NGINX_TYPES the few types of the synthetic sites, NGINX_WORKERS the
# one worker process. Sets nginx_pid (the caller kills it) and returns once the first
# address accepts connections.
start_nginx() {
  local work=$1 root=$2 listen="" address
  shift 2
  for address in "$@"; do listen+="    listen $address;"$'\n'; done
  local nginx user="" types='types { text/html htm; image/gif gif; image/jpeg jpg; }'
  [[ -n ${NGINX_TYPES:-} ]] && types=$NGINX_TYPES
  nginx=$(command -v nginx || echo /usr/sbin/nginx)
  [[ $(id -u) == 0 ]] && user="user root;"
  mkdir -p "$work/nginx/tmp"
  cat >"$work/nginx/nginx.conf" <<CONF
$user
worker_processes ${NGINX_WORKERS:-1};
error_log $work/nginx/error.log;
events { worker_connections 256; }
http {
  ${NGINX_HTTP_EXTRA:-}
  access_log ${NGINX_ACCESS_LOG:-off};
  client_body_temp_path $work/nginx/tmp/body;
  proxy_temp_path $work/nginx/tmp/proxy;
  fastcgi_temp_path $work/nginx/tmp/fcgi;
  uwsgi_temp_path $work/nginx/tmp/uwsgi;
  scgi_temp_path $work/nginx/tmp/scgi;
  $types
  default_type application/octet-stream;
  server {
$listen    root $root;
    ${NGINX_SERVER_EXTRA:-}
  }
}
CONF
  "$nginx" -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf" -p "$work/nginx/" \
    -g "daemon off; pid $work/nginx/nginx.pid;" &
  nginx_pid=$!
  local first=${1%% *}
  first=${first/://}
  for _ in $(seq 200); do
    (exec 3<>"/dev/tcp/$first") 2>/dev/null && return
    sleep 0.05
  done
  echo "nginx did not start: $(cat "$work/nginx/error.log")" >&2
  return 1
}
