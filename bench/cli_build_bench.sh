#!/usr/bin/env bash
# Compares "vantrel-cli build" of 100 ROMs of 320 KiB (a 32 MiB image) with the least a
# builder can do: cat of the same files into one file, then sync of that file, the two
# alternated in one run with the page cache warm. The CLI sums each ROM's CRC while it
# copies it, writes through a temporary file, syncs it, renames it and syncs the folder,
# so that the new name survives a crash too; the target is at most 1.0 times the time of
# cat and sync. A second baseline adds the sync of the folder, for the same durability.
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
catdir_times=()
sides=(cli cat catdir)
for ((run = 0; run < runs; ++run)); do
    # Rotate the order so no side always runs on a freshly flushed disk.
    for ((turn = 0; turn < 3; ++turn)); do
        side=${sides[$(((run + turn) % 3))]}
        rm -f "$side.gba"
        sync
        start=$(now)
        case $side in
            cli) "$cli" build -o cli.gba --emulator vantrel.gba "${roms[@]}" >/dev/null ;;
            cat)
                cat vantrel.gba "${roms[@]}" >cat.gba
                sync cat.gba
                ;;
            catdir)
                cat vantrel.gba "${roms[@]}" >catdir.gba
                sync catdir.gba .
                ;;
        esac
        end=$(now)
        elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
        case $side in
            cli) cli_times+=("$elapsed") ;;
            cat) cat_times+=("$elapsed") ;;
            catdir) catdir_times+=("$elapsed") ;;
        esac
    done
done

size=$(wc -c <cli.gba)
cli_median=$(printf '%s\n' "${cli_times[@]}" | median)
cat_median=$(printf '%s\n' "${cat_times[@]}" | median)
catdir_median=$(printf '%s\n' "${catdir_times[@]}" | median)
ratio=$(awk -v a="$cli_median" -v b="$cat_median" 'BEGIN { print a / b }')
ratio_dir=$(awk -v a="$cli_median" -v b="$catdir_median" 'BEGIN { print a / b }')
fs=$(df -T "$work" 2>/dev/null | awk 'NR == 2 { print $2 }')
printf 'image: %d bytes in %s (%s), %d runs each\n' "$size" "$work" "${fs:-?}" "$runs"
printf 'vantrel-cli build: median %.4f s  (%s)\n' "$cli_median" "${cli_times[*]}"
printf 'cat + sync:        median %.4f s  (%s)\n' "$cat_median" "${cat_times[*]}"
printf 'cat + sync + sync of the folder: median %.4f s  (%s)\n' "$catdir_median" "${catdir_times[*]}"
printf 'ratio: %.2fx against cat + sync (target at most 1.0x)\n' "$ratio"
printf 'ratio: %.2fx against cat + sync + sync of the folder (same durability)\n' "$ratio_dir"
