#!/usr/bin/env bash
# Makes the Debian package of both programs with CPack and checks it: the desktop entry
# with desktop-file-validate, the AppStream file with appstreamcli, the package with
# lintian (no errors allowed). Prints the package's path last.
#
#   scripts/package-deb.sh [BUILD_FOLDER]
# Without a folder, the package preset builds the programs alone (into build-package/);
# an existing build folder (such as build/) is reused as it is.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh help2man dpkg-dev file lintian desktop-file-utils appstream

build_dir=${1:-}
if [ -n "$build_dir" ]; then
    cmake -S . -B "$build_dir" -DVANTREL_MAN_PAGES=ON >/dev/null
    cmake --build "$build_dir" --parallel "${JOBS:-$(nproc)}"
else
    build_dir=build-package
    cmake --preset package >/dev/null
    cmake --build --preset package --parallel "${JOBS:-$(nproc)}"
fi

desktop-file-validate resources/vantrel-builder.desktop
appstreamcli validate --no-net "$build_dir/resources/io.github.vantrel.builder.metainfo.xml"

out_dir="$build_dir/package"
rm -rf "$out_dir"
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$out_dir" >/dev/null
deb=$(find "$out_dir" -maxdepth 1 -name '*.deb' | head -n 1)
if [ -z "$deb" ]; then
    echo "CPack made no package" >&2
    exit 1
fi
lintian --fail-on error --suppress-tags-from-file /dev/null "$deb"
echo "$deb"
