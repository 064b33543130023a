/*
 * Builds BMP, JPEG and PNG files byte by byte, decodes them through DecodePicture, and checks the
 * pixels or the fault and reason that come back. Each builder returns a whole file as a string,
 * which a test may then cut or patch at a fixed offset to damage one thing. The fixture's Decode
 * writes the string to a temporary file and decodes it under a memory limit. Outside Windows the
 * last test decodes in a forked child, so that the peak memory of that one decoding can be
 * measured.
 */
#include "formats/picture/PictureDecoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/ByteSource.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vantrel {
namespace {

using test::TempDir;

constexpr std::size_t kLimit = 120 << 20;

// Keeps the low 16 bits and drops the rest, lower byte first: 0x1234 gives 34 12. Put32 builds on
// this, low half first.
void Put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}
void Put32(std::string& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
void PutBig32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>(value >> shift & 0xFF);
    }
}

using Rgba = std::array<std::uint8_t, 4>;

// Colours every kind of BMP holds exactly: the corners of the colour cube first.
const std::vector<Rgba> kColours = {
    {0, 0, 0, 255},       {255, 255, 255, 255}, {255, 0, 0, 255},   {0, 255, 0, 255},
    {0, 0, 255, 255},     {255, 255, 0, 255},   {0, 255, 255, 255}, {255, 0, 255, 255},
    {12, 34, 56, 255},    {200, 100, 50, 255},  {1, 2, 3, 255},     {99, 98, 97, 255},
    {128, 128, 128, 255}, {7, 77, 177, 255},    {250, 5, 130, 255}, {64, 32, 16, 255},
};

// One variant for Bmp to write. With bit depths up to 8, `colours` may not pass what an index can
// hold, 2 for 1 bit. At 16 bits it stays at 8, because only the first eight colours, made of 0 and
// 255, survive five or six bits a channel. `topDown` needs a header larger than 12 bytes, since
// the old one is written without a sign for the height.
struct BmpKind {
    const char* name;
    std::uint32_t bits;
    std::uint32_t headerSize;
    std::uint32_t compression;           // 0 none, 3 bit fields
    std::array<std::uint32_t, 4> masks;  // red, green, blue, alpha, for bit fields
    bool topDown;
    std::size_t colours;  // how many of kColours the picture uses
};

constexpr int kWidth = 7;  // rows of every depth need padding
constexpr int kHeight = 3;

// Steps by 3 along a row and by 5 down a column, so that mirrored or shifted pixels show: with 16
// colours (1,0) has entry 3 and (0,1) entry 5. Bmp and the test both ask here, which keeps the
// written and the expected picture the same.
std::size_t ColourAt(const BmpKind& kind, int x, int y) {
    return static_cast<std::size_t>(x * 3 + y * 5) % kind.colours;
}
// The sum may pass 255 and then wraps: (6,2) gives 280, stored as 24. That does no harm, since the
// expected value is computed the same way.
std::uint8_t AlphaAt(int x, int y) {
    return static_cast<std::uint8_t>(x * 40 + y * 20);
}

// Places each channel where its mask says, keeping its top bits: red 255 under 0xF800 loses 3 bits
// to become 31 and moves up 11, giving 0xF800. A mask must be one unbroken stretch of at most 8
// bits, or the shift by 8 - bits would be negative.
std::uint32_t Pack(const Rgba& colour, const std::array<std::uint32_t, 4>& masks,
                   std::uint8_t alpha) {
    std::uint32_t pixel = 0;
    for (std::size_t c = 0; c < 4; ++c) {
        const std::uint32_t mask = masks[c];
        // A channel without a mask is left out. The search below for the lowest set bit would
        // never find one in 0.
        if (mask == 0) {
            continue;
        }
        int shift = 0;
        while (!(mask >> shift & 1)) {
            ++shift;
        }
        const int bits = __builtin_popcount(mask);
        pixel |= static_cast<std::uint32_t>((c == 3 ? alpha : colour[c]) >> (8 - bits)) << shift;
    }
    return pixel;
}

