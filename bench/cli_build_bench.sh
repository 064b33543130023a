#!/usr/bin/env bash
# Compares "vantrel-cli build" of 100 ROMs of 320 KiB (a 32 MiB image) with the least a
# builder can do: cat of the same files into one file, then sync of that file, the two
# alternated in one run with the page cache warm. The CLI sums each ROM's CRC while it
# copies it, writes through a temporary file, syncs it, renames it and syncs the folder,
# so that the new name survives a crash too; the target is at most 0.85 times the time of
# cat and sync. The second baseline is the shell pipeline that is as safe as the CLI:
# cat into a temporary file, sync it, rename it into place and sync the folder.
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
safe_times=()
sides=(cli cat safe)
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
            safe)
                cat vantrel.gba "${roms[@]}" >safe.gba.tmp && sync safe.gba.tmp &&
                    mv safe.gba.tmp safe.gba && sync .
                ;;
        esac
        end=$(now)
        elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
        case $side in
            cli) cli_times+=("$elapsed") ;;
            cat) cat_times+=("$elapsed") ;;
            safe) safe_times+=("$elapsed") ;;
        esac
    done
done

size=$(wc -c <cli.gba)
cli_median=$(printf '%s\n' "${cli_times[@]}" | median)
cat_median=$(printf '%s\n' "${cat_times[@]}" | median)
safe_median=$(printf '%s\n' "${safe_times[@]}" | median)
ratio=$(awk -v a="$cli_median" -v b="$cat_median" 'BEGIN { print a / b }')
ratio_safe=$(awk -v a="$cli_median" -v b="$safe_median" 'BEGIN { print a / b }')
fs=$(df -T "$work" 2>/dev/null | awk 'NR == 2 { print $2 }')
printf 'image: %d bytes in %s (%s), %d runs each\n' "$size" "$work" "${fs:-?}" "$runs"
printf 'vantrel-cli build: median %.4f s  (%s)\n' "$cli_median" "${cli_times[*]}"
printf 'cat + sync:        median %.4f s  (%s)\n' "$cat_median" "${cat_times[*]}"
printf 'cat > tmp && sync tmp && mv tmp out && sync .: median %.4f s  (%s)\n' "$safe_median" \
    "${safe_times[*]}"
printf 'ratio: %.2fx against cat + sync (target at most 0.85x)\n' "$ratio"
printf 'ratio: %.2fx against the equally safe pipeline\n' "$ratio_safe"
