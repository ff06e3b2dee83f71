#!/usr/bin/env bash
# A whole capture of a documentation site with --render (the pages' scripts run in
# headless Chromium), beside the same capture without it: pages saved, wall time, pages
# per second, and peak memory of vesk-capture and of its browser. nginx serves the site on
# loopback inside a network namespace (bench/docsites/serve.sh); vesk-capture runs in a
# copy of the shipped application folder, so with the shipped settings unless options
# say otherwise.
#
#   [SITE=postgresql|python|git|mkdocs|gtk4|libstdc++|sqlite] bench/render-capture.sh [vesk-capture options ...]
#
# vesk-capture's peak is its resident size (/usr/bin/time -v); the browser's is the
# largest sum over its processes, sampled every 0.2 s, of the proportional set size
# (shared pages split between the processes that share them) and of the resident size.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=${VESK_CAPTURE:-$here/../build/bin/vesk-capture}
[[ -x $program ]] || { echo "$program is missing: build it, or name it with VESK_CAPTURE" >&2; exit 1; }
export VESK_CAPTURE=$program VESK_APPFOLDER=${VESK_APPFOLDER:-$here/../appfolder}

exec "$here/docsites/serve.sh" "${SITE:-postgresql}" bash -c '
  set -euo pipefail
  work=$(mktemp -d /tmp/trawlex-render-capture.XXXXXX)
  trap "rm -rf \"$work\"" EXIT

  descendants() { local child; for child in $(pgrep -P "$1" || true); do echo "$child"; descendants "$child"; done; }
  # The largest "PSS RSS" (kB) of the processes below $1 until it ends.
  browser_peak() {
    local peak_pss=0 peak_rss=0 pss rss pid
    while kill -0 "$1" 2>/dev/null; do
      pss=0 rss=0
      for pid in $(descendants "$1"); do
        read -r p r < <(awk "/^Pss:/ { p = \$2 } /^Rss:/ { r = \$2 } END { print p + 0, r + 0 }" \
                        "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0 0)
        pss=$((pss + p)) rss=$((rss + r))
      done
      ((pss > peak_pss)) && peak_pss=$pss
      ((rss > peak_rss)) && peak_rss=$rss
      sleep 0.2
    done
    echo "$peak_pss $peak_rss"
  }

  for run in static render; do
    app=$work/app-$run dest=$work/dest-$run
    cp -r "$VESK_APPFOLDER" "$app"
    flags=(); [[ $run == render ]] && flags=(--render)
    (cd "$app" && exec /usr/bin/time -f "%e %M" -o "$work/time-$run" \
      "$VESK_CAPTURE" --dest "$dest" -q "${flags[@]}" "$@" "$SITE_START" >"$work/out-$run" 2>&1) &
    capture=$!
    sleep 0.1
    peaks=$(browser_peak "$capture")
    status=0; wait "$capture" || status=$?
    read -r seconds capture_kb <"$work/time-$run"
    pages=$(find "$dest" -mindepth 2 -path "$dest/.trawlex" -prune -o -type f \( -name "*.html" -o -name "*.htm" \) \
            ! -name _Erreur.htm -print | wc -l)
    read -r pss rss <<<"$peaks"
    rate=$(awk -v p="$pages" -v s="$seconds" "BEGIN { printf \"%.1f\", (s > 0 ? p / s : 0) }")
    printf "%-7s exit %d: %d pages in %.1f s, %s pages/s; vesk-capture peak %d MB resident" \
      "$run" "$status" "$pages" "$seconds" "$rate" $((capture_kb / 1024))
    [[ $run == render ]] && printf "; browser peak %d MB proportional, %d MB resident" $((pss / 1024)) $((rss / 1024))
    echo
    grep -i "rendered\|static copy" "$work/out-$run" | head -3 || true
  done
' render-capture "$@"
