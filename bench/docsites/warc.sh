#!/usr/bin/env bash
# The web archive of vesk-capture --warc beside wget's --warc-file, of one Debian
# documentation site, both read back by warcio (npm): records by type, digests checked,
# and the addresses answered 200 in one archive and not in the other (robots.txt aside).
#
#   bench/docsites/warc.sh SITE [LEVELS]     (SITE: postgresql, python, git, mkdocs;
#                                             LEVELS: vesk-capture's --levels, default 20)
#
# vesk-capture --levels L runs beside wget -r -l L-1 -p -np. warcio is read from
# build/npm/node_modules (./build.sh test puts it there). Environment: VESK_CAPTURE (the
# program, default build/bin/vesk-capture), DOCSITES_KEEP (a folder to keep the
# archives in).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
site=${1:-}; levels=${2:-20}
[[ $site =~ ^(postgresql|python|git|mkdocs)$ && $levels =~ ^[1-9][0-9]*$ ]] ||
  { echo "usage: $0 postgresql|python|git|mkdocs [LEVELS >= 1]" >&2; exit 2; }
modules=$repo/build/npm/node_modules
[[ -f $modules/warcio/package.json ]] ||
  { echo "$0: warcio is missing: npm install --prefix $repo/build/npm warcio@2.4.11" >&2; exit 1; }
export WARC_VESK=${VESK_CAPTURE:-$repo/build/bin/vesk-capture} WARC_APPFOLDER=$repo/appfolder
export WARC_LEVELS=$levels WARC_MODULES=$modules WARC_CHECKER=$repo/crawler/warc/tests/warcio-check.cjs
export WARC_SUMMARY=$here/warcsummary.py WARC_KEEP=${DOCSITES_KEEP:+$(realpath -m "$DOCSITES_KEEP")}
exec "$here/serve.sh" "$site" bash -c '
  set -euo pipefail
  work=$(mktemp -d /tmp/trawlex-warc.XXXXXX)
  trap "rm -rf $work" EXIT
  cp -r "$WARC_APPFOLDER" "$work/app"
  cd "$work/app"
  /usr/bin/time -f "vesk-capture --warc: %e s wall, %M KB peak" "$WARC_VESK" --dest "$work/vesk" \
    --levels "$WARC_LEVELS" --files 99999 --max-size 1000000000 --warc vesk -q "$SITE_START" >/dev/null
  cd "$work"
  /usr/bin/time -f "wget --warc-file: %e s wall, %M KB peak" wget --no-config --no-hsts -r -l $((WARC_LEVELS - 1)) \
    -p -np -q -P "$work/wget" --warc-file="$work/wget" "$SITE_START" || true
  read() { NODE_PATH=$WARC_MODULES node "$WARC_CHECKER" records "$1"; }
  python3 "$WARC_SUMMARY" <(read "$work/vesk/vesk.warc.gz") <(read "$work/wget.warc.gz")
  [[ -z $WARC_KEEP ]] || { mkdir -p "$WARC_KEEP"; cp "$work/vesk/vesk.warc.gz" "$work/vesk/vesk.cdxj" "$work/wget.warc.gz" "$WARC_KEEP/"; }
'
