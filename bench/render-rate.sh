#!/usr/bin/env bash
# Pages per second of rendering a documentation site's pages in the headless browser, and
# the browser's peak memory: nginx serves the site on loopback inside a network namespace
# (bench/docsites/serve.sh), and render_rate renders its pages (the first PAGES in name
# order) with TABS tabs, each address fetched once over the crawl's transfers.
#
#   [SITE=postgresql|python|git|mkdocs] bench/render-rate.sh [TABS] [PAGES] [render_rate options ...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tabs=${1:-4}; pages=${2:-100000}
shift $(( $# < 2 ? $# : 2 ))
build=${BUILD:-$here/../build}
[[ -x $build/bin/render_rate ]] || { echo "build $build/bin/render_rate first" >&2; exit 1; }

exec "$here/docsites/serve.sh" "${SITE:-postgresql}" bash -c '
  cd "$SITE_ROOT"
  find . -name "*.html" | sed "s|^\./||" | sort | head -n "$1" | sed "s|^|http://$SITE_HOST/|" >"$0.urls"
  trap "rm -f \"$0.urls\"" EXIT
  /usr/bin/time -f "render_rate and the browser: %e s wall, %U s user, %S s system; render_rate %M kB peak resident" "$2" --tabs "$3" "${@:4}" <"$0.urls"
' "$(mktemp -u /tmp/trawlex-render-rate.XXXXXX)" "$pages" "$build/bin/render_rate" "$tabs" "$@"
