#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine:
#   ./build.sh run    install what is missing, build, start Trawlex
#   ./build.sh test   install what is missing, build, run every test; build the Debian
#                     package and check it, and the build without the GUI; then build the
#                     tests again with clang's sanitizers (AddressSanitizer and
#                     UndefinedBehaviorSanitizer with the fuzz harnesses over their seed
#                     corpora, then ThreadSanitizer) and run them
set -euo pipefail
cd "$(dirname "$0")"
command="${1:-run}"

packages=(cmake g++ make pkg-config ca-certificates openssl
          qt6-base-dev libcurl4-openssl-dev libcpp-httplib-dev libssl-dev libsqlite3-dev zlib1g-dev
          libgtest-dev libgmock-dev libbenchmark-dev nginx wget wget2 curl python3 time xdg-utils
          nlohmann-json3-dev dpkg-dev file)
# The sanitizer tree: clang, its sanitizer and libFuzzer runtimes, and llvm-symbolizer
# for the reports' stacks. The web archive tests: Node.js and npm, for warcio (below),
# unless a Node.js with npm is there already.
if [ "$command" = test ]; then
  packages+=(clang libclang-rt-14-dev llvm)
  # The error page's test reads it in headless Chromium; the pages' scripts run in it
  # (vesk-capture --render: the program itself needs it only then).
  packages+=(chromium)
  command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTRAWLEX_BENCH=ON >/dev/null

# warcio, the reference reader of the web archive tests, from the npm registry into the
# build tree ($1/npm/node_modules), where the tests look for it.
install_warcio() {
  [ -f "$1/npm/node_modules/warcio/package.json" ] ||
    npm install --prefix "$1/npm" --no-audit --no-fund --loglevel=error warcio@2.4.11 >/dev/null
}

# The test programs of a sanitizer tree, built with clang and run with ctest. Their
# built-in options (sanitize/SanitizerOptions.cpp) stop them at the first report and
# write it to TREE/sanitizer-reports/, so that one from a test that passed anyway, or
# from a program a test started, fails the run too.
sanitized_tests() {
  local tree=$1
  shift
  cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ "$@" >/dev/null
  cmake --build "$tree" -j"$(nproc)" --target tests
  install_warcio "$tree"
  local reports=$tree/sanitizer-reports status=0
  rm -rf "$reports"
  mkdir -p "$reports"
  (cd "$tree" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)") || status=$?
  if compgen -G "$reports/*" >/dev/null; then
    echo "Sanitizer reports (in $reports):" >&2
    cat "$reports"/* >&2
    status=1
  fi
  return "$status"
}

case "$command" in
  test)
    install_warcio build
    cmake --build build -j"$(nproc)"
    (cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")
    # The package and the build without the GUI, after the tests: both need the
    # programs only, and a failing test says more than a missing file.
    packaging/check-package.sh build
    packaging/check-gui-off.sh build-nogui
    # AddressSanitizer and UndefinedBehaviorSanitizer, with the fuzz harnesses over
    # their seed corpora; then ThreadSanitizer (sanitize/tsan.supp holds its suppressions).
    sanitized_tests build-asan -DTRAWLEX_SANITIZE=ON -DTRAWLEX_FUZZ=ON
    sanitized_tests build-tsan -DTRAWLEX_TSAN=ON
    ;;
  run)
    # The programs only: a first start does not wait for the tests to build.
    cmake --build build -j"$(nproc)" --target trawlex vesk vesk-capture veskclean
    exec build/bin/trawlex
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
