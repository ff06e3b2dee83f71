#!/usr/bin/env bash
# Builds the Debian package of a built tree and checks it as a user gets it:
#   packaging/check-package.sh [BUILD]     (default: build)
# `cpack -G DEB` in BUILD, then the package unpacked with dpkg-deb -x into an empty
# folder must hold what the README lists (the four programs, the desktop entry, the
# icon, and the shipped application folder equal to appfolder/), declare Qt 6 and
# libcurl among its dependencies and recommend a browser, and its vesk-capture --help
# must run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

fail() {
  echo "$0: $*" >&2
  exit 1
}

rm -f "$build"/trawlex_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/trawlex_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single trawlex_*.deb in $build"
deb=${debs[0]}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
for file in usr/bin/trawlex usr/bin/vesk usr/bin/vesk-capture usr/bin/veskclean \
            usr/share/applications/trawlex.desktop usr/share/icons/hicolor/scalable/apps/trawlex.svg; do
  [ -f "$root/$file" ] || fail "$deb holds no $file"
done
for program in trawlex vesk vesk-capture veskclean; do
  [ -x "$root/usr/bin/$program" ] || fail "$program is not executable in $deb"
done
diff -r appfolder "$root/usr/share/trawlex/appfolder" >/dev/null ||
  fail "the application folder in $deb differs from appfolder/"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libcurl4 xdg-utils; do
  grep -q "$needed" <<<"$depends" || fail "$deb does not depend on $needed: $depends"
done
grep -q chromium <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "$deb recommends no browser"

"$root/usr/bin/vesk-capture" --help | grep -q "^usage: vesk-capture" || fail "vesk-capture --help of $deb"
echo "$deb: the programs, desktop entry, icon and application folder; vesk-capture --help runs"
