#!/usr/bin/env bash
# Makes the Debian package of both programs with CPack and checks it: the desktop entry
# with desktop-file-validate, the AppStream file with appstreamcli, the package with
# lintian (no errors allowed). Prints the package's path last.
#
# BUILD_DIR (default build-package) is configured for a release build of the programs
# alone when it is new; an existing build folder (such as build/) is reused as it is.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh help2man dpkg-dev file lintian desktop-file-utils appstream

build_dir=${BUILD_DIR:-build-package}
if [ -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S . -B "$build_dir" -DVANTREL_MAN_PAGES=ON >/dev/null
else
    generator=()
    if command -v ninja >/dev/null 2>&1; then
        generator=(-G Ninja)
    fi
    cmake -S . -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
        -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_BENCH=OFF -DVANTREL_MAN_PAGES=ON >/dev/null
fi
cmake --build "$build_dir" --parallel "$(nproc)"

desktop-file-validate resources/vantrel-builder.desktop
appstreamcli validate --no-net resources/io.github.vantrel.builder.metainfo.xml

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
