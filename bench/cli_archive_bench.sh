#!/usr/bin/env bash
# "vantrel-cli build" from archives, against the same build from the unpacked ROMs in the
# same run:
#   - 40 ROMs of 512 KiB in one deflated ZIP: time and peak memory as ratios of the build
#     from the 40 files (each member is unpacked once, whole, on a few threads a few
#     members ahead of the writer; memory grows by those members), on every processor the
#     bench may use and on two of them, as CI and the machines the program is for have.
#     The time's target is at most 1.6 on both.
#   - The same with ROMs that pack only to two thirds (literals, few repeats), where
#     inflating costs more than copying: for information, no target.
#   - ZIP bombs (4 GiB of zeros in 4 MiB: declared, hidden behind a small declared size,
#     and as gzip): time and peak memory of refusing each (with one 512 KiB ROM beside it),
#     as ratios of building the 40 files. A refusal must stay under a second and 128 MiB.
#
# Usage: bench/cli_archive_bench.sh [path/to/vantrel-cli]      (needs python3 and taskset)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

# Seconds (best of $runs, five unless set) and peak RSS in KiB of the command.
measure() {
    local best_ns=0 kib=0 start end
    for _ in $(seq "${runs:-5}"); do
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
os.makedirs("dense")
with zipfile.ZipFile("set.zip", "w", compression=zipfile.ZIP_DEFLATED) as z, \
        zipfile.ZipFile("dense.zip", "w", compression=zipfile.ZIP_DEFLATED) as d:
    for i in range(40):
        # Compressible as ROMs are: runs and repeats, some noise.
        block = bytes(random.getrandbits(8) for _ in range(4096)) + bytes(4096)
        data = (block * 64)[: 512 * 1024]
        name = "Game %02d.ngp" % i
        open(os.path.join("files", name), "wb").write(data)
        z.writestr(name, data)
        dense = bytes(b & 31 for b in random.randbytes(512 * 1024))
        open(os.path.join("dense", name), "wb").write(dense)
        d.writestr(name, dense)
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

status=0
less() { awk -v s="$1" -v b="$2" 'BEGIN { print (b == 0 || s < b) ? s : b }'; }
# A ZIP's build against the build from its files, run through the command before them:
# best of nine each, by turns, so that other work on the machine weighs on both alike.
compare() {
    local what=$1 folder=$2 zip=$3 target=$4 s
    shift 4
    files_s=0
    zip_s=0
    for _ in $(seq 9); do
        read -r s files_kib < <(runs=1 measure "$@" "$cli" build -o a.gba \
            --emulator vantrel.gba "$folder"/*.ngp)
        files_s=$(less "$s" "$files_s")
        read -r s zip_kib < <(runs=1 measure "$@" "$cli" build -o b.gba --emulator vantrel.gba "$zip")
        zip_s=$(less "$s" "$zip_s")
    done
    cmp a.gba b.gba
    printf '%-24s from 40 files: %6.3f s %7d KiB;  from one ZIP: %6.3f s %7d KiB;  time %s, memory %s\n' \
        "$what" "$files_s" "$files_kib" "$zip_s" "$zip_kib" "$(ratio "$zip_s" "$files_s")" \
        "$(ratio "$zip_kib" "$files_kib")"
    if [[ -n $target ]] && awk -v r="$(ratio "$zip_s" "$files_s")" -v t="$target" \
        'BEGIN { exit !(r > t) }'; then
        echo "$what over the target of $target times the build from the files"
        status=1
    fi
}
# The first two processors the bench may use.
two=$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:2])))')
compare "two processors ($two):" files set.zip 1.6 taskset -c "$two"
compare "dense, two processors:" dense dense.zip "" taskset -c "$two"
compare "dense, every processor:" dense dense.zip ""
compare "every processor:" files set.zip 1.6

for bomb in declared.zip hidden.zip Bomb.ngp.gz; do
    read -r s kib < <(measure "$cli" build -o d.gba --emulator vantrel.gba "$bomb" "files/Game 00.ngp")
    printf '%-12s %8d bytes refused in %6.3f s, %6d KiB;  against 40 files: time %s, memory %s\n' \
        "$bomb" "$(wc -c <"$bomb")" "$s" "$kib" "$(ratio "$s" "$files_s")" "$(ratio "$kib" "$files_kib")"
    if awk -v s="$s" -v k="$kib" 'BEGIN { exit !(s >= 1 || k > 128 * 1024) }'; then
        status=1
    fi
done
exit $status
