#!/usr/bin/env bash
# Installs the Debian packages the project builds, runs and tests with.
# Nothing is installed when they are all present; uses sudo when not root.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev
    libusb-1.0-0-dev libudev-dev libcli11-dev zlib1g-dev
    fonts-dejavu-core fonts-liberation2
    libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
    libkissfft-dev python3-scipy python3-numpy
    clang clang-format libclang-rt-14-dev
    poppler-utils xvfb xauth xdotool imagemagick
    umockdev libumockdev-dev desktop-file-utils
    qt6-svg-dev scdoc bash-completion lintian appstream dpkg-dev
    locales tzdata faketime
    python3 python3-pytest python3-numpy python3-pandas python3-dask python3-distributed
    python3-setuptools python3-wheel python3-venv
)

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

# A locale with a decimal comma, so the tests can prove that number texts do
# not follow the user's locale (generated once, about a second).
ensure_comma_locale() {
    if locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
        return 0
    fi
    if command -v localedef >/dev/null && [ -d /usr/share/i18n/locales ]; then
        $sudo localedef -i de_DE -c -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 ||
            echo "Could not generate de_DE.UTF-8; the comma-locale tests will be skipped." >&2
    fi
}

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    ensure_comma_locale
    exit 0
fi

echo "Installing: ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
ensure_comma_locale
