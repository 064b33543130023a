/*
 * Checks that a picture's stored orientation is read from TIFF bytes and from the headers of JPEG,
 * PNG and BMP files. Number, Tiff, Segment and Chunk build those bytes as strings, so a case can
 * damage one field and leave the rest whole. The first test hands bare TIFF structures to
 * ExifOrientation through Of; the second writes whole files into a temporary directory and asks
 * StoredOrientation. Where the orientation is damaged, missing or in a place that is not searched,
 * the expected answer is upright.
 */
#include "formats/exif/ExifOrientation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDir.h"
#include "formats/picture/PictureDecoder.h"
#include "platform/ByteSource.h"

namespace vantrel {
namespace {

using test::TempDir;

// Gives the low `bytes` bytes of the value: 6 in two bytes is 00 06 when big and 06 00 when not.
// `bytes` may be at most 4, or the shift would pass the width of the value.
std::string Number(std::uint32_t value, int bytes, bool big) {
    std::string out;
    for (int i = 0; i < bytes; ++i) {
        const int shift = 8 * (big ? bytes - 1 - i : i);
        out += static_cast<char>(value >> shift & 0xFF);
    }
    return out;
}

// A TIFF structure whose first directory holds a maker's name and then the orientation
// entry, of `type` and `count`.
std::string Tiff(std::uint32_t value, bool big = false, std::uint32_t type = 3,
                 std::uint32_t count = 1, std::uint32_t entries = 2) {
    std::string tiff = big ? "MM" : "II";
    tiff += Number(42, 2, big) + Number(8, 4, big) + Number(entries, 2, big);
    // Four bytes of text fit in the entry's own value field, so the name and its closing zero
    // stand there and no offset is needed.
    tiff += Number(0x010F, 2, big) + Number(2, 2, big) + Number(4, 4, big) + "Cam";
    tiff += '\0';
    tiff += Number(0x0112, 2, big) + Number(type, 2, big) + Number(count, 4, big);
    // A short stands first in its four-byte field in either byte order: a big-endian 6 is 00 06 00
    // 00, not 00 00 00 06.
    tiff += type == 3 ? Number(value, 2, big) + Number(0, 2, big) : Number(value, 4, big);
    return tiff + Number(0, 4, big);
}

int Of(const std::string& tiff) {
    return ExifOrientation(
        std::span(reinterpret_cast<const std::uint8_t*>(tiff.data()), tiff.size()));
}

TEST(ExifOrientationTest, TheTagIsReadInEitherByteOrderAndDamageMeansUpright) {
    for (int value = 1; value <= 8; ++value) {
        EXPECT_EQ(Of(Tiff(value, false)), value);
        EXPECT_EQ(Of(Tiff(value, true)), value);
    }
    // Read as a short, the bytes 00 00 00 06 would give 0, so this holds only if the entry's type
    // decides the width.
    EXPECT_EQ(Of(Tiff(6, true, 4)), 6) << "a long";
    std::string farDirectory = Tiff(6);
    // Byte 4 is the low byte of the directory's offset: 8 becomes 127, past the 38 bytes there
    // are.
    farDirectory[4] = '\x7F';
    std::string wrongMagic = Tiff(6);
    wrongMagic[2] = 43;
    const struct {
        const char* name;
        std::string tiff;
    } upright[] = {
        {"nothing", ""},
        {"a value out of range", Tiff(9)},
        {"none", Tiff(0)},
        {"two values", Tiff(6, false, 3, 2)},
        {"a text", Tiff(6, false, 2)},
        {"a directory past the end", farDirectory},
        {"more entries than bytes", Tiff(6, false, 3, 1, 0xFFFF).substr(0, 30)},
        {"no byte order", "XX" + Tiff(6).substr(2)},
        {"not 42", wrongMagic},
    };
    for (const auto& c : upright) {
        EXPECT_EQ(Of(c.tiff), kOrientationUpright) << c.name;
    }
}

// The length counts its own two bytes but not the marker: the payload "JFIF" gives 6.
std::string Segment(char marker, const std::string& payload) {
    return std::string("\xFF") + marker +
           Number(static_cast<std::uint32_t>(payload.size() + 2), 2, true) + payload;
}

std::string Chunk(const char* type, const std::string& data) {
    // Checksums are not looked at for the orientation.
    return Number(static_cast<std::uint32_t>(data.size()), 4, true) + type + data + "CRC!";
}

TEST(ExifOrientationTest, TheBlockIsFoundAmongTheHeadersOfJpegAndPng) {
    TempDir dir;
    const std::string exif = std::string("Exif\0\0", 6) + Tiff(6, true);
    const std::string png = "\x89PNG\r\n\x1A\n" + Chunk("IHDR", std::string(13, '\0'));
    // The blocks hold 6 or 3, so an expected 1 shows that the block was not used, not that it said
    // upright.
    const struct {
        const char* name;
        std::string bytes;
        PictureFormat format;
        int orientation;
    } cases[] = {
        {"JPEG: after JFIF and XMP",
         "\xFF\xD8" + Segment('\xE0', "JFIF") + Segment('\xE1', "http://ns.adobe.com/xap/1.0/") +
             Segment('\xE1', exif),
         PictureFormat::kJpeg, 6},
        {"JPEG: after the first scan it is not looked for",
         "\xFF\xD8" + Segment('\xDA', "scan") + Segment('\xE1', exif), PictureFormat::kJpeg, 1},
        {"JPEG: a segment running past the end", "\xFF\xD8\xFF\xE1\xFF\xFF" + exif,
         PictureFormat::kJpeg, 1},
        {"PNG: before the pixels", png + Chunk("eXIf", Tiff(3)) + Chunk("IDAT", ""),
         PictureFormat::kPng, 3},
        {"PNG: with the signature JPEG has", png + Chunk("eXIf", exif), PictureFormat::kPng, 6},
        {"PNG: after the pixels it is not looked for",
         png + Chunk("IDAT", "") + Chunk("eXIf", Tiff(3)), PictureFormat::kPng, 1},
        {"BMP", "BM" + exif, PictureFormat::kBmp, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = OpenFileSource(dir.write("picture", c.bytes));
        ASSERT_TRUE(file);
        EXPECT_EQ(StoredOrientation(**file, c.format), c.orientation);
    }
}

}  // namespace
}  // namespace vantrel
