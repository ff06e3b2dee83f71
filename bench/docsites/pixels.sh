#!/usr/bin/env bash
# Screenshots N pages of one Debian documentation site with headless Debian chromium,
# inside one network namespace: the original served by nginx, the vesk-capture copy and
# the wget -r -k -p -E copy opened by file://; prints the share of pixels of each copy
# that differ from the original (1280x2000 pixels, python3-pil).
#
#   bench/docsites/pixels.sh SITE N     (SITE: postgresql, python, git, mkdocs, gtk4, libstdc++, sqlite)
#
# The pages: the start page and N-1 others spread evenly over the pages within the
# level limit, in breadth-first order, and those that PAGES names. Environment:
#   LEVELS          the copies' --levels (wget -l LEVELS-1), default 3
#   PAGES           more pages to compare, paths below the served folder, e.g.
#                   PAGES="gin-implementation.html storage-page-layout.html"
#   TOOLS           the copies to compare, default "vesk-capture wget"; vesk-render is
#                   vesk-capture --render (the pages' scripts run in headless Chromium)
#   VESK_CAPTURE, VESK_APPFOLDER, MINUTES   as for measure.sh
#   DOCSITES_KEEP   a folder to keep copies and screenshots in (pixels-SITE/)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
site=${1:-}; count=${2:-5}
[[ $site =~ ^(postgresql|python|git|mkdocs|gtk4|libstdc\+\+|sqlite)$ && $count =~ ^[1-9][0-9]*$ ]] ||
  { echo "usage: $0 postgresql|python|git|mkdocs|gtk4|libstdc++|sqlite [N >= 1]" >&2; exit 2; }
[[ -x /usr/bin/python3 ]] || { echo "$0: /usr/bin/python3 is missing" >&2; exit 1; }
exec "$here/serve.sh" "$site" /usr/bin/python3 "$here/pixels.py" "$count"
