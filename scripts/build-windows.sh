#!/usr/bin/env bash
# Cross-builds the Windows programs with MinGW-w64 and packs them:
#   build-windows/vantrel-builder.exe, vantrel-cli.exe    64-bit
#   build-windows/i686/vantrel-builder.exe, vantrel-cli.exe  32-bit, for every Windows
#   build-windows/vantrel-builder-VERSION-windows-ARCH.zip  one download per architecture
# With --test it also runs the tests of both architectures under Wine, on an X display
# of Xvfb (the 32-bit ones need Wine's 32-bit half, from Debian's i386 packages).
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

packages=(cmake ninja-build libcli11-dev libstb-dev googletest g++-mingw-w64-x86-64-posix
          g++-mingw-w64-i686-posix libz-mingw-w64-dev)
if [ "$run_tests" -eq 1 ]; then
    packages+=(wine wine64 wine32:i386 xvfb xauth)
fi
if [ "$run_tests" -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    # Wine's 32-bit half comes from Debian's i386 packages.
    if [ "$(id -u)" -eq 0 ]; then
        dpkg --add-architecture i386
    else
        sudo dpkg --add-architecture i386
    fi
fi
bash scripts/install-packages.sh "${packages[@]}"

out=build-windows
jobs=${JOBS:-$(nproc)}
for arch in x86_64 i686; do
    tree="$out/build-$arch"
    dest="$out"
    tests=ON
    if [ "$arch" = i686 ]; then
        dest="$out/i686"
        # The tests only when they are to be run.
        tests=$([ "$run_tests" -eq 1 ] && echo ON || echo OFF)
    fi
    echo "Cross-building for $arch-w64-mingw32"
    started=$SECONDS
    cmake --preset "windows-$arch" -DVANTREL_BUILD_TESTS="$tests" "${cmake_args[@]}"
    cmake --build --preset "windows-$arch" --parallel "$jobs"
    cmake --install "$tree" --prefix "$dest" --strip
    (cd "$tree" && cpack -B "$PWD/../packages" >/dev/null)
    echo "Built and packed for $arch in $((SECONDS - started)) s"
done
mv -f "$out"/packages/*.zip "$out"/
rm -rf "$out/packages"
ls -l "$out"/*.exe "$out"/i686/*.exe "$out"/*.zip

# Each ZIP carries the licence text of every library compiled into the programs.
for zip in "$out"/*.zip; do
    listing=$(cmake -E tar tf "$zip")
    for text in LICENSE.txt THIRD-PARTY.md CLI11-copyright.txt stb-copyright.txt \
        zlib-copyright.txt MinGW-w64-runtime-copyright.txt; do
        if ! grep -q "/$text\$" <<<"$listing"; then
            echo "$zip lacks $text" >&2
            exit 1
        fi
    done
done
echo "Both ZIPs carry every licence text"

# The same inputs, names outside ASCII among them, must give the same image on both
# systems.
compare_with_linux() {
    local linux_cli=build/src/app/cli/vantrel-cli
    if [ ! -x "$linux_cli" ]; then
        # A fresh clone has none: make one, the command line alone.
        echo "No Linux vantrel-cli in build/; building one in build-package/"
        bash scripts/setup.sh
        cmake --preset package -DVANTREL_MAN_PAGES=OFF >/dev/null
        cmake --build --preset package --parallel "$jobs" --target vantrel-cli
        linux_cli=build-package/src/app/cli/vantrel-cli
    fi
    local work
    work=$(mktemp -d)
    linux_cli=$(realpath "$linux_cli")
    head -c 1000 /dev/urandom >"$work/vantrel.gba"
    head -c 76800 /dev/urandom >"$work/splash.raw"
    head -c 2048 /dev/urandom >"$work/bios.sms"
    head -c 5001 /dev/urandom >"$work/Über Spiel.ngp"
    head -c 3000 /dev/urandom >"$work/日本のゲーム (J).ngp"
    local roms=("Über Spiel.ngp" "日本のゲーム (J).ngp")
    (cd "$work" && "$linux_cli" build -o linux.gba --splash splash.raw --sms-bios bios.sms \
        --bios-games --sort "${roms[@]}" >/dev/null)
    (cd "$work" && LC_ALL=C.UTF-8 "$OLDPWD/scripts/wine-run.sh" "$OLDPWD/$out/vantrel-cli.exe" \
        build -o "Bild ä.gba" --splash splash.raw --sms-bios bios.sms --bios-games --sort \
        "${roms[@]}" >/dev/null)
    if cmp "$work/linux.gba" "$work/Bild ä.gba"; then
        echo "vantrel-cli.exe under Wine wrote the same $(stat -c %s "$work/linux.gba") bytes as vantrel-cli"
        rm -rf "$work"
    else
        echo "vantrel-cli.exe under Wine and vantrel-cli wrote different images (in $work)"
        return 1
    fi
}

# A full disk must be reported as one, not as the C library's "Invalid argument". Needs a
# small file system of its own, which only root can mount.
check_full_disk() {
    local disk
    disk=$(mktemp -d)
    if ! mount -t tmpfs -o size=64k tmpfs "$disk" 2>/dev/null; then
        echo "Could not mount a small file system; the full-disk message was not checked"
        rmdir "$disk"
        return
    fi
    head -c 1000 /dev/urandom >"$disk/vantrel.gba"
    head -c 200000 /dev/urandom >"$disk.ngp"
    local message status=0
    message=$(cd "$disk" && "$OLDPWD/scripts/wine-run.sh" "$OLDPWD/$out/vantrel-cli.exe" \
        build -o out.gba "$disk.ngp" 2>&1 >/dev/null) || status=$?
    message=${message//$'\r'/}
    local left
    left=$(ls "$disk")
    umount "$disk"
    rmdir "$disk"
    rm -f "$disk.ngp"
    if [ "$status" -eq 1 ] && [ "$message" = $'Can\'t write to out.gba.\n(No space left on device)' ] &&
        [ "$left" = vantrel.gba ]; then
        echo "vantrel-cli.exe under Wine reported the full disk and left nothing behind"
    else
        echo "vantrel-cli.exe under Wine on a full disk: exit $status, left \"$left\", said: $message"
        return 1
    fi
}

if [ "$run_tests" -eq 1 ]; then
    echo "Running the 64-bit tests under Wine"
    # On a loaded machine Wine now and then fails to start a program ("could not be
    # started"); a test that fails is run once more, so only a repeated failure counts.
    started=$SECONDS
    xvfb-run -a -s "-screen 0 1024x768x24" \
        ctest --test-dir "$out/build-x86_64" --output-on-failure --parallel "$jobs" \
        --repeat until-pass:2
    compare_with_linux
    check_full_disk
    echo "Tested under Wine in $((SECONDS - started)) s"

    echo "Running the 32-bit tests under Wine"
    started=$SECONDS
    # A 32-bit prefix of its own: a 64-bit one made before Wine's 32-bit half was
    # installed cannot start 32-bit programs.
    VANTREL_WINEPREFIX=${VANTREL_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/vantrel-wine}-i686 \
        WINEARCH=win32 xvfb-run -a -s "-screen 0 1024x768x24" \
        ctest --test-dir "$out/build-i686" --output-on-failure --parallel "$jobs" \
        --repeat until-pass:2
    echo "Tested the 32-bit build under Wine in $((SECONDS - started)) s"
fi
