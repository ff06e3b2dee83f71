#!/usr/bin/env bash
# Captures one Debian documentation site with vesk-capture, wget and wget2, side by side
# in one network namespace, and prints one table: pages reachable within the level
# limit and pages saved, dangling local references by kind, links still to the server,
# pages whose visible text differs from the original's, wall time, peak memory and
# the requests each tool made.
#
#   bench/docsites/measure.sh SITE [LEVELS]     (SITE: postgresql, python, git, mkdocs, gtk4,
#                                                libstdc++, sqlite;
#                                                LEVELS: vesk-capture's --levels, default 3)
#
# vesk-capture --levels L takes the start page (level 0) down to level L-1, as
# wget -r -l L-1 -p does. Environment:
#   VESK_CAPTURE    the program (default: build/bin/vesk-capture of this checkout)
#   VESK_APPFOLDER  the application folder copied for it (default: the appfolder/ of
#                   the program's checkout)
#   MINUTES         vesk-capture's --minutes and every tool's time limit (+1 min), default 10
#   TOOLS           default "vesk-capture wget wget2"
#   DOCSITES_KEEP   a folder to keep the copies in (SITE-LEVELS/), default: removed
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
site=${1:-}; levels=${2:-3}
[[ $site =~ ^(postgresql|python|git|mkdocs|gtk4|libstdc\+\+|sqlite)$ && $levels =~ ^[1-9][0-9]*$ ]] ||
  { echo "usage: $0 postgresql|python|git|mkdocs|gtk4|libstdc++|sqlite [LEVELS >= 1]" >&2; exit 2; }
[[ -x /usr/bin/python3 ]] || { echo "$0: /usr/bin/python3 is missing" >&2; exit 1; }
exec "$here/serve.sh" "$site" /usr/bin/python3 "$here/measure.py" "$levels"
