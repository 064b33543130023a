#!/usr/bin/env bash
# Cross-builds the Windows programs with MinGW-w64 and packs them:
#   build-windows/vantrel-builder.exe, vantrel-cli.exe    64-bit
#   build-windows/i686/vantrel-builder.exe, vantrel-cli.exe  32-bit, for every Windows
#   build-windows/vantrel-builder-VERSION-windows-ARCH.zip  one download per architecture
# With --test it also runs the 64-bit tests under Wine, on an X display of Xvfb.
# Installs what is missing from Debian's packages. Extra arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."

run_tests=0
cmake_args=()
for argument in "$@"; do
    case "$argument" in
        --test) run_tests=1 ;;
        *) cmake_args+=("$argument") ;;
    esac
done

packages=(cmake ninja-build libcli11-dev googletest g++-mingw-w64-x86-64-posix
          g++-mingw-w64-i686-posix)
if [ "$run_tests" -eq 1 ]; then
    packages+=(wine wine64 xvfb xauth)
fi
missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
        --no-install-recommends "${missing[@]}"
fi

out=build-windows
jobs=$(nproc)
for arch in x86_64 i686; do
    tree="$out/build-$arch"
    dest="$out"
    tests=ON
    if [ "$arch" = i686 ]; then
        # Only the programs: their tests would need Wine's 32-bit half.
        dest="$out/i686"
        tests=OFF
    fi
    echo "Cross-building for $arch-w64-mingw32"
    cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/MinGW-w64-$arch.cmake" \
        -DVANTREL_WERROR=ON -DVANTREL_BUILD_TESTS="$tests" "${cmake_args[@]}"
    cmake --build "$tree" --parallel "$jobs"
    cmake --install "$tree" --prefix "$dest" --strip
    (cd "$tree" && cpack -B "$PWD/../packages" >/dev/null)
done
mv -f "$out"/packages/*.zip "$out"/
rm -rf "$out/packages"
ls -l "$out"/*.exe "$out"/i686/*.exe "$out"/*.zip

if [ "$run_tests" -eq 1 ]; then
    echo "Running the 64-bit tests under Wine"
    xvfb-run -a -s "-screen 0 1024x768x24" \
        ctest --test-dir "$out/build-x86_64" --output-on-failure --parallel "$jobs"
fi
