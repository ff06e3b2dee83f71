#!/usr/bin/env bash
# What an update costs: vesk-capture --update of an unchanged site against a full capture
# and against wget -N updating its own copy; then an update after 1 % of the pages
# changed, with what it replaced and whether it followed the new links.
#
#   bench/update-vs-peers.sh [PAGES]     (default 10000)
#
# The site is the one of capture-vs-peers.sh (bench/synthetic-site.sh), served by nginx
# on loopback, which logs each request's status, body bytes and bytes with the head.
# Runs, each timed with /usr/bin/time:
#
#   vesk full        vesk-capture --levels L+1 --files 99999 --connections 4, a new copy
#   wget -N full     wget -r -N -l L -p -np, a new copy (timestamping; no -k, with which
#                    -N would compare the rewritten files and fetch them all), copied for
#                    the HEAD runs
#   then, nothing changed on the server:
#   vesk --update    vesk-capture --update of its copy
#   wget -N          the same wget command over its copy: If-Modified-Since (wget's
#                    default), and a 304 for a page is not followed further
#   wget -N, HEAD    the same with --no-if-modified-since over the other copy: a HEAD
#                    for each file, and its links followed from the copy
#   then 1 % of the pages (of the levels above the last, so that their new link is
#   within the limit) get new text and a link to a new page each, and the three
#   updates run again.
#
# For each: wall time, requests, answers 200 and 304 and other, the body bytes nginx
# sent and the bytes with the heads, each against the full run of the same program
# (wget's HEAD answers are 200 without a body). After each vesk-capture update: its
# end line, and its copy before and after compared (report pages, the files at the
# destination's top, aside): files new, with new bytes, rewritten with the same bytes,
# untouched. After the change: the changed and new pages each program fetched, whether
# the files replaced in vesk-capture's copy are exactly the changed pages (and the
# print view of those that have one), and whether each links its new page.
#
# VESK_CAPTURE names the program (default: build/bin/vesk-capture of this checkout).
set -euo pipefail

