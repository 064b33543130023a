#!/usr/bin/env python3
"""Pictures as programs save them, through `vantrel-cli splash`.

Every kind of BMP that public test suites count as good, made here with ImageMagick or
written byte by byte where it cannot make the kind (4-bit runs, moves, top-down, short
headers with bit fields), converts to the same splash as the same picture saved plainly
as a PNG. JPEG and PNG pictures stored turned, with the Exif orientation (1 to 8) that
turns them back (exiftool for JPEG, an eXIf chunk written here for PNG), convert to the
splash of the upright picture. 16-bit PNGs and palettes with a transparent colour convert
as the same picture in 8-bit RGBA.

Usage: picture_kinds_test.py [LAUNCHER] CLI: the program, after the command that starts it
if it needs one (scripts/wine-run.sh for the Windows build).
"""

import functools
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

CLI = sys.argv[1:]
WIDTH, HEIGHT = 61, 37  # odd, so that rows of every depth are padded
failures = []


def run(*command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, **kwargs)


def png_bytes(width, height, pixels, extra_chunks=b""):
    """An 8-bit RGB (or RGBA) PNG; `extra_chunks` go before the pixels."""
    raw = b"".join(
        b"\0" + bytes(c for p in pixels[y * width:(y + 1) * width] for c in p)
        for y in range(height))
    kind = 6 if len(pixels[0]) == 4 else 2
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, kind, 0, 0, 0)) +
            extra_chunks + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data)))


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


@functools.cache
def splash(path):
    """The raw splash vantrel-cli makes of the picture, or its complaint; each path names
    one picture, so a plain picture is converted once."""
    out = path + ".raw"
    done = subprocess.run(CLI + ["splash", path, "-o", out], capture_output=True)
    if done.returncode != 0:
        return "refused: " + done.stderr.decode(errors="replace").strip()
    with open(out, "rb") as f:
        return f.read()


def expect_same(name, picture, plain):
    got, want = splash(picture), splash(plain)
    if isinstance(want, str):
        failures.append(f"{name}: the plain picture was {want}")
    elif got != want:
        failures.append(f"{name}: " + (got if isinstance(got, str) else "other pixels"))
    else:
        print(f"same as the plain picture: {name}")


def bmp_header(path):
    with open(path, "rb") as f:
        data = f.read()
    size = struct.unpack_from("<I", data, 14)[0]
    if size == 12:
        return size, struct.unpack_from("<H", data, 24)[0], 0
    bits, compression = struct.unpack_from("<HI", data, 28)
    return size, bits, compression


def random_colours(count, rng):
    return [tuple(rng.randrange(256) for _ in range(3)) for _ in range(count)]


# A BMP written byte by byte: the header of `header_size` bytes (12, 40, 108 or 124), then
# masks after a 40-byte header when `masks` is given, the palette, the pixel bytes.
def bmp(width, height, bits, pixel_data, header_size=40, compression=0, palette=(),
        masks=None, top_down=False):
    if header_size == 12:
        info = struct.pack("<IHHHH", 12, width, height, 1, bits)
    else:
        info = struct.pack("<IiiHHIIiiII", header_size, width, -height if top_down else height,
                           1, bits, compression, len(pixel_data), 2835, 2835, len(palette), 0)
        if masks and header_size > 40:
            info += struct.pack("<4I", *masks)
        info = info.ljust(header_size, b"\0")
        if masks and header_size == 40:
            info += struct.pack("<3I", *masks[:3])
    entry = 3 if header_size == 12 else 4
    table = b"".join(bytes((b, g, r, 0)[:entry]) for r, g, b in palette)
    start = 14 + len(info) + len(table)
    return (b"BM" + struct.pack("<IHHI", start + len(pixel_data), 0, 0, start) + info + table +
            pixel_data)


