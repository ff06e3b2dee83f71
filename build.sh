#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine:
#   ./build.sh run    install what is missing, build, start Trawlex
#   ./build.sh test   install what is missing, build, run every test
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake g++ make pkg-config ca-certificates openssl
          qt6-base-dev libcurl4-openssl-dev libcpp-httplib-dev libssl-dev
          libgtest-dev libgmock-dev libbenchmark-dev nginx wget time xdg-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null

case "${1:-run}" in
  test)
    cmake --build build -j"$(nproc)"
    cd build
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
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
