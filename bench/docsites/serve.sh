#!/usr/bin/env bash
# Serves one Debian documentation package with nginx on loopback, inside a network
# namespace of its own, and runs a command in that namespace.
#
#   bench/docsites/serve.sh SITE [COMMAND [ARG ...]]
#
# SITE is postgresql, python, git, mkdocs, gtk4, libstdc++ or sqlite. Some of these sites
# link hosts beyond loopback, so nothing of the harness runs outside the namespace but apt-get: the
# namespace has only "lo", nginx is started inside it and the command (default: an
# interactive shell) sees
#   SITE_NAME        the site's name
#   SITE_ROOT        the served folder
#   SITE_HOST        127.0.0.1:PORT
#   SITE_START       the start page's address, http://127.0.0.1:PORT/index.html
#   SITE_ACCESS_LOG  nginx's access log: "METHOD STATUS URI" per request
# nginx is stopped and its temporary folder removed when the command ends; the
# command's exit status is the script's.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
usage() { echo "usage: $0 postgresql|python|git|mkdocs|gtk4|libstdc++|sqlite [COMMAND [ARG ...]]" >&2; exit 2; }
fail() { echo "$(basename "$0"): $*" >&2; exit 1; }

site=${1:-}; (($#)) && shift
case $site in  # package, served folder, start page
  postgresql) package=postgresql-doc-15 root=/usr/share/doc/postgresql-doc-15/html ;;
  python)     package=python3.11-doc    root=/usr/share/doc/python3.11/html ;;
  git)        package=git-doc           root=/usr/share/doc/git-doc ;;
  mkdocs)     package=mkdocs-doc        root=/usr/share/doc/mkdocs/html ;;
  gtk4)       package=libgtk-4-doc      root=/usr/share/doc/libgtk-4-doc/gtk4 ;;
  libstdc++)  package=libstdc++-12-doc  root=/usr/share/doc/libstdc++-12-doc/libstdc++ ;;
  sqlite)     package=sqlite3-doc       root=/usr/share/doc/sqlite3 ;;
  *) usage ;;
esac
start_page=index.html

if [[ -z ${TRAWLEX_DOCSITES_NETNS:-} ]]; then
  # Outside the namespace: install what is missing, then go in.
  packages=(nginx wget wget2 chromium python3-pil time iproute2 util-linux
            postgresql-doc-15 python3.11-doc git-doc mkdocs-doc libgtk-4-doc libstdc++-12-doc sqlite3-doc)
  source "$here/../install-missing.sh"
  install_missing "${packages[@]}" || exit 1
  [[ -f $root/$start_page ]] || fail "$root/$start_page is missing: is $package installed?"
  command -v unshare >/dev/null || fail "unshare is missing (package util-linux)"
  # As root a plain network namespace; otherwise one inside a user namespace.
  ns=(unshare -n); [[ $(id -u) == 0 ]] || ns=(unshare -r -n)
  TRAWLEX_DOCSITES_NETNS=1 exec "${ns[@]}" -- "$0" "$site" "$@"
fi

# --- inside the namespace ------------------------------------------------------------
ip link set lo up
others=$(ip -o link show | awk -F': ' '$2 != "lo" { print $2 }')
[[ -z $others ]] || fail "the namespace has interfaces besides lo: $others"
nginx=$(command -v nginx || echo /usr/sbin/nginx)
[[ -x $nginx ]] || fail "nginx is missing"

work=$(mktemp -d /tmp/trawlex-docsite.XXXXXX)
nginx_pid=
cleanup() {
  if [[ -n $nginx_pid ]]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM  # until the command runs

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=
for candidate in $(shuf -i 20000-60000 -n 50); do
  listening "$candidate" || { port=$candidate; break; }
done
[[ -n $port ]] || fail "no free port on 127.0.0.1"

mkdir -p "$work/tmp"
user=""; [[ $(id -u) == 0 ]] && user="user root;"
cat >"$work/nginx.conf" <<CONF
$user
worker_processes 2;
error_log $work/error.log;
events { worker_connections 512; }
http {
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  log_format bench '\$request_method \$status \$request_uri';
  access_log $work/access.log bench;
  client_body_temp_path $work/tmp/body;
  proxy_temp_path $work/tmp/proxy;
  fastcgi_temp_path $work/tmp/fcgi;
  uwsgi_temp_path $work/tmp/uwsgi;
  scgi_temp_path $work/tmp/scgi;
  server {
    listen 127.0.0.1:$port;
    root $root;
  }
}
CONF
"$nginx" -e "$work/error.log" -c "$work/nginx.conf" -p "$work/" -g "daemon off; pid $work/nginx.pid;" &
nginx_pid=$!
for _ in $(seq 200); do
  listening "$port" && break
  kill -0 "$nginx_pid" 2>/dev/null || fail "nginx did not start: $(cat "$work/error.log" 2>/dev/null)"
  sleep 0.05
done
listening "$port" || fail "nginx does not answer on 127.0.0.1:$port"
: >"$work/access.log"

export SITE_NAME=$site SITE_ROOT=$root SITE_HOST=127.0.0.1:$port
export SITE_START=http://127.0.0.1:$port/$start_page SITE_ACCESS_LOG=$work/access.log
(($#)) || set -- "${SHELL:-bash}"
# In the background (its input kept) so that an interrupt or TERM sent to this script
# alone reaches the command at once; nginx goes when the command has ended.
"$@" <&0 &
child=$!
trap 'kill -INT "$child" 2>/dev/null || true' INT TERM
status=0
while :; do
  wait "$child" && status=0 || status=$?
  kill -0 "$child" 2>/dev/null || break
done
exit "$status"
