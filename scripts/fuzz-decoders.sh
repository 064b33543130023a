#!/usr/bin/env bash
# Builds zlib, libdeflate, libspng and libjpeg-turbo from Debian's source packages with the fuzz
# targets' instrumentation (libFuzzer coverage, AddressSanitizer, UndefinedBehaviorSanitizer)
# into a prefix of static libraries, so that the picture and archive targets see into the
# decoders rather than only up to their calls. The fuzz preset links against this prefix.
#
#   bash scripts/fuzz-decoders.sh [PREFIX]        (default: build-fuzz/decoders)
#
# The machine's apt sources may have no deb-src lines: the sources are then fetched through
# a list of the package sources of its own release, kept in the work folder, without
# touching the system's apt configuration. Built once; removing PREFIX builds again.
set -euo pipefail
cd "$(dirname "$0")/.."

root=$(realpath -m "${1:-build-fuzz/decoders}")
prefix=$root/prefix
work=$root/work
stamp=$prefix/.built
packages=(zlib libdeflate libspng libjpeg-turbo)
flags="-O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"

# A prefix built before a library was added is built again.
if [ -f "$stamp" ] && [ "$(cut -d' ' -f1 "$stamp" | tr '\n' ' ')" = "${packages[*]} " ]; then
    exit 0
fi
bash scripts/setup.sh clang libclang-rt-dev dpkg-dev xz-utils bzip2 cmake
rm -rf "$work" "$prefix"
mkdir -p "$work/lists/partial" "$work/parts" "$prefix/lib/pkgconfig" "$prefix/include"

# The versions installed are the versions fuzzed.
declare -A wanted
for package in "${packages[@]}"; do
    wanted[$package]=$(dpkg-query -W -f='${source:Version}' "$(
        case $package in
            zlib) echo zlib1g-dev ;;
            libdeflate) echo libdeflate-dev ;;
            libspng) echo libspng-dev ;;
            libjpeg-turbo) echo libjpeg62-turbo-dev ;;
        esac
    )")
done

apt_options=()
if ! apt-get source --print-uris "${packages[0]}" >/dev/null 2>&1; then
    # The machine's own archives, their package lines read as source lines.
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        sed -E 's/^Types:.*/Types: deb-src/' "$file" >>"$work/parts/sources.sources"
        echo >>"$work/parts/sources.sources"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        sed -n -E 's/^deb[[:space:]]/deb-src /p' "$file" >>"$work/parts/sources.list"
    done
    apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/parts"
        -o "Dir::State::Lists=$work/lists")
    apt-get "${apt_options[@]}" update >/dev/null
fi

# The installed version when its source is still there, else the nearest one the sources
# offer (a security update's source may have left the mirror).
fetch() {
    local package=$1
    cd "$work"
    if ! apt-get "${apt_options[@]}" source --download-only "$package=${wanted[$package]}" \
        >/dev/null 2>&1; then
        local version
        for version in $(apt-cache "${apt_options[@]}" showsrc "$package" |
            sed -n 's/^Version: //p' | sort -urV); do
            if apt-get "${apt_options[@]}" source --download-only "$package=$version" \
                >/dev/null 2>&1; then
                echo "$package: ${wanted[$package]} has no source left; fuzzing $version"
                break
            fi
        done
    fi
    local dsc
    dsc=$(ls "$work"/"${package}"_*.dsc | head -n 1)
    dpkg-source --no-check -x "$dsc" "$work/$package" >/dev/null
    cd - >/dev/null
}

for package in "${packages[@]}"; do
    fetch "$package"
done

(
    cd "$work/zlib"
    CC=clang CFLAGS="$flags" ./configure --static --prefix="$prefix" >/dev/null
    make -j"${JOBS:-4}" libz.a >/dev/null
    make install >/dev/null
)

# The static library alone, with the header and the pkg-config file CMake looks for.
make -C "$work/libdeflate" -j"${JOBS:-4}" CC=clang CFLAGS="$flags" libdeflate.a >/dev/null
cp "$work/libdeflate/libdeflate.a" "$prefix/lib/"
cp "$work/libdeflate/libdeflate.h" "$prefix/include/"
cat >"$prefix/lib/pkgconfig/libdeflate.pc" <<PC
prefix=$prefix
Name: libdeflate
Description: libdeflate, instrumented for fuzzing
Version: $(sed -n 's/^Version: //p' "$work"/libdeflate_*.dsc | sed 's/-[^-]*$//')
Cflags: -I\${prefix}/include
Libs: -L\${prefix}/lib -ldeflate
PC

# One source file; the architecture-specific paths off, as Debian builds it.
clang $flags -DSPNG_DISABLE_OPT -I"$prefix/include" -c "$work/libspng/spng/spng.c" \
    -o "$work/spng.o"
ar rcs "$prefix/lib/libspng.a" "$work/spng.o"
cp "$work/libspng/spng/spng.h" "$prefix/include/"
cat >"$prefix/lib/pkgconfig/spng.pc" <<PC
prefix=$prefix
Name: spng
Description: libspng, instrumented for fuzzing
Version: $(sed -n 's/^Version: //p' "$work"/libspng_*.dsc | sed 's/-[^-]*$//')
Cflags: -I\${prefix}/include
Libs: -L\${prefix}/lib -lspng -lz -lm
PC

# Without the SIMD paths, so that every decoding step is plain C the fuzzer can see.
cmake -S "$work/libjpeg-turbo" -B "$work/jpeg-build" -G Ninja -DCMAKE_C_COMPILER=clang \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_BUILD_TYPE=None -DENABLE_SHARED=OFF -DWITH_SIMD=OFF \
    -DWITH_TURBOJPEG=OFF -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib >/dev/null
cmake --build "$work/jpeg-build" --parallel "${JOBS:-4}" --target jpeg-static >/dev/null
cp "$work/jpeg-build/libjpeg.a" "$prefix/lib/"
cp "$work/jpeg-build/jconfig.h" "$work/libjpeg-turbo/jpeglib.h" "$work/libjpeg-turbo/jmorecfg.h" \
    "$work/libjpeg-turbo/jerror.h" "$prefix/include/"

for package in "${packages[@]}"; do
    echo "$package $(sed -n 's/^Version: //p' "$work"/"${package}"_*.dsc)"
done >"$stamp"
cat "$stamp"
