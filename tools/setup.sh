#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Mardun need,
# but only those that are missing, so a prepared machine is not touched.
set -euo pipefail

packages=(g++ cmake make pkg-config clang-format libncurses-dev libgtest-dev libgmock-dev
          libbenchmark-dev hyperfine tmux wget
          nlohmann-json3-dev libpugixml-dev  # the chart answers (JSON) and rates (XML)
          dpkg-dev man-db groff-base  # the .deb (dpkg-shlibdeps) and its man page
          clang libclang-rt-14-dev strace  # fuzzers (clang, libFuzzer) and the kill tests
          chromium libreoffice-calc-nogui)  # the clients that read the exports in the tests

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
if ! $sudo apt-get install -y --no-install-recommends "${missing[@]}"; then
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