def packed_rows(indices, width, height, bits, top_down=False):
    """Palette indices packed at `bits` a pixel, rows padded to four bytes, bottom-up."""
    out = b""
    for row in range(height):
        y = row if top_down else height - 1 - row
        value, held, line = 0, 0, bytearray()
        for x in range(width):
            value, held = value << bits | indices[y * width + x], held + bits
            if held == 8:
                line.append(value)
                value, held = 0, 0
        if held:
            line.append(value << (8 - held))
        out += bytes(line).ljust((len(line) + 3) // 4 * 4, b"\0")
    return out


def field_rows(pixels, width, height, bits, masks):
    out = b""
    for y in reversed(range(height)):
        line = b""
        for r, g, b in pixels[y * width:(y + 1) * width]:
            value = 0
            for channel, mask in zip((r, g, b), masks):
                shift = (mask & -mask).bit_length() - 1
                value |= (channel >> (8 - bin(mask).count("1"))) << shift
            line += struct.pack("<H" if bits == 16 else "<I", value)
        out += line.ljust((len(line) + 3) // 4 * 4, b"\0")
    return out


def run_length(indices, width, height, bits, skips):
    """Rows coded in runs and stretches as they are, with the moves and ends that `skips`
    asks for where they fall: {(x, y): n} moves n pixels right, "up" two rows up in the same
    column, "row" ends the row there, "end" the picture. Returns the codes and the picture
    they show (None where no code reaches: transparent)."""
    shown = [None] * (width * height)
    codes = bytearray()
    x, row = 0, 0
    while row < height:
        y = height - 1 - row
        skip = skips.get((x, y))
        if skip == "end":
            break
        if skip == "row" or x >= width:
            codes += b"\0\0"
            x, row = 0, row + 1
            continue
        if skip == "up":
            codes += bytes((0, 2, 0, 2))
            row += 2
            continue
        if skip is not None:
            codes += bytes((0, 2, skip, 0))
            x += skip
            continue
        # Up to the next place that asks for something on this row.
        end = min([sx for sx, sy in skips if sy == y and sx > x] + [width])
        ahead = indices[y * width + x:y * width + end]
        if len(ahead) >= 3 and ahead[0] != ahead[1] and ahead[0] != ahead[2]:
            # As they are, an odd count so that bytes and words are padded.
            taken = min(len(ahead) - (len(ahead) + 1) % 2, 5 if bits == 4 else 7)
            data = bytearray()
            for i in range(0, taken, 8 // bits):
                pair = ahead[i:i + 2] + [0] if bits == 4 else ahead[i:i + 1]
                data.append(pair[0] << 4 | pair[1] if bits == 4 else pair[0])
            codes += bytes((0, taken)) + data + (b"\0" if len(data) % 2 else b"")
        else:
            # A run of one index, or at 4 bits of two alternating.
            pattern = ahead[:2] if bits == 4 and len(ahead) > 1 else ahead[:1]
            taken = 1
            while taken < min(len(ahead), 255) and ahead[taken] == pattern[taken % len(pattern)]:
                taken += 1
            codes += bytes((taken, pattern[0] << 4 | pattern[-1] if bits == 4 else pattern[0]))
        shown[y * width + x:y * width + x + taken] = indices[y * width + x:y * width + x + taken]
        x += taken
    codes += b"\0\1"
    return bytes(codes), shown


def bmp_kinds(work, rng):
    palette2 = random_colours(2, rng)
    palette16 = random_colours(16, rng)
    palette200 = random_colours(200, rng)
    corners = [(r, g, b) for r in (0, 255) for g in (0, 255) for b in (0, 255)]
    count = WIDTH * HEIGHT

    def source(name, palette):
        indices = [rng.randrange(len(palette)) for _ in range(count)]
        # Runs too, for the run-length kinds to find.
        for y in range(0, HEIGHT, 3):
            indices[y * WIDTH:y * WIDTH + 20] = [indices[y * WIDTH]] * 20
        pixels = [palette[i] for i in indices]
        return write(os.path.join(work, name + ".png"), png_bytes(WIDTH, HEIGHT, pixels)), \
            indices, pixels

    plain2, _, _ = source("two", palette2)
    plain16, idx16, px16 = source("sixteen", palette16)
    plain200, idx200, px200 = source("many", palette200)
    plain8, _, px8 = source("corners", corners)
    rgb = [tuple(rng.randrange(256) for _ in range(3)) for _ in range(count)]
    plainRgb = write(os.path.join(work, "rgb.png"), png_bytes(WIDTH, HEIGHT, rgb))

    # ImageMagick's own kinds, checked to be what they are meant to be: (name, source,
    # options, header size, bits, compression).
    made = [
        ("1 bit", plain2, ["-type", "Palette", "-compress", "None", "BMP3:"], 40, 1, 0),
        ("4 bits", plain16, ["-type", "Palette", "-compress", "None", "BMP3:"], 40, 4, 0),
        ("8 bits", plain200, ["-type", "Palette", "-compress", "None", "BMP3:"], 40, 8, 0),
        ("8 bits in runs", plain200, ["-type", "Palette", "BMP3:"], 40, 8, 1),
        ("8 bits, old header", plain200, ["-type", "Palette", "BMP2:"], 12, 8, 0),
        ("8 bits, V5 header", plain200, ["-type", "Palette", "-compress", "None", "BMP:"], 124,
         8, 0),
        ("8 bits in runs, V5 header", plain200, ["-type", "Palette", "BMP:"], 124, 8, 1),
        ("16 bits 5-6-5", plain8, ["-define", "bmp:subtype=RGB565", "BMP:"], 124, 16, 3),
        ("16 bits 5-5-5", plain8, ["-define", "bmp:subtype=RGB555", "BMP:"], 124, 16, 3),
        ("24 bits", plainRgb, ["-type", "TrueColor", "BMP3:"], 40, 24, 0),
        ("32 bits", plainRgb, ["-define", "bmp3:alpha=true", "-type", "TrueColorAlpha", "BMP3:"],
         40, 32, 0),
        ("32 bits with alpha, V5 header", plainRgb, ["-type", "TrueColorAlpha", "BMP:"], 124, 32,
         3),
    ]
    for name, plain, options, size, bits, compression in made:
        out = os.path.join(work, name.replace(" ", "_").replace(",", "") + ".bmp")
        run("convert", plain, *options[:-1], options[-1] + out)
        header = bmp_header(out)
        if header != (size, bits, compression):
            failures.append(f"{name}: ImageMagick made {header}, not {(size, bits, compression)}")
            continue
        expect_same(name, out, plain)

    # Written here.
    def here(name, data, plain):
        expect_same(name, write(os.path.join(work, name.replace(" ", "_") + ".bmp"), data),
                    plain)

    here("8 bits, a small palette", bmp(WIDTH, HEIGHT, 8, packed_rows(idx16, WIDTH, HEIGHT, 8),
                                        palette=palette16), plain16)
    here("4 bits, a small palette",
         bmp(WIDTH, HEIGHT, 4, packed_rows(idx16, WIDTH, HEIGHT, 4), palette=palette16[:16]),
         plain16)
    here("8 bits, top-down",
         bmp(WIDTH, HEIGHT, 8, packed_rows(idx200, WIDTH, HEIGHT, 8, top_down=True),
             palette=palette200, top_down=True), plain200)
    here("4 bits, top-down",
         bmp(WIDTH, HEIGHT, 4, packed_rows(idx16, WIDTH, HEIGHT, 4, top_down=True),
             palette=palette16, top_down=True), plain16)
    here("8 bits, V4 header",
         bmp(WIDTH, HEIGHT, 8, packed_rows(idx200, WIDTH, HEIGHT, 8), header_size=108,
             palette=palette200), plain200)
    here("16 bits 5-5-5, no masks",
         bmp(WIDTH, HEIGHT, 16, field_rows(px8, WIDTH, HEIGHT, 16, (0x7C00, 0x3E0, 0x1F))), plain8)
    for name, bits, masks, header in [
        ("16 bits 5-6-5, masks after the header", 16, (0xF800, 0x7E0, 0x1F, 0), 40),
        ("16 bits, the plain masks given", 16, (0x7C00, 0x3E0, 0x1F, 0), 40),
        ("16 bits 5-6-5, V4 header", 16, (0xF800, 0x7E0, 0x1F, 0), 108),
        ("32 bits, masks after the header", 32, (0xFF0000, 0xFF00, 0xFF, 0), 40),
        ("32 bits, masks in another order", 32, (0xFF, 0xFF00, 0xFF0000, 0), 40),
        ("32 bits, V4 header", 32, (0xFF00, 0xFF0000, 0xFF000000, 0), 108),
    ]:
        source_pixels, plain = (px8, plain8) if bits == 16 else (rgb, plainRgb)
        here(name, bmp(WIDTH, HEIGHT, bits, field_rows(source_pixels, WIDTH, HEIGHT, bits, masks),
                       header_size=header, compression=3, masks=masks), plain)
    # Runs with moves over parts of rows and whole rows; what they skip is transparent.
    for bits, palette, indices in [(8, palette200, idx200), (4, palette16, idx16)]:
        for label, skips in [("", {}),
                             (" with moves", {(5, 30): 9, (40, 30): 3, (10, 20): "up",
                                              (0, 9): "up", (50, 1): 11, (33, 5): "row"}),
                             (" ending early", {(30, 2): "end"})]:
            codes, shown = run_length(indices, WIDTH, HEIGHT, bits, skips)
            name = f"RLE{bits}{label}"
            pixels = [(0, 0, 0, 0) if i is None else palette[i] + (255,) for i in shown]
            plain = write(os.path.join(work, name.replace(" ", "_") + ".png"),
                          png_bytes(WIDTH, HEIGHT, pixels))
            # Index 0 is not black, so a skipped pixel drawn in it would show.
            here(name, bmp(WIDTH, HEIGHT, bits, codes, compression=1 if bits == 8 else 2,
                           palette=palette), plain)


def png_kinds(work, rng):
    """16-bit PNGs and palettes with a transparent colour, against 8-bit RGBA."""
    palette = random_colours(15, rng)
    pixels = []
    for i in range(WIDTH * HEIGHT):
        pick = rng.randrange(16)
        pixels.append((0, 0, 0, 0) if pick == 15 else palette[pick] + (255,))
    plain = write(os.path.join(work, "alpha.png"), png_bytes(WIDTH, HEIGHT, pixels))
    for name, options, colour_type, depth in [
        ("PNG, 16 bits with alpha", ["-depth", "16", "PNG64:"], 6, 16),
        ("PNG, a palette with a transparent colour", ["PNG8:"], 3, 8),
    ]:
        out = os.path.join(work, name.replace(" ", "_").replace(",", "") + ".png")
        run("convert", plain, *options[:-1], options[-1] + out)
        with open(out, "rb") as f:
            header = f.read(33)
        made = (header[24], header[25])
        if made != (depth, colour_type):
            failures.append(f"{name}: ImageMagick made depth and colour type {made}")
            continue
        expect_same(name, out, plain)
    opaque = [p[:3] for p in pixels]
    plain_rgb = write(os.path.join(work, "opaque.png"), png_bytes(WIDTH, HEIGHT, opaque))
    out = os.path.join(work, "opaque-16-bits.png")
    run("convert", plain_rgb, "-depth", "16", "PNG48:" + out)
    expect_same("PNG, 16 bits", out, plain_rgb)


# The stored picture of each orientation, from the upright one: what the Exif tag undoes.
STORED = {1: [], 2: ["-flop"], 3: ["-rotate", "180"], 4: ["-flip"], 5: ["-transpose"],
          6: ["-rotate", "-90"], 7: ["-transverse"], 8: ["-rotate", "90"]}


def tiff_orientation(value, big_endian):
    order = ">" if big_endian else "<"
    return ((b"MM" if big_endian else b"II") + struct.pack(order + "HI", 42, 8) +
            struct.pack(order + "H", 2) +
            struct.pack(order + "HHI", 0x010F, 2, 4) + b"Cam\0" +  # a maker, before it
            struct.pack(order + "HHIHH", 0x0112, 3, 1, value, 0) + struct.pack(order + "I", 0))


def orientations(work, rng):
    # Blocks of eight, each of one 15-bit colour: JPEG keeps such blocks exactly however
    # they are turned, and 15-bit colours pass the conversion unchanged.
    w, h = 240, 160
    colours = [tuple((rng.randrange(32) << 3) for _ in range(3)) for _ in range(30 * 20)]
    pixels = [colours[(y // 8) * 30 + x // 8] for y in range(h) for x in range(w)]
    upright = write(os.path.join(work, "upright.png"), png_bytes(w, h, pixels))
    jpeg_options = ["-sampling-factor", "1x1", "-quality", "100"]
    upright_jpeg = os.path.join(work, "upright.jpg")
    run("convert", upright, *jpeg_options, upright_jpeg)
    # Noise of a size that is scaled to fit, stored turned: upright before the fit, and
    # scaled as the upright picture is, to the same bytes.
    nw, nh = 333, 207
    noise = [tuple(rng.randrange(256) for _ in range(3)) for _ in range(nw * nh)]
    noise_upright = write(os.path.join(work, "noise-upright.png"), png_bytes(nw, nh, noise))
    for value, turn in STORED.items():
        stored = os.path.join(work, f"noise-{value}")
        run("convert", noise_upright, *turn, "PNG24:" + stored + ".rgb.png")
        rgb = run("convert", stored + ".rgb.png", "-depth", "8", "rgb:-").stdout
        sw, sh = (nh, nw) if value >= 5 else (nw, nh)
        exif = chunk(b"eXIf", tiff_orientation(value, big_endian=value % 2 == 1))
        png = write(stored + ".png", png_bytes(sw, sh, [tuple(rgb[i:i + 3])
                                                        for i in range(0, len(rgb), 3)], exif))
        expect_same(f"PNG scaled to fit, orientation {value}", png, noise_upright)

    for value, turn in STORED.items():
        stored = os.path.join(work, f"stored-{value}")
        # PNG: the stored pixels with an eXIf chunk in either byte order.
        run("convert", upright, *turn, "PNG24:" + stored + ".rgb.png")
        rgb = run("convert", stored + ".rgb.png", "-depth", "8", "rgb:-").stdout
        sw, sh = (h, w) if value >= 5 else (w, h)
        stored_pixels = [tuple(rgb[i:i + 3]) for i in range(0, len(rgb), 3)]
        exif = chunk(b"eXIf", tiff_orientation(value, big_endian=value % 2 == 0))
        png = write(stored + ".png", png_bytes(sw, sh, stored_pixels, exif))
        expect_same(f"PNG, orientation {value}", png, upright)
        # JPEG: exiftool's Exif segment.
        run("convert", upright, *turn, *jpeg_options, stored + ".jpg")
        run("exiftool", "-q", "-n", f"-Orientation={value}", "-overwrite_original",
            stored + ".jpg")
        # ImageMagick agrees that the stored picture turns upright.
        if (run("convert", stored + ".jpg", "-auto-orient", "rgb:-").stdout !=
                run("convert", upright_jpeg, "rgb:-").stdout):
            failures.append(f"JPEG, orientation {value}: made wrongly")
        expect_same(f"JPEG, orientation {value}", stored + ".jpg", upright_jpeg)


def main():
    missing = [tool for tool in ("convert", "exiftool") if shutil.which(tool) is None]
    if missing:
        print("missing " + ", ".join(missing) + ": scripts/setup.sh installs them")
        return 1
    rng = random.Random(25)
    with tempfile.TemporaryDirectory() as work:
        bmp_kinds(work, rng)
        png_kinds(work, rng)
        orientations(work, rng)
    for failure in failures:
        print("FAILED: " + failure)
    print("every picture kind converts as its plain picture" if not failures else
          f"{len(failures)} picture kinds differ")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
