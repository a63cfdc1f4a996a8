#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Only what is missing is installed; when everything is there it says nothing.
set -euo pipefail

packages=(
  g++ cmake make pkg-config ccache
  qtbase5-dev qtbase5-dev-tools libqt5serialport5-dev
  libboost-dev libboost-filesystem-dev libboost-program-options-dev
  libboost-date-time-dev
  libbenchmark-dev
  iproute2 util-linux
  bindfs fuse3
  fonts-wqy-microhei qttranslations5-l10n
  xvfb xauth openbox xdotool x11-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
