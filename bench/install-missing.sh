# Sourced by the benchmarks: installs with apt-get the Debian packages that are missing.
#
#   install_missing PACKAGE...     returns 1, saying why, when apt-get fails
install_missing() {
  local missing=() p sudo=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  [[ $(id -u) == 0 ]] || sudo=sudo
  echo "installing ${missing[*]}" >&2
  # Another apt-get may hold the lock for a while: wait for it rather than fail.
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq ||
    { echo "apt-get update failed: install ${missing[*]} by hand" >&2; return 1; }
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${missing[@]}" >&2 ||
    { echo "apt-get could not install ${missing[*]}" >&2; return 1; }
}
