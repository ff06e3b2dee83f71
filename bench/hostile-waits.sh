#!/usr/bin/env bash
# How long vesk-capture waits on servers that stall, trickle, loop or send oversized heads,
# and the row each such picture gets: one capture per route of bench/hostile-waits.py,
# served on loopback, with its wall time and the picture's row (statement and reason).
#
#   bench/hostile-waits.sh [ROUTE ...]
#
# Routes: robots (a robots.txt trickling two bytes a second, for ever), slow-header,
# slow-body (a byte every 2 s), idle-body (6 bytes of 1,000, then silence), loop (a chain
# of 100,000 redirects), header-line (one header line of 10 MB), header-lines (10 MB of
# 1 KB lines). Default: all. Each capture gets MINUTES (default 4) minutes.
# VESK_CAPTURE names the program (default: build/bin/vesk-capture of this checkout).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
vesk=${VESK_CAPTURE:-$here/build/bin/vesk-capture}
minutes=${MINUTES:-4}
routes=("$@")
((${#routes[@]})) || routes=(robots slow-header slow-body idle-body loop header-line header-lines)
for tool in "$vesk" python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d /tmp/trawlex-waits.XXXXXX)
server_pid=
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

port=$(shuf -i 20000-60000 -n 1)
python3 "$here/bench/hostile-waits.py" "$port" &
server_pid=$!
for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.05; done
mkdir -p "$work/app"
cp "$here/appfolder/"* "$work/app/"

printf '%-13s %9s %7s  %s\n' route "wall (s)" status "row of x.gif (statement | reason)"
for route in "${routes[@]}"; do
  robots=(--no-robots) page=$route
  [[ $route == robots ]] && robots=() page=plain
  rm -rf "$work/dest"
  status=0
  (cd "$work/app" && /usr/bin/time -f '%e' -o "$work/time" "$vesk" --dest "$work/dest" --levels 1 \
     --minutes "$minutes" "${robots[@]}" "127.0.0.1:$port/$page/" >"$work/out" 2>"$work/err") || status=$?
  # The row: server, local name, statement, size, saved, local path.
  row=$(awk -F'\t' '$2 == "x.gif" { print $3 " | " $5 }' "$work/out")
  printf '%-13s %9.1f %7s  %s\n' "$route" "$(cat "$work/time" | tail -1)" "$status" "${row:-(no row)}"
done
