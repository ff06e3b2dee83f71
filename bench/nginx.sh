# Sourced by the benchmarks: nginx serving a folder on loopback addresses only.
#
#   start_nginx WORK ROOT ADDRESS...    ADDRESS: 127.0.0.1:PORT, 127.0.0.2:PORT...
#   stop_nginx                          stops the one started, if any
#
# Its configuration and logs go to WORK/nginx; sets nginx_pid (stop_nginx ends it) and
# returns once the first address accepts connections. NGINX_LISTEN: parameters of each
# listen (e.g. "ssl"); NGINX_HTTP: lines of the http block in place of "access_log off;"
# (a log format and its log, certificates); NGINX_SERVER_EXTRA: lines added to the
# server block (locations).
nginx_pid=

stop_nginx() {
  [[ -n $nginx_pid ]] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  nginx_pid=
}

start_nginx() {
  local work=$1 root=$2 listen="" address
  shift 2
  for address in "$@"; do listen+="    listen $address ${NGINX_LISTEN:-};"$'\n'; done
  local nginx user=""
  nginx=$(command -v nginx || echo /usr/sbin/nginx)
  [[ $(id -u) == 0 ]] && user="user root;"
  mkdir -p "$work/nginx/tmp"
  cat >"$work/nginx/nginx.conf" <<CONF
$user
worker_processes 1;
error_log $work/nginx/error.log;
events { worker_connections 256; }
http {
  ${NGINX_HTTP:-access_log off;}
  client_body_temp_path $work/nginx/tmp/body;
  proxy_temp_path $work/nginx/tmp/proxy;
  fastcgi_temp_path $work/nginx/tmp/fcgi;
  uwsgi_temp_path $work/nginx/tmp/uwsgi;
  scgi_temp_path $work/nginx/tmp/scgi;
  types { text/html htm; image/gif gif; image/jpeg jpg; }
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
  local first=${1/://}
  for _ in $(seq 200); do
    (exec 3<>"/dev/tcp/$first") 2>/dev/null && return
    sleep 0.05
  done
  echo "nginx did not start: $(cat "$work/nginx/error.log")" >&2
  return 1
}
