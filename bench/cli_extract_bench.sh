#!/usr/bin/env bash
# Compares "vantrel-cli extract" of an image of 100 ROMs of 320 KiB (32 MiB) with cp of
# the same files into a new folder followed by sync of each file, the two alternated in
# one run with the page cache warm. extract reads the image, writes every file, NGP.ini
# last, and makes them durable with the folder; the target is at most 1.0 times cp + sync.
#
# Usage: bench/cli_extract_bench.sh [path/to/vantrel-cli] [runs]
# The files go to a folder under $TMPDIR (default /tmp); set TMPDIR to a real disk to
# measure the disk rather than a memory file system.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
runs=${2:-21}
source "$here/common.sh"

mkdir sources
head -c $((200 * 1024)) /dev/urandom >sources/vantrel.gba
roms=()
for i in $(seq -w 1 100); do
    head -c $((320 * 1024)) /dev/urandom >"sources/Game_$i.ngp"
    roms+=("sources/Game_$i.ngp")
done
"$cli" build -o image.gba --emulator sources/vantrel.gba "${roms[@]}" >/dev/null
# What extract writes, as plain files for cp: the emulator and the ROMs.
rm -rf plain
"$cli" extract image.gba -d plain >/dev/null
files=(plain/*)
cat image.gba "${files[@]}" >/dev/null  # warm the page cache

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

cli_times=()
cp_times=()
sides=(cli cp)
for ((run = 0; run < runs; ++run)); do
    for ((turn = 0; turn < 2; ++turn)); do
        side=${sides[$(((run + turn) % 2))]}
        rm -rf "out-$side"
        sync
        start=$(now)
        case $side in
            cli) "$cli" extract image.gba -d out-cli >/dev/null ;;
            cp)
                mkdir out-cp
                cp "${files[@]}" out-cp/
                sync out-cp/*
                ;;
        esac
        end=$(now)
        elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
        case $side in
            cli) cli_times+=("$elapsed") ;;
            cp) cp_times+=("$elapsed") ;;
        esac
    done
done

cli_median=$(printf '%s\n' "${cli_times[@]}" | median)
cp_median=$(printf '%s\n' "${cp_times[@]}" | median)
ratio=$(awk -v a="$cli_median" -v b="$cp_median" 'BEGIN { print a / b }')
fs=$(df -T "$work" 2>/dev/null | awk 'NR == 2 { print $2 }')
printf 'image: %d bytes, %d files, in %s (%s), %d runs each\n' "$(wc -c <image.gba)" \
    "${#files[@]}" "$work" "${fs:-?}" "$runs"
printf 'vantrel-cli extract: median %.4f s  (%s)\n' "$cli_median" "${cli_times[*]}"
printf 'cp + sync of each:   median %.4f s  (%s)\n' "$cp_median" "${cp_times[*]}"
printf 'ratio: %.2fx against cp + sync (target at most 1.0x)\n' "$ratio"
