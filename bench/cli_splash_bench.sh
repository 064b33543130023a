#!/usr/bin/env bash
# Time and peak memory of "vantrel-cli splash" on the worst pictures of up to 50 MB:
# the largest that are still converted, files whose compressed data unpacks far past
# their pixels, a progressive JPEG that repeats its scans up to the decoder's cap, a JPEG
# turned by its Exif orientation, BMPs coded in runs (as saved, and 50 MB of one-pixel
# runs), and pictures refused for their size. Each must finish within 1 s and 128 MiB; the ratios
# are against those bounds, and against a 240 x 160 PNG converted in the same run.
#
# Usage: bench/cli_splash_bench.sh [path/to/vantrel-cli]
# Needs python3 (for the hand-made files), ImageMagick's convert and exiftool; about 400 MB of
# space under $TMPDIR (default /tmp).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

python3 - <<'EOF'
import struct, zlib

def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

def png(width, height, colour, stream):
    header = struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", stream) + chunk(b"IEND", b"")

# 240 x 160 rows, then about 50 GB of zeros in a 50 MB file.
z = zlib.compressobj(9)
stream = z.compress(bytes(160 * 721)) + z.flush(zlib.Z_FULL_FLUSH)
stretch = z.compress(bytes(1 << 20)) + z.flush(zlib.Z_FULL_FLUSH)
count = (50 << 20) // len(stretch)
end = z.flush(zlib.Z_FINISH)[:-4]
adler = zlib.adler32(bytes(160 * 721))
one = zlib.adler32(bytes(1 << 20))
# adler32 of the zeros appended: the first sum stays, the second grows by it per byte.
a, b = adler & 0xFFFF, adler >> 16
n = count * (1 << 20)
b = (b + n * a) % 65521
data = stream + stretch * count + end + struct.pack(">I", (b << 16) | a)
open("inflating.png", "wb").write(png(240, 160, 2, data))

def segment(marker, payload):
    return b"\xff" + bytes([marker]) + struct.pack(">H", len(payload) + 2) + payload

# A grey progressive JPEG as large as a conversion allows, with 64 scans that add nothing.
width = height = 4000
blocks = ((width + 7) // 8) * ((height + 7) // 8)
one_code = bytes([1] + [0] * 15) + b"\x00"
jpeg = b"\xff\xd8" + segment(0xDB, b"\x00" + b"\x01" * 64)
jpeg += segment(0xC2, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")
jpeg += segment(0xC4, b"\x00" + one_code) + segment(0xC4, b"\x10" + one_code)
bits = b"\x00" * (blocks // 8) + (b"\x7f" if blocks % 8 else b"")
jpeg += segment(0xDA, b"\x01\x01\x00\x00\x00\x00") + bits
for _ in range(63):
    jpeg += segment(0xDA, b"\x01\x01\x00\x01\x3f\x00") + bits
open("scans.jpg", "wb").write(jpeg + b"\xff\xd9")

# A 5000 x 5000 BMP coded in runs of one pixel each: 50 MB of codes, every one drawn.
width = height = 5000
codes = (b"\x01\x07" * width + b"\x00\x00") * height + b"\x00\x01"
info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, len(codes), 0, 0, 256, 0)
palette = bytes(range(256)) * 4
start = 14 + len(info) + len(palette)
open("runs-hostile.bmp", "wb").write(b"BM" + struct.pack("<IHHI", start + len(codes), 0, 0, start) +
                                      info + palette + codes)
EOF

convert -size 240x160 gradient:red-blue small.png
convert -size 5000x5000 gradient:red-blue -depth 8 largest.png
convert -size 4000x4000 xc: +noise Random -depth 8 -define png:compression-level=1 noise.png
convert -size 5000x5000 xc: +noise Random -quality 85 largest.jpg
convert -size 4090x4090 xc: +noise Random -type TrueColor bmp3:noise.bmp
convert -size 6000x4500 gradient:red-blue -colors 256 -type Palette -compress None bmp3:palette.bmp
convert -size 6000x4500 gradient:red-blue -colors 256 -type Palette bmp3:runs.bmp
cp largest.jpg turned.jpg
exiftool -q -n -Orientation=6 -overwrite_original turned.jpg
convert -size 6000x6000 gradient:red-blue -quality 90 refused-memory.jpg
convert -size 8000x8000 gradient:red-blue -depth 8 refused-pixels.png

# Seconds and peak RSS in KiB, from getrusage of the child; the exit code is ignored.
measure() {
    /usr/bin/time -f "%e %M" -o usage.txt "$cli" splash "$1" -o out.raw >/dev/null 2>err.txt ||
        true
    tail -n 1 usage.txt
}

read -r base_s base_kib < <(measure small.png)
printf '%-20s %7s %6s %9s %7s %7s  %s\n' picture MB seconds "peak MiB" "/ 1 s" "/128MiB" result
fail=0
for picture in small.png largest.png noise.png inflating.png largest.jpg turned.jpg scans.jpg \
    noise.bmp palette.bmp runs.bmp runs-hostile.bmp refused-memory.jpg refused-pixels.png; do
    read -r seconds kib < <(measure "$picture")
    result=$(if [[ -s err.txt ]]; then tail -n 1 err.txt; else echo converted; fi)
    mib=$(awk -v k="$kib" 'BEGIN { printf "%.1f", k / 1024 }')
    printf '%-20s %7.1f %6.2f %9s %7.2f %7.2f  %s\n' "$picture" \
        "$(awk -v b="$(stat -c %s "$picture")" 'BEGIN { print b / 1048576 }')" "$seconds" "$mib" \
        "$seconds" "$(awk -v k="$kib" 'BEGIN { print k / 131072 }')" "$result"
    if awk -v s="$seconds" -v k="$kib" 'BEGIN { exit !(s > 1.0 || k > 131072) }'; then
        fail=1
    fi
done
printf 'baseline: the 240 x 160 PNG, %.2f s, %.1f MiB\n' "$base_s" \
    "$(awk -v k="$base_kib" 'BEGIN { print k / 1024 }')"
if ((fail)); then
    echo "FAIL: a picture took more than 1 s or 128 MiB" >&2
    exit 1
fi
