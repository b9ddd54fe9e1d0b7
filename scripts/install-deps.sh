#!/usr/bin/env bash
# Installs with apt what a fresh Debian 12 lacks to build and run Marvolanto; with --tests, also
# what its tests, benchmarks and checks need. Does nothing when everything is there. Run it as
# your normal user: it asks sudo for the installation only.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    juce-modules-source
    libasound2-dev libcurl4-gnutls-dev libfreetype-dev libpng-dev libjpeg-dev zlib1g-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libjack-jackd2-dev
    fonts-dejavu-core xdg-utils
    xvfb iproute2 util-linux
)
if [ "${1:-}" = "--tests" ]; then
    packages+=(
        git clang-format clang ccache
        libgtest-dev libgmock-dev libbenchmark-dev
        python3 python3-pytest python3-xlib
        xdotool x11-utils imagemagick procps stress-ng
        jackd2 python3-jack-client
        desktop-file-utils appstream
    )
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# jackd2 asks whether to let the audio group run at real-time priority; the README says how.
echo "jackd2 jackd/tweak-rt-limits boolean false" | "${sudo_cmd[@]}" debconf-set-selections
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