pages=${1:-10000}
[[ $pages =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [PAGES]" >&2; exit 2; }
here=$(cd "$(dirname "$0")/.." && pwd)
vesk=${VESK_CAPTURE:-$here/build/bin/vesk-capture}
for tool in "$vesk" "$(command -v nginx || echo /usr/sbin/nginx)" /usr/bin/time wget md5sum sqlite3; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d /tmp/trawlex-update.XXXXXX)
source "$here/bench/synthetic-site.sh"
trap 'stop_nginx; rm -rf "$work"' EXIT
log=$work/nginx/access.log
NGINX_HTTP="log_format run '\$status \$body_bytes_sent \$bytes_sent \$server_addr:\$server_port \$request'; access_log $log run;" \
  serve_synthetic_site "$work" "$pages" 1
start="$here1/index.htm"

vesk_run=("$vesk" --dest "$work/vesk" --levels "$((depth + 1))" --files 99999 --connections 4 -q)
wget_run=(wget -r -N -l "$depth" -p -np -q -P "$work/wget" "http://$start")
wget_head=(wget -r -N --no-if-modified-since -l "$depth" -p -np -q -P "$work/wget-head" "http://$start")

# Runs a command in the application folder, timed, and prints its row; sets wall_KEY,
# body_KEY and bytes_KEY. Key, the row's name, the key of the full run of its program
# (or "-"), command...
measure() {
  local key=$1 name=$2 full=$3 status=0
  shift 3
  : >"$log"
  (cd "$app" && /usr/bin/time -f %e -o "$work/time" "$@" >/dev/null 2>"$work/$key.err") || status=$?
  sleep 0.3  # nginx writes a request's line once it has answered it
  cp "$log" "$work/$key.log"
  eval "wall_$key=$(tail -1 "$work/time")"
  eval "$(awk -v key="$key" '{ body += $2; bytes += $3 } END { printf "body_%s=%d bytes_%s=%d\n", key, body, key, bytes }' "$log")"
  local against=("" "" "")
  [[ $full == - ]] || against=("$(ratio "wall_$key" "wall_$full")" "$(ratio "body_$key" "body_$full")" "$(ratio "bytes_$key" "bytes_$full")")
  awk -v name="$name" -v wall="$(tail -1 "$work/time")" -v status="$status" \
      -v aw="${against[0]}" -v ab="${against[1]}" -v ah="${against[2]}" '
    { n++; if ($1 == 200) ok++; else if ($1 == 304) same++; else other++; body += $2; bytes += $3 }
    END { printf "%-18s %8.2f %6s %8d %7d %7d %6d %6.1f %12d %7s %12d %7s %5d\n", name, wall, aw, n, ok, same, other,
                 n ? 100 * same / n : 0, body, ab, bytes, ah, status }' "$log"
}
ratio() { awk -v a="${!1}" -v b="${!2}" 'BEGIN { if (b) printf "%.3f", a / b; else printf "-" }'; }
header() {
  printf '%-18s %8s %6s %8s %7s %7s %6s %6s %12s %7s %12s %7s %5s\n' run "wall (s)" "/full" requests 200 304 other "304 %" \
    "body bytes" "/full" "with heads" "/full" exit
}

# The files of vesk-capture's copy with their time and checksum, report pages aside.
snapshot() {
  (cd "$work/vesk" && find . -path ./.trawlex -prune -o -path './*/*' -type f -printf '%P\t%T@\n' | sort) >"$work/times"
  (cd "$work/vesk" && find . -path ./.trawlex -prune -o -path './*/*' -type f -print0 | xargs -0 md5sum |
    sed 's#  \./#\t#' | awk -F'\t' '{ print $2 "\t" $1 }' | sort) >"$work/sums"
  join -t $'\t' "$work/times" "$work/sums" >"$1"
}
# Before, after: the files of the copy that are new, have new bytes, were rewritten with
# the same bytes, and are untouched; the new and changed ones are listed in after.new
# and after.changed.
compare() {
  join -t $'\t' -v 2 "$1" "$2" | cut -f1 >"$2.new"
  join -t $'\t' "$1" "$2" | awk -F'\t' '$3 != $5 { print $1 }' >"$2.changed"
  join -t $'\t' "$1" "$2" | awk -F'\t' -v new="$(wc -l <"$2.new")" -v gone="$(join -t $'\t' -v 1 "$1" "$2" | wc -l)" '
    { if ($3 != $5) changed++; else if ($2 != $4) { rewritten++; if (rewritten <= 3) names = names " " $1 } else same++ }
    END { printf "copy compared: %d new, %d with new bytes, %d rewritten with the same bytes%s, %d untouched, %d no longer there\n",
                 new, changed, rewritten, names ? " (" substr(names, 2) (rewritten > 3 ? "..." : "") ")" : "", same, gone }'
}

# The addresses of a run's log answered 200 to a GET that are in a list: key, list.
fetched() {
  awk '$1 == 200 && $5 == "GET" { print "http://" $4 $6 }' "$work/$1.log" | sort -u | comm -12 "$2" - | wc -l
}

echo "Site: $pages pages, depth $depth, with pictures, on $here1 and $other; $(nproc) cores"
header
measure vesk_full "vesk full" - "${vesk_run[@]}" "$start"
measure wget_full "wget -N full" - "${wget_run[@]}"
cp -a "$work/wget" "$work/wget-head"
snapshot "$work/before"
measure vesk_update "vesk --update" vesk_full "${vesk_run[@]}" --update "$start"
measure wget_again "wget -N" wget_full "${wget_run[@]}"
measure wget_head "wget -N, HEAD" wget_full "${wget_head[@]}"
echo "vesk --update / wget -N, wall: $(ratio wall_vesk_update wall_wget_again);" \
  "vesk --update / wget -N with HEAD, wall: $(ratio wall_vesk_update wall_wget_head)"
echo "vesk --update: $(tail -1 "$work/vesk_update.err")"
snapshot "$work/after"
compare "$work/before" "$work/after"

# --- 1 % of the pages change ----------------------------------------------------------
# Pages above the last level, spread evenly over them: the page a new link leads to is
# then within the limit.
above=$(awk -v n="$pages" -v d="$depth" 'BEGIN { m = (10 ^ d - 1) / 9; print m < n ? m : n }')
count=$(( pages / 100 > 0 ? pages / 100 : 1 ))
for ((i = 0; i < count; i++)); do
  k=$(( i * above / count ))
  path=$(synthetic_page "$k")
  folder=${path%/*}
  sed -i "s#<h1>Page $k</h1>#<h1>Page $k</h1>\n<p>This page changed: text of its own.</p>\n<a href=\"new$k.htm\">New page</a>#" "$www$path"
  echo "<html><head><title>New page $k</title></head><body><h1>New page $k</h1><a href=\"/index.htm\">Home</a></body></html>" \
    >"$www$folder/new$k.htm"
  printf 'http://%s%s\t%s\thttp://%s%s/new%s.htm\n' "$here1" "$path" "$k" "$here1" "$folder" "$k"
done | sort >"$work/expected"
cut -f1 "$work/expected" >"$work/expected.changed"
cut -f3 "$work/expected" | sort >"$work/expected.new"
echo
echo "$count pages changed, each with a link to a new page"
header
measure vesk_changed "vesk --update" vesk_full "${vesk_run[@]}" --update "$start"
measure wget_changed "wget -N" wget_full "${wget_run[@]}"
measure wget_head_changed "wget -N, HEAD" wget_full "${wget_head[@]}"
echo "vesk --update / wget -N, wall: $(ratio wall_vesk_changed wall_wget_changed);" \
  "vesk --update / wget -N with HEAD, wall: $(ratio wall_vesk_changed wall_wget_head_changed)"
for key in vesk_changed wget_changed wget_head_changed; do
  printf '%-18s changed pages fetched: %d of %d; new pages fetched: %d of %d\n' "$key" \
    "$(fetched "$key" "$work/expected.changed")" "$count" "$(fetched "$key" "$work/expected.new")" "$count"
done
echo "vesk --update: $(tail -1 "$work/vesk_changed.err")"
snapshot "$work/changed"
compare "$work/after" "$work/changed"

# What the files with new bytes stand for, by the capture state: the changed pages, and
# for those with a "?view=print" link, that view of them.
sqlite3 -separator $'\t' "$work/vesk/.trawlex/capture.db" "SELECT local_path, address FROM tasks" | sort >"$work/addresses"
join -t $'\t' "$work/changed.changed" "$work/addresses" | cut -f2 | sed 's/?view=print$//' | sort -u >"$work/replaced"
linked=0
while IFS=$'\t' read -r page k new; do
  local_page=$(awk -F'\t' -v a="$page" '$2 == a { print $1 }' "$work/addresses")
  local_new=$(awk -F'\t' -v a="$new" '$2 == a { print $1 }' "$work/addresses")
  if [[ -n $local_page && -n $local_new && -f $work/vesk/$local_new ]] &&
     grep -q "href=\"new$k.htm\"" "$work/vesk/$local_page"; then
    linked=$((linked + 1))
  fi
done <"$work/expected"
echo "files with new bytes: the changed pages (or their print view) $(comm -12 "$work/expected.changed" "$work/replaced" | wc -l) of $count," \
  "others $(comm -13 "$work/expected.changed" "$work/replaced" | wc -l); new files: the new pages" \
  "$(join -t $'\t' "$work/changed.new" "$work/addresses" | cut -f2 | sort | comm -12 "$work/expected.new" - | wc -l) of $count," \
  "others $(join -t $'\t' "$work/changed.new" "$work/addresses" | cut -f2 | sort | comm -13 "$work/expected.new" - | wc -l);" \
  "changed pages linking their new page in the copy: $linked of $count"
comm -13 "$work/expected.changed" "$work/replaced" | head -5
