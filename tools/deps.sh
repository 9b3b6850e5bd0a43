#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
# Usage: tools/deps.sh [extra-package ...]
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-tools-dev-tools qt6-webengine-dev
  libjpeg-dev libpng-dev zlib1g-dev libgif-dev libstb-dev libsimpleini-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xdg-utils fonts-liberation fonts-dejavu-core xvfb xauth
  clang libclang-rt-14-dev
  qt6-multimedia-dev
  gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good
  desktop-file-utils
  libcurl4-openssl-dev
)
PACKAGES+=("$@")

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
