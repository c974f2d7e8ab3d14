#!/usr/bin/env bash
# Installs the Debian packages the project builds, runs and tests with.
# Nothing is installed when they are all present; uses sudo when not root.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev
    libusb-1.0-0-dev
    fonts-dejavu-core fonts-liberation2
    libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
    clang clang-format libclang-rt-14-dev
    poppler-utils xvfb xauth xdotool imagemagick
    umockdev libumockdev-dev desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