// Puts together the file header, the info header, the palette if there is one, and the rows.
// `info` gathers everything between the file header and the pixels, because the offset to the
// pixels is taken from its size.
std::string Bmp(const BmpKind& kind) {
    const bool core = kind.headerSize == 12;
    const bool palette = kind.bits <= 8;
    std::string info;
    Put32(info, kind.headerSize);
    if (core) {
        Put16(info, kWidth);
        Put16(info, kHeight);
        Put16(info, 1);
        Put16(info, kind.bits);
    } else {
        Put32(info, kWidth);
        // A negative height is how a BMP says that its first stored row is the top one.
        Put32(info, static_cast<std::uint32_t>(kind.topDown ? -kHeight : kHeight));
        Put16(info, 1);
        Put16(info, kind.bits);
        Put32(info, kind.compression);
        Put32(info, 0);
        Put32(info, 2835);
        Put32(info, 2835);
        Put32(info, palette ? static_cast<std::uint32_t>(kind.colours) : 0);
        Put32(info, 0);
        // Here `info` holds 40 bytes, so a 40-byte header skips this loop. The 124-byte one takes
        // four masks, reaching 56 bytes, and is then filled up with zeros.
        for (std::size_t i = 0; i < 4 && info.size() < kind.headerSize; ++i) {
            Put32(info, kind.compression == 3 ? kind.masks[i] : 0);
        }
        info.resize(kind.headerSize, '\0');
        // The short header has no room for masks, so three follow it as separate values, with none
        // for alpha.
        if (kind.headerSize == 40 && kind.compression == 3) {
            for (std::size_t i = 0; i < 3; ++i) {
                Put32(info, kind.masks[i]);
            }
        }
    }
    if (palette) {
        // The old header has no count: its palette is always full.
        const std::size_t entries = core ? std::size_t{1} << kind.bits : kind.colours;
        for (std::size_t i = 0; i < entries; ++i) {
            // Entries past the colours in use are black. With the old header at 8 bits that is 16
            // colours and then 240 black ones.
            const Rgba colour = i < kind.colours ? kColours[i] : Rgba{};
            info += static_cast<char>(colour[2]);
            info += static_cast<char>(colour[1]);
            info += static_cast<char>(colour[0]);
            // Entries take four bytes after the newer headers and three after the old one. A wrong
            // size would shift each colour after the first.
            if (!core) {
                info += '\0';
            }
        }
    }
    std::string pixels;
    for (int row = 0; row < kHeight; ++row) {
        // Stored from the bottom up, row 0 of the file is y = 2 of the picture.
        const int y = kind.topDown ? row : kHeight - 1 - row;
        std::string line;
        std::uint32_t bitsHeld = 0;
        int bitCount = 0;
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t index = ColourAt(kind, x, y);
            const Rgba& colour = kColours[index];
            switch (kind.bits) {
                case 1:
                case 4:
                case 8:
                    // The leftmost pixel ends up in the highest bits: at 4 bits the indices 0 and
                    // 3 make the byte 0x03.
                    bitsHeld = bitsHeld << kind.bits | static_cast<std::uint32_t>(index);
                    bitCount += static_cast<int>(kind.bits);
                    if (bitCount == 8) {
                        line += static_cast<char>(bitsHeld);
                        bitsHeld = 0;
                        bitCount = 0;
                    }
                    break;
                case 16:
                    Put16(line, Pack(colour,
                                     kind.compression == 3
                                         ? kind.masks
                                         : std::array<std::uint32_t, 4>{0x7C00, 0x3E0, 0x1F, 0},
                                     0));
                    break;
                case 24:
                    line += static_cast<char>(colour[2]);
                    line += static_cast<char>(colour[1]);
                    line += static_cast<char>(colour[0]);
                    break;
                case 32:
                    if (kind.compression == 3) {
                        Put32(line, Pack(colour, kind.masks, AlphaAt(x, y)));
                    } else {
                        // The fourth byte means nothing here.
                        Put32(line, Pack(colour, {0xFF0000, 0xFF00, 0xFF, 0}, 0) | 0x5A000000);
                    }
                    break;
            }
        }
        if (bitCount > 0) {
            // Seven pixels leave a byte part full at 1 and 4 bits. Its bits move to the top: at 1
            // bit, seven held bits move up by one.
            line += static_cast<char>(bitsHeld << (8 - bitCount));
        }
        // Rows end on a multiple of four bytes: 21 bytes at 24 bits grow to 24, and 28 bytes at 32
        // bits stay as they are.
        line.resize((line.size() + 3) / 4 * 4, '\0');
        pixels += line;
    }
    std::string file = "BM";
    // The 14 is the file header itself: two letters, the file's size, a zero field and the offset
    // to the pixels, four bytes each.
    Put32(file, static_cast<std::uint32_t>(14 + info.size() + pixels.size()));
    Put32(file, 0);
    Put32(file, static_cast<std::uint32_t>(14 + info.size()));
    return file + info + pixels;
}

