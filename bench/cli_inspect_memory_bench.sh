#!/usr/bin/env bash
# Peak resident memory of "vantrel-cli inspect" on hostile images of 100 MB: an entry
# header every 8 bytes, once ending exactly at the end of the file (1.56 million entries
# to list) and once 4 bytes longer, so that every header starts a chain that breaks. The
# target is at most 1.25 times the image's size + 16 MiB; the ratio printed is the peak
# against the image's size.
#
# Usage: bench/cli_inspect_memory_bench.sh [path/to/vantrel-cli] [megabytes]
# Needs about twice the image's size free under $TMPDIR (default /tmp).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
megabytes=${2:-100}
source "$here/common.sh"

# Peak RSS in KiB of the command, from getrusage of the child.
peak_kib() {
    python3 - "$@" <<'PY'
import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
PY
}

size=$((megabytes * 1000 * 1000))
size=$((size - size % 64))
# The magic word, then 4 zero bytes: every 8 bytes a header of zero length.
printf 'SMS\x1a\0\0\0\0' >unit
python3 -c "import sys; sys.stdout.buffer.write(open('unit','rb').read() * ($size // 8))" >sound.gba
cp sound.gba broken.gba
printf '1234' >>broken.gba

limit_kib=$(((size * 5 / 4) / 1024 + 16 * 1024))
status=0
for image in sound broken; do
    bytes=$(wc -c <"$image.gba")
    kib=$(peak_kib "$cli" inspect "$image.gba")
    ratio=$(awk -v a="$kib" -v b="$bytes" 'BEGIN { printf "%.2f", a * 1024 / b }')
    printf '%-6s %d bytes: peak RSS %d KiB = %sx the size (limit %d KiB)\n' "$image" "$bytes" \
        "$kib" "$ratio" "$limit_kib"
    if ((kib > limit_kib)); then
        status=1
    fi
done
exit $status
