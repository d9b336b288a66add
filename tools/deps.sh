#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; skips what is already present.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache git python3
    juce-modules-source
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxtst-dev
    libfreetype-dev libfontconfig1-dev libasound2-dev libgl-dev
    libpng-dev zlib1g-dev libjpeg-dev
    libgtest-dev
    fonts-dejavu-core  # the tests draw scripts and symbols the embedded fonts lack with it
    clang libclang-rt-14-dev
    g++-aarch64-linux-gnu
    xvfb xauth
    locales  # the locale sources: the tests make a decimal-comma locale with localedef
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
