#!/usr/bin/env bash
# "vantrel-cli build" from archives, against the same build from the unpacked ROMs in the
# same run:
#   - 40 ROMs of 512 KiB in one deflated ZIP: time and peak memory as ratios of the build
#     from the 40 files (each member is unpacked once, while it is written; unpacking
#     costs what zlib costs; memory does not grow). The time's target is at most 1.6.
#   - ZIP bombs (4 GiB of zeros in 4 MiB: declared, hidden behind a small declared size,
#     and as gzip): time and peak memory of refusing each (with one 512 KiB ROM beside it),
#     as ratios of building the 40 files. A refusal must stay under a second and 128 MiB.
#
# Usage: bench/cli_archive_bench.sh [path/to/vantrel-cli]      (needs python3)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

# Seconds (best of five) and peak RSS in KiB of the command.
measure() {
    local best_ns=0 kib=0 start end
    for _ in 1 2 3 4 5; do
        start=$(date +%s%N)
        /usr/bin/time -f '%M' -o m.txt "$@" >/dev/null 2>&1 || true
        end=$(date +%s%N)
        if ((best_ns == 0 || end - start < best_ns)); then
            best_ns=$((end - start))
        fi
        kib=$(tail -n 1 m.txt)
    done
    awk -v ns="$best_ns" -v k="$kib" 'BEGIN { printf "%.4f %d\n", ns / 1e9, k }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

head -c $((200 * 1024)) /dev/urandom >vantrel.gba
python3 - <<'PY'
import os, random, struct, zipfile, zlib
random.seed(1)
os.makedirs("files")
with zipfile.ZipFile("set.zip", "w", compression=zipfile.ZIP_DEFLATED) as z:
    for i in range(40):
        # Compressible as ROMs are: runs and repeats, some noise.
        block = bytes(random.getrandbits(8) for _ in range(4096)) + bytes(4096)
        data = (block * 64)[: 512 * 1024]
        name = "Game %02d.ngp" % i
        open(os.path.join("files", name), "wb").write(data)
        z.writestr(name, data)
c = zlib.compressobj(9, zlib.DEFLATED, -15)
chunk = c.compress(bytes(1 << 20)) + c.flush(zlib.Z_FULL_FLUSH)
stream = chunk * 4096 + c.flush()
def zip_of(size, zip64):
    name = b"Bomb.ngp"
    if zip64:
        extra = struct.pack("<HHQQQ", 1, 24, size, len(stream), 0)
        local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 45, 0, 8, 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, len(name), 0)
        central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 45, 45, 0, 8, 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, len(name), len(extra), 0, 0, 0, 0, 0xFFFFFFFF) + name + extra
    else:
        local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0, 0, len(stream), size, len(name), 0)
        central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0, 0, len(stream), size, len(name), 0, 0, 0, 0, 0, 0) + name
    body = local + name + stream
    end = b""
    if zip64:
        end64 = len(body) + len(central)
        end = struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, 1, 1, len(central), len(body))
        end += struct.pack("<IIQI", 0x07064B50, 0, end64, 1)
        end += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0)
    else:
        end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), len(body), 0)
    return body + central + end
open("declared.zip", "wb").write(zip_of(4 << 30, True))
open("hidden.zip", "wb").write(zip_of(1 << 20, False))
open("Bomb.ngp.gz", "wb").write(b"\x1f\x8b\x08\0\0\0\0\0\0\x03" + stream + bytes(8))
PY

read -r files_s files_kib < <(measure "$cli" build -o a.gba --emulator vantrel.gba files/*.ngp)
read -r zip_s zip_kib < <(measure "$cli" build -o b.gba --emulator vantrel.gba set.zip)
cmp a.gba b.gba
printf 'from 40 files: %6.3f s %7d KiB;  from one ZIP: %6.3f s %7d KiB;  time %s, memory %s\n' \
    "$files_s" "$files_kib" "$zip_s" "$zip_kib" "$(ratio "$zip_s" "$files_s")" \
    "$(ratio "$zip_kib" "$files_kib")"

status=0
if awk -v r="$(ratio "$zip_s" "$files_s")" 'BEGIN { exit !(r > 1.6) }'; then
    echo "from one ZIP: over the target of 1.6 times the build from the files"
    status=1
fi
for bomb in declared.zip hidden.zip Bomb.ngp.gz; do
    read -r s kib < <(measure "$cli" build -o d.gba --emulator vantrel.gba "$bomb" "files/Game 00.ngp")
    printf '%-12s %8d bytes refused in %6.3f s, %6d KiB;  against 40 files: time %s, memory %s\n' \
        "$bomb" "$(wc -c <"$bomb")" "$s" "$kib" "$(ratio "$s" "$files_s")" "$(ratio "$kib" "$files_kib")"
    if awk -v s="$s" -v k="$kib" 'BEGIN { exit !(s >= 1 || k > 128 * 1024) }'; then
        status=1
    fi
done
exit $status
