#!/usr/bin/env bash
# Compares "vantrel-cli build" of 100 ROMs of 320 KiB (a 32 MiB image) with the least a
# builder can do: cat of the same files into one file, then sync of that file, the two
# alternated in one run with the page cache warm. The CLI sums each ROM's CRC while it
# copies it, writes through a temporary file, syncs and renames; the target is at most
# 1.0 times the time of cat and sync.
#
# Usage: bench/cli_build_bench.sh [path/to/vantrel-cli] [runs]
# The files go to a folder under $TMPDIR (default /tmp); set TMPDIR to a real disk to
# measure the disk rather than a memory file system.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
runs=${2:-21}
source "$here/common.sh"

head -c $((200 * 1024)) /dev/urandom >vantrel.gba
roms=()
for i in $(seq -w 1 100); do
    head -c $((320 * 1024)) /dev/urandom >"Game_$i.ngp"
    roms+=("Game_$i.ngp")
done
cat vantrel.gba "${roms[@]}" >/dev/null  # warm the page cache

now() { date +%s.%N; }

# Median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

cli_times=()
cat_times=()
for ((run = 0; run < runs; ++run)); do
    # Alternate the order so neither side always runs on a freshly flushed disk.
    for side in cli cat; do
        if ((run % 2)); then side=$([[ $side == cli ]] && echo cat || echo cli); fi
        rm -f "$side.gba"
        sync
        start=$(now)
        if [[ $side == cli ]]; then
            "$cli" build -o cli.gba --emulator vantrel.gba "${roms[@]}" >/dev/null
        else
            cat vantrel.gba "${roms[@]}" >cat.gba
            sync cat.gba
        fi
        end=$(now)
        elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
        if [[ $side == cli ]]; then cli_times+=("$elapsed"); else cat_times+=("$elapsed"); fi
    done
done

size=$(wc -c <cli.gba)
cli_median=$(printf '%s\n' "${cli_times[@]}" | median)
cat_median=$(printf '%s\n' "${cat_times[@]}" | median)
ratio=$(awk -v a="$cli_median" -v b="$cat_median" 'BEGIN { print a / b }')
fs=$(df -T "$work" 2>/dev/null | awk 'NR == 2 { print $2 }')
printf 'image: %d bytes in %s (%s), %d runs each\n' "$size" "$work" "${fs:-?}" "$runs"
printf 'vantrel-cli build: median %.4f s  (%s)\n' "$cli_median" "${cli_times[*]}"
printf 'cat + sync:        median %.4f s  (%s)\n' "$cat_median" "${cat_times[*]}"
printf 'ratio: %.2fx (target at most 1.0x)\n' "$ratio"