class PictureDecoderTest : public ::testing::Test {
  protected:
    // Passes the bytes through a real file, under the same name each time, so a test can call this
    // in a loop without gathering files. The result is used after the source is closed, so it has
    // to own its pixels.
    PictureResult Decode(const std::string& bytes, std::size_t limit = kLimit) {
        const auto file = OpenFileSource(dir.write("picture", bytes));
        return DecodePicture(**file, limit);
    }
    TempDir dir;
};

TEST_F(PictureDecoderTest, EveryUncompressedKindOfBmpGivesItsPixels) {
    const BmpKind kinds[] = {
        {"1 bit", 1, 40, 0, {}, false, 2},
        {"4 bits, top-down", 4, 40, 0, {}, true, 16},
        {"8 bits", 8, 40, 0, {}, false, 16},
        {"8 bits, old header", 8, 12, 0, {}, false, 16},
        {"16 bits", 16, 40, 0, {}, false, 8},
        {"16 bits 5-6-5, top-down", 16, 40, 3, {0xF800, 0x7E0, 0x1F, 0}, true, 8},
        {"24 bits", 24, 40, 0, {}, false, 16},
        {"24 bits, top-down", 24, 40, 0, {}, true, 16},
        {"24 bits, old header", 24, 12, 0, {}, false, 16},
        {"32 bits", 32, 40, 0, {}, false, 16},
        {"32 bits with alpha", 32, 124, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, false, 16},
        {"32 bits, masks after the header", 32, 40, 3, {0xFF, 0xFF00, 0xFF0000, 0}, true, 16},
    };
    for (const BmpKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const PictureResult result = Decode(Bmp(kind));
        ASSERT_TRUE(result.picture) << result.reason;
        ASSERT_EQ(result.picture->width, kWidth);
        ASSERT_EQ(result.picture->height, kHeight);
        // Only a kind with an alpha mask keeps the stored alpha; the others must come out opaque,
        // even the 32-bit one whose fourth byte is 0x5A. Colours are compared unscaled, so a
        // decoder that multiplied them by alpha would fail here.
        const bool alpha = kind.masks[3] != 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                Rgba expected = kColours[ColourAt(kind, x, y)];
                expected[3] = alpha ? AlphaAt(x, y) : 255;
                Rgba got;
                // The result has its top row first and no padding between rows, whatever order the
                // file used: (1,2) begins at byte (2 * 7 + 1) * 4 = 60.
                std::memcpy(got.data(), &result.picture->rgba[(y * kWidth + x) * 4u], 4);
                ASSERT_EQ(got, expected) << x << "," << y;
            }
        }
    }
}

// A 4 x 2 BMP coded in runs at `bits` (8 or 4): palette entry 0 grey, entry 1 red.
std::string RunLengthBmp(const std::string& codes, std::uint32_t bits = 8, int height = 2) {
    std::string info;
    Put32(info, 40);
    Put32(info, 4);
    Put32(info, static_cast<std::uint32_t>(height));
    Put16(info, 1);
    Put16(info, bits);
    // The compression has to agree with the depth: 1 stands for runs of 8-bit indices, 2 for runs
    // of 4-bit ones.
    Put32(info, bits == 8 ? 1 : 2);
    Put32(info, static_cast<std::uint32_t>(codes.size()));
    Put32(info, 0);
    Put32(info, 0);
    Put32(info, 2);
    Put32(info, 0);
    // Blue comes first in an entry, so 00 00 FF 00 is red. The length is given because the literal
    // holds zero bytes.
    info += std::string("\x80\x80\x80\x00\x00\x00\xFF\x00", 8);
    std::string file = "BM";
    Put32(file, static_cast<std::uint32_t>(14 + info.size() + codes.size()));
    Put32(file, 0);
    Put32(file, static_cast<std::uint32_t>(14 + info.size()));
    return file + info + codes;
}

