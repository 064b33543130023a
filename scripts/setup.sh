#!/usr/bin/env bash
# Installs what building and testing need, from Debian's or Ubuntu's packages, and any
# further packages named as arguments.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libcli11-dev
    qt6-base-dev libgl-dev fonts-dejavu-core fonts-droid-fallback clang-format clang-tidy libstb-dev
    libspng-dev libjpeg62-turbo-dev libdeflate-dev
    fuse3 libfuse3-dev util-linux
    python3 imagemagick libimage-exiftool-perl
    xvfb at-spi2-core python3-pyatspi dbus
    zip unzip p7zip-full libarchive-tools gzip
    "$@"
)

bash "$(dirname "$0")/install-packages.sh" "${packages[@]}"
