#!/usr/bin/env bash
# Peak resident memory of "vantrel-cli build" for a 1 GiB image (4 ROMs of 256 MiB)
# against a 1 MiB image (4 ROMs of 256 KiB). Copying streams, so the two peaks must be
# within 16 MiB of each other however large the image.
#
# Usage: bench/cli_memory_bench.sh [path/to/vantrel-cli]
# The ROMs are sparse files, but the CRC and the copy read every byte and the image is
# written for real: about 1 GiB of free space is needed under $TMPDIR (default /tmp).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

# Peak RSS in KiB of the command, from getrusage of the child.
peak_kib() {
    if [[ -x /usr/bin/time ]]; then
        /usr/bin/time -f %M -o rss.txt "$@" >/dev/null
        tail -n 1 rss.txt
    else
        python3 - "$@" <<'EOF'
import resource, subprocess, sys
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
EOF
    fi
}

head -c $((200 * 1024)) /dev/urandom >vantrel.gba
mkdir small large
for i in 1 2 3 4; do
    head -c $((256 * 1024)) /dev/urandom >"small/Game_$i.ngp"
    truncate -s 256M "large/Game_$i.ngp"
    # A little real data at both ends so the files are not all zeros.
    head -c 4096 /dev/urandom | dd of="large/Game_$i.ngp" conv=notrunc status=none
    head -c 4096 /dev/urandom | dd of="large/Game_$i.ngp" bs=4096 seek=$((256 * 256 - 1)) \
        conv=notrunc status=none
done

small_kib=$(peak_kib "$cli" build -o small.gba --emulator vantrel.gba small/*.ngp)
small_size=$(wc -c <small.gba)
rm -f small.gba
large_kib=$(peak_kib "$cli" build -o large.gba --emulator vantrel.gba large/*.ngp)
large_size=$(wc -c <large.gba)
rm -f large.gba

growth=$((large_kib - small_kib))
printf 'small image: %10d bytes, peak RSS %6d KiB\n' "$small_size" "$small_kib"
printf 'large image: %10d bytes, peak RSS %6d KiB\n' "$large_size" "$large_kib"
printf 'growth: %d KiB (limit %d KiB)\n' "$growth" $((16 * 1024))
if ((growth > 16 * 1024)); then
    echo "FAIL: memory grows with the image" >&2
    exit 1
fi