TEST_F(PictureDecoderTest, RunLengthBmpsDrawOnlyInsideThePicture) {
    const Rgba grey{0x80, 0x80, 0x80, 255};
    const Rgba red{255, 0, 0, 255};
    const Rgba none{0, 0, 0, 0};
    struct Case {
        const char* name;
        std::string bmp;
        std::vector<Rgba> pixels;  // from the top left
    };
    // The code that ends the picture: a zero, then 1. Cases leave it off to show what happens
    // without it.
    const std::string end("\0\1", 2);
    // Codes start at the bottom row while the expected pixels start at the top. In the first case
    // 02 01 draws two red pixels below, 00 00 goes up a row, and 09 00 asks for nine grey ones, of
    // which four fit. In the second 00 02 01 01 moves to x = 1 in the top row, and 00 03 copies
    // three indices, with a zero after them to make the count of bytes even. Pixels no code
    // reaches stay transparent.
    const Case cases[] = {
        {"a run of 8 bits, an end of row, a run past the end of its row",
         RunLengthBmp(std::string("\x02\x01\x00\x00\x09\x00", 6) + end),
         {grey, grey, grey, grey, red, red, none, none}},
        {"a move right and up, then as they are, padded",
         RunLengthBmp(std::string("\x00\x02\x01\x01\x00\x03\x01\x00\x01\x00", 10) + end),
         {none, red, grey, red, none, none, none, none}},
        {"4 bits: a run of two alternating, as they are with a half byte unused",
         RunLengthBmp(std::string("\x03\x10\x00\x00\x00\x03\x01\x10", 8) + end, 4),
         {grey, red, red, none, red, grey, red, none}},
        {"the picture ends early",
         RunLengthBmp(std::string("\x01\x01", 2) + end),
         {none, none, none, none, red, none, none, none}},
        {"codes after the last row are never read",
         RunLengthBmp(std::string("\x00\x00\x00\x00\xFF\x01", 6)),
         {none, none, none, none, none, none, none, none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureResult result = Decode(c.bmp);
        ASSERT_TRUE(result.picture) << result.reason;
        // The size is checked first, as the loop below reads from the picture by the length of the
        // expected list.
        ASSERT_EQ(result.picture->rgba.size(), c.pixels.size() * 4);
        for (std::size_t i = 0; i < c.pixels.size(); ++i) {
            Rgba got;
            std::memcpy(got.data(), &result.picture->rgba[i * 4], 4);
            EXPECT_EQ(got, c.pixels[i]) << i;
        }
    }

    std::string topDown = RunLengthBmp(end);
    // Offset 22 is the height, after 14 bytes of file header and 8 of info header. The four bytes
    // are -2, lowest first.
    topDown.replace(22, 4, std::string("\xFE\xFF\xFF\xFF", 4));
    std::string sixteen = RunLengthBmp(end);
    // Offset 28 is the low byte of the bit depth. The compression still says runs of 8 bits, so
    // the two disagree.
    sixteen[28] = 16;
    // "no end" stops while rows are still open, which is what sets it apart from the accepted case
    // whose codes run on after the last row. The stretch promises five indices and holds two. The
    // moves go to x = 5 in a width of 4, and to the third row of two.
    const struct {
        const char* name;
        std::string bmp;
        PictureFault fault;
        std::string reason;
    } refused[] = {
        {"no end", RunLengthBmp(std::string("\x02\x01", 2)), PictureFault::kCutShort,
         "the BMP picture is cut short"},
        {"cut short inside a stretch", RunLengthBmp(std::string("\x00\x05\x01\x01", 4)),
         PictureFault::kCutShort, "the BMP picture is cut short"},
        {"a move past the right", RunLengthBmp(std::string("\x00\x02\x05\x00", 4) + end),
         PictureFault::kDamaged, "the BMP picture is damaged: a move leaves the picture"},
        {"a move past the top", RunLengthBmp(std::string("\x00\x02\x01\x02", 4) + end),
         PictureFault::kDamaged, "the BMP picture is damaged: a move leaves the picture"},
        {"top-down", topDown, PictureFault::kDamaged,
         "the BMP picture is damaged: run-length coded from the top down"},
        {"runs at 16 bits", sixteen, PictureFault::kDamaged,
         "the BMP picture is damaged: run-length coded at 16 bits"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const PictureResult result = Decode(c.bmp);
        EXPECT_FALSE(result.picture);
        EXPECT_EQ(result.fault, c.fault);
        EXPECT_EQ(result.reason, c.reason);
    }
}

// The length is big-endian and counts its own two bytes: a payload of 6 gives 00 08.
std::string Segment(std::uint8_t marker, const std::string& payload) {
    std::string out = {'\xFF', static_cast<char>(marker)};
    out += static_cast<char>((payload.size() + 2) >> 8);
    out += static_cast<char>((payload.size() + 2) & 0xFF);
    return out + payload;
}

// An 8 x 8 grey progressive JPEG: its DC scan, then `acScans` scans that add nothing.
std::string ProgressiveJpeg(int acScans) {
    // A Huffman table with a single code, one bit long, that stands for the value 0: sixteen
    // counts by length, then the value. The last zero is that value, not one more count.
    const std::string oneCode = std::string("\x01", 1) + std::string(15, '\0') + '\0';
    std::string jpeg = "\xFF\xD8";
    jpeg += Segment(0xDB, '\0' + std::string(64, '\x01'));
    jpeg += Segment(0xC2, std::string("\x08\x00\x08\x00\x08\x01\x01\x11\x00", 9));
    jpeg += Segment(0xC4, '\0' + oneCode);
    jpeg += Segment(0xC4, '\x10' + oneCode);
    // In the scan's one data byte the first bit, 0, is the code, here a difference of nothing; the
    // ones after it are filling.
    jpeg += Segment(0xDA, std::string("\x01\x01\x00\x00\x00\x00", 6)) + '\x7F';
    for (int i = 0; i < acScans; ++i) {
        // Covers coefficients 1 to 63 (0x3F). The same single code now means that the block has no
        // more of them, so each scan costs 11 bytes and changes no pixel.
        jpeg += Segment(0xDA, std::string("\x01\x01\x00\x01\x3F\x00", 6)) + '\x7F';
    }
    return jpeg + "\xFF\xD9";
}

std::string PngChunk(const char* type, const std::string& data) {
    std::string chunk;
    PutBig32(chunk, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    // The checksum covers the type and the data but not the length, so the length is written
    // before `body` is made.
    const auto crc =
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    chunk += body;
    PutBig32(chunk, static_cast<std::uint32_t>(crc));
    return chunk;
}

// A 240 x 160 grey PNG whose compressed data goes on, past its rows, with `extra` MiB of
// zeros: a small file that unpacks into far more than its picture.
std::string InflatingPng(int extraMiB) {
    constexpr int kPngWidth = 240;
    constexpr int kPngHeight = 160;
    std::string rows;
    for (int y = 0; y < kPngHeight; ++y) {
        // Each row starts with its filter byte, 0 for none, so the rows take 160 * 241 bytes.
        rows += '\0';
        for (int x = 0; x < kPngWidth; ++x) {
            rows += static_cast<char>(x + y);
        }
    }
    const std::string zeros(1 << 20, '\0');
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 9), Z_OK);
    std::string out;
    // Compresses one piece in a single call and returns just what that call wrote. The stream `z`
    // carries on between calls, so they must run in the order of the file: rows, zeros, end.
    const auto run = [&z](const std::string& in, int flush) {
        std::vector<char> buffer(deflateBound(&z, static_cast<uLong>(in.size())) + 64);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        z.next_out = reinterpret_cast<Bytef*>(buffer.data());
        z.avail_out = static_cast<uInt>(buffer.size());
        deflate(&z, flush);
        return std::string(buffer.data(), buffer.size() - z.avail_out);
    };
    out = run(rows, Z_FULL_FLUSH);
    // After a full flush each stretch of zeros stands alone, so one can be repeated.
    const std::string stretch = run(zeros, Z_FULL_FLUSH);
    std::string end = run("", Z_FINISH);
    deflateEnd(&z);
    // The checksum at the end of the stream must cover the unpacked bytes as repeated here, but
    // deflate saw the zeros once. So it is worked out apart, from the rows and then one stretch at
    // a time, without unpacking anything.
    uLong adler =
        adler32(1, reinterpret_cast<const Bytef*>(rows.data()), static_cast<uInt>(rows.size()));
    const uLong zerosAdler =
        adler32(1, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size()));
    for (int i = 0; i < extraMiB; ++i) {
        out += stretch;
        adler = adler32_combine(adler, zerosAdler, static_cast<z_off_t>(zeros.size()));
    }
    // Takes off the four checksum bytes deflate wrote, to put the combined one in their place.
    // With no extra stretch even the one deflate saw is left out.
    end.resize(end.size() - 4);
    out += end;
    PutBig32(out, static_cast<std::uint32_t>(adler));

    std::string header;
    PutBig32(header, kPngWidth);
    PutBig32(header, kPngHeight);
    header += std::string("\x08\x00\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", out) +
           PngChunk("IEND", "");
}

TEST_F(PictureDecoderTest, HostilePicturesAreRefusedWithTheirReason) {
    BmpKind plain{"24 bits", 24, 40, 0, {}, false, 16};
    std::string huge = Bmp(plain);
    // Offset 18 is the width and 22 the height. 64000000 pixels pass the bound, though the file
    // still holds just three short rows.
    huge.replace(18, 8, std::string("\x40\x1F\x00\x00\x40\x1F\x00\x00", 8));  // 8000 x 8000
    std::string hugePng = InflatingPng(0);
    // The size follows the 8-byte signature, the length and the type, at offset 16. 100000 x
    // 100000 does not fit in 32 bits, so a product taken in that width would come out wrong. The
    // chunk's checksum is still that of the old size.
    hugePng.replace(16, 8, std::string("\x00\x01\x86\xA0\x00\x01\x86\xA0", 8));
    std::string huffman = "\xFF\xD8";
    // Sixteen code lengths with 17 codes each make 272, with as many values behind them, so the
    // segment itself is whole and just the count is wrong.
    huffman += Segment(0xC4, '\0' + std::string(16, '\x11') + std::string(16 * 17, '\x01'));
    huffman += Segment(0xC0, std::string("\x08\x00\x08\x00\x08\x01\x01\x11\x00", 9)) + "\xFF\xD9";
    struct Case {
        const char* name;
        std::string bytes;
        PictureFault fault;
        std::string reason;
    };
    // The 54 bytes are exactly the two headers of the BMP, and 70 stop inside its first row of 24.
    // Cutting 12 bytes from the JPEG leaves one byte, 0xFF, of its last scan.
    const Case cases[] = {
        {"a BMP cut short after its header", Bmp(plain).substr(0, 54), PictureFault::kCutShort,
         "the BMP picture is cut short"},
        {"a BMP cut short in its pixels", Bmp(plain).substr(0, 70), PictureFault::kCutShort,
         "the BMP picture is cut short"},
        {"a BMP of too many pixels", huge, PictureFault::kTooLarge,
         "the picture has more than 40000000 pixels"},
        {"a PNG of too many pixels", hugePng, PictureFault::kTooLarge,
         "the picture has more than 40000000 pixels"},
        {"a JPEG with more than 256 Huffman codes", huffman, PictureFault::kDamaged,
         "the JPEG picture is damaged: Bogus Huffman table definition"},
#ifndef _WIN32
        {"a JPEG that repeats empty scans", ProgressiveJpeg(1000), PictureFault::kDamaged,
         "the JPEG picture is damaged: more than 64 scans"},
#endif
        {"a JPEG cut short", ProgressiveJpeg(3).substr(0, ProgressiveJpeg(3).size() - 12),
         PictureFault::kCutShort, "the JPEG picture is cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureResult result = Decode(c.bytes);
        EXPECT_FALSE(result.picture);
#ifdef _WIN32
        // The system's decoders say less, and bound the scans themselves.
        if (c.fault != PictureFault::kCutShort) {
            EXPECT_NE(result.fault, PictureFault::kNone);
            EXPECT_FALSE(result.reason.empty());
            continue;
        }
#endif
        EXPECT_EQ(result.fault, c.fault);
        EXPECT_EQ(result.reason, c.reason);
    }
    // The same JPEG with a few scans is whole.
    const PictureResult few = Decode(ProgressiveJpeg(3));
    // Shows that the refusal above comes from the number of scans and not from the hand-made
    // tables, which are the same here.
    ASSERT_TRUE(few.picture) << few.reason;
    EXPECT_EQ(few.picture->width, 8);
}

TEST_F(PictureDecoderTest, PicturesLargerThanTheMemoryLimitAreRefusedBeforeDecoding) {
    BmpKind plain{"24 bits", 24, 40, 0, {}, false, 16};
    const std::string bmp = Bmp(plain);
    EXPECT_TRUE(Decode(bmp, kLimit).picture);
    // 84 bytes is just the size of the finished RGBA pixels. The same file passes under kLimit, so
    // the refusal can only come from the limit.
    const PictureResult refused = Decode(bmp, kWidth * kHeight * 4);
    EXPECT_EQ(refused.fault, PictureFault::kTooLarge);
    EXPECT_EQ(refused.reason, "the picture needs too much memory to convert");
}

#ifndef _WIN32
// The peak memory of `work` run in a child, beyond what the child started with, in KiB.
template <typename Work>
long PeakGrowthKiB(Work work) {
    // Output still in the buffers would be copied into the child by fork and could be written
    // twice.
    std::fflush(nullptr);
    long startKiB = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        long pages = 0;
        long resident = 0;
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) == 2) {
            // The second number is the resident size in pages: 500 pages of 4096 bytes are 2000
            // KiB. If it cannot be read the start stays 0, which makes the growth look larger, not
            // smaller.
            startKiB = resident * (sysconf(_SC_PAGESIZE) / 1024);
        }
        std::fclose(statm);
    }
    const pid_t child = fork();
    if (child == 0) {
        // The child leaves at once, without running the destructors or exit handlers it shares
        // with the parent, such as that of the temporary directory. An expectation failing in the
        // child would not reach the parent, so the outcome travels as the exit code.
        _exit(work() ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    EXPECT_EQ(wait4(child, &status, 0, &usage), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed";
    // wait4 reports this child alone, so earlier children do not count. Linux gives ru_maxrss in
    // KiB, the unit of the start value.
    return usage.ru_maxrss - startKiB;
}

TEST_F(PictureDecoderTest, APngThatInflatesFarPastItsPixelsDecodesInLittleMemory) {
    const std::string png = InflatingPng(1024);  // 1 GiB of zeros behind the rows
    // Makes sure the file really is small, since otherwise the growth measured below would say
    // little about unpacking.
    ASSERT_LT(png.size(), 2u << 20);
    const std::string path = dir.write("inflating.png", png);
    const long growth = PeakGrowthKiB([&path] {
        const auto file = OpenFileSource(path);
        const PictureResult result = DecodePicture(**file, kLimit);
        // Byte 4 is the red of the second pixel, whose grey is x + y = 1, so a picture left blank
        // would not pass.
        return result.picture && result.picture->width == 240 && result.picture->rgba[4] == 1;
    });
    // The pixels take 240 * 160 * 4 bytes, about 150 KiB. 16 MiB leaves room for the decoder's own
    // needs but not for a decoder that keeps the zeros.
    EXPECT_LT(growth, 16 * 1024) << "KiB";
}
#endif

}  // namespace
}  // namespace vantrel
