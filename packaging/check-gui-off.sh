#!/usr/bin/env bash
# The build without the desktop program, as a server or a container gets it:
#   packaging/check-gui-off.sh [TREE]     (default: build-nogui)
# Configured with TRAWLEX_GUI and BUILD_TESTING off while Qt, GoogleTest and Google
# Benchmark are hidden from CMake, so that a need for any of them fails here; it must
# define no test target, and `cmake --install` must install vesk-capture, veskclean and
# the application folder, which vesk-capture --help then runs beside.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=${1:-build-nogui}

fail() {
  echo "$0: $*" >&2
  exit 1
}

cmake -S . -B "$tree" --no-warn-unused-cli -DCMAKE_BUILD_TYPE=Release -DTRAWLEX_GUI=OFF -DBUILD_TESTING=OFF \
      -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
      -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
if tests=$(cmake --build "$tree" --target help | grep -E '^\.\.\. (tests|.*_tests|fuzz_.*)$'); then
  fail "$tree defines test targets: $tests"
fi
cmake --build "$tree" -j"$(nproc)"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cmake --install "$tree" --prefix "$root" >/dev/null
for file in bin/vesk-capture bin/veskclean; do
  [ -x "$root/$file" ] || fail "the install holds no $file"
done
[ ! -e "$root/bin/vesk" ] || fail "the install holds vesk without the GUI"
diff -r appfolder "$root/share/trawlex/appfolder" >/dev/null || fail "the installed application folder differs"
"$root/bin/vesk-capture" --help | grep -q "^usage: vesk-capture" || fail "vesk-capture --help"
echo "$tree: vesk-capture, veskclean and the application folder installed without the GUI"
