#!/usr/bin/env bash
# "vantrel-cli build --ini" of a 100 MB NGP.ini made of short keys, against "grep -c =" of
# the same file, alternated in one run with the page cache warm: the time as a ratio of
# the medians (target at most 25) and the peak memory as a ratio of the file's size
# (target at most 4). Two files: the short keys in a section nobody reads, and in the
# games section, which a build walks key by key.
#
# Usage: bench/cli_settings_bench.sh [path/to/vantrel-cli] [runs] [megabytes]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
runs=${2:-15}
megabytes=${3:-100}
source "$here/common.sh"

head -c $((200 * 1024)) /dev/urandom >vantrel.gba
head -c $((64 * 1024)) /dev/urandom >Game.ngp

# A settings file as the program writes it, then short keys up to the size.
make_ini() {
    local section=$1 out=$2
    {
        printf '[config]\nsavelist=1\nbiosgames=0\nsplashfile=\nsmsbios=\nggbios=\nlastdir=.\n\n'
        printf '[romlist]\ncount=1\n0=./Game.ngp\n\n'
        printf '[%s]\n' "$section"
        awk -v bytes=$((megabytes * 1000 * 1000)) \
            'BEGIN { for (i = 0; total < bytes; ++i) { line = sprintf("%x=%d", i, i % 1000); print line; total += length(line) + 1 } }'
    } >"$out"
}
make_ini notes notes.ini
make_ini games games.ini

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Peak resident memory of the command in KiB.
peak_kib() {
    /usr/bin/time -f %M -o rss.txt "$@" >/dev/null 2>&1 || true
    tail -n 1 rss.txt
}

for ini in notes.ini games.ini; do
    size=$(wc -c <"$ini")
    cat "$ini" >/dev/null  # warm the page cache
    cli_times=()
    grep_times=()
    for ((run = 0; run < runs; ++run)); do
        for ((turn = 0; turn < 2; ++turn)); do
            side=$(((run + turn) % 2))
            start=$(now)
            if ((side == 0)); then
                "$cli" build --ini "$ini" -o out.gba --emulator vantrel.gba >/dev/null 2>err.txt ||
                    { echo "build failed: $(cat err.txt)" >&2; exit 1; }
            else
                grep -c = "$ini" >count.txt  # not /dev/null: grep would stop at the first match
            fi
            end=$(now)
            elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
            if ((side == 0)); then cli_times+=("$elapsed"); else grep_times+=("$elapsed"); fi
        done
    done
    cli_median=$(printf '%s\n' "${cli_times[@]}" | median)
    grep=$(printf '%s\n' "${grep_times[@]}" | median)
    rss=$(peak_kib "$cli" build --ini "$ini" -o out.gba --emulator vantrel.gba)
    echo "$ini: $size bytes, $runs runs"
    awk -v c="$cli_median" -v g="$grep" 'BEGIN { printf "  build --ini %.3f s, grep -c = %.3f s: ratio %.1f (target <= 25)\n", c, g, c / g }'
    awk -v r="$rss" -v s="$size" 'BEGIN { printf "  peak memory %d KiB: %.2f times the file (target <= 4)\n", r, r * 1024 / s }'
done
