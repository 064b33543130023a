/*
 * Checks the bytes the writer produces: entry headers, ROM data padded to 4 bytes, the filler
 * entry, and the status returned when a source or the output fails. Output hands a test's lambda a
 * fresh file and returns the finished contents, which are then compared piece by piece. An entry
 * is a 64-byte header followed by its data, and headers are also decoded again to show that both
 * directions agree.
 */
#include "image/ImageWriter.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "FaultyFile.h"
#include "TempDir.h"
#include "image/EntryHeader.h"
#include "romlist/RomEntry.h"

namespace vantrel {
namespace {

using test::ReadFile;
using test::TempDir;

std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // Taken as unsigned char, since a negative char shifted right would index before the digits.
    for (const unsigned char c : bytes) {
        if (!out.empty()) {
            out.push_back(' ');
        }
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
    }
    return out;
}

// Entry builds a row that points into dir without touching the disk, so a test decides whether and
// when the file exists. The default CRC is nonzero because 0 would mark the entry as a BIOS.
class ImageWriterTest : public ::testing::Test {
  protected:
    RomEntry Entry(std::string name, std::string title, std::int32_t flags = 0,
                   std::int32_t follow = 0, std::uint32_t crc = 0x1234) const {
        RomEntry entry;
        entry.directory = std::make_shared<const std::string>(dir.str());
        entry.fileName = std::move(name);
        entry.title = std::move(title);
        entry.flags = flags;
        entry.followValue = follow;
        entry.crc = crc;
        return entry;
    }
    // Runs `write` against a fresh output file and returns what it wrote.
    template <typename Write>
    std::string Output(Write write) const {
        const auto path = dir.file("out.gba");
        {
            // This scope closes the file before it is read back, so bytes still buffered by stdio
            // are not missed.
            FilePtr out(std::fopen(path.c_str(), "wb"));
            write(out.get());
        }
        return ReadFile(path);
    }
    TempDir dir;
};

TEST_F(ImageWriterTest, HeaderBytesOfAKnownEntry) {
    dir.write("space.ngp", 301, '\x5A');
    const auto entry = Entry("space.ngp", "Space Race", kFlagPalTiming, 300);
    const std::string image =
        Output([&](std::FILE* out) { EXPECT_EQ(WriteEntry(out, entry), WriteStatus::kWritten); });
    ASSERT_EQ(image.size(), 64u + 304u);
    // After the four signature bytes come the length 304 = 0x130, the flags and the follow value
    // 300 = 0x12C, each with its low byte first.
    EXPECT_EQ(Hex(image.substr(0, 16)), "53 4D 53 1A 30 01 00 00 01 00 00 00 2C 01 00 00");
    EXPECT_EQ(image.substr(16, 16), std::string(16, '\0'));
    EXPECT_EQ(image.substr(32, 32), "Space Race" + std::string(22, '\0'));
    EXPECT_EQ(image.substr(64, 301), std::string(301, '\x5A'));
    EXPECT_EQ(image.substr(365), std::string(3, '\0'));
}

TEST_F(ImageWriterTest, HeaderFieldsEncodeLittleEndian) {
    // The 40-character title has to be cut to 31, which leaves the last of its 32 bytes as the
    // terminating zero.
    RomEntry entry = Entry("x", std::string(40, 'T'), kFlagGameGear | kFlagFollowMem, -2, 0);
    entry.flags |= 0x10000;  // only the low 16 bits reach the header
    const auto bytes = EntryHeader::ForEntry(entry, 8).Encode();
    const std::string raw(bytes.begin(), bytes.end());
    EXPECT_EQ(Hex(raw.substr(8, 2)), "24 00");
    EXPECT_EQ(Hex(raw.substr(12, 4)), "FE FF FF FF");
    EXPECT_EQ(raw[16], 1) << "CRC 0 marks a BIOS";
    EXPECT_EQ(raw.substr(32, 31), std::string(31, 'T'));
    EXPECT_EQ(raw[63], '\0');

    const auto decoded = EntryHeader::Decode(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->dataLength, 8u);
    EXPECT_EQ(decoded->flags, 0x24);
    EXPECT_EQ(decoded->followValue, -2);
    EXPECT_EQ(decoded->title, std::string(31, 'T'));
    auto broken = bytes;
    // Byte 3 belongs to the signature; without it the 64 bytes are no header.
    broken[3] = 0;
    EXPECT_FALSE(EntryHeader::Decode(broken));
}

TEST_F(ImageWriterTest, AppendPaddedRoundsWithZeros) {
    for (const std::size_t length : {0u, 1u, 3u, 4u, 0x4000u + 1u, 600'001u}) {
        const auto path = dir.write("in", length, '\x7F');
        const std::string image = Output([&](std::FILE* out) {
            const Copied copied = AppendPadded(out, **OpenFileSource(path));
            EXPECT_EQ(copied.status, WriteStatus::kWritten);
            // The count covers the padding too: 600001 bytes read are reported as 600004.
            EXPECT_EQ(copied.bytes, RoundUp4(std::int64_t(length)));
        });
        ASSERT_EQ(image.size(), std::size_t(RoundUp4(std::int64_t(length)))) << length;
        EXPECT_EQ(image.substr(0, length), std::string(length, '\x7F'));
        EXPECT_EQ(image.substr(length), std::string(image.size() - length, '\0'));
    }
}

TEST_F(ImageWriterTest, MissingFileWritesNothing) {
    dir.write("b.ngp", 8, 'b');
    const std::string image = Output([&](std::FILE* out) {
        EXPECT_EQ(WriteEntry(out, Entry("gone.ngp", "Gone")), WriteStatus::kNotOpened);
        EXPECT_EQ(WriteEntry(out, Entry("b.ngp", "B")), WriteStatus::kWritten);
    });
    ASSERT_EQ(image.size(), 64u + 8u);
    // The image starts with B's entry, so the missing file left not even a header behind.
    EXPECT_EQ(image.substr(32, 2), std::string("B\0", 2));
}

TEST_F(ImageWriterTest, HeaderFollowsTheFileAsItIsAtWriteTime) {
    dir.write("grow.ngp", 10, 'g');
    RomEntry entry = Entry("grow.ngp", "Grow");
    // The stale size stands for 10 bytes rounded up to 12 plus a header; the 21 bytes now on disk
    // need 24, and that is what the header must say.
    entry.size = 12 + 64;  // measured when the file was smaller
    dir.write("grow.ngp", 21, 'g');
    const std::string image =
        Output([&](std::FILE* out) { EXPECT_EQ(WriteEntry(out, entry), WriteStatus::kWritten); });
    ASSERT_EQ(image.size(), 64u + 24u);
    const auto header = EntryHeader::Decode(
        std::span<const std::uint8_t, 64>(reinterpret_cast<const std::uint8_t*>(image.data()), 64));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->dataLength, 24u);
}

TEST_F(ImageWriterTest, ReadErrorIsAFailureNotTheEndOfTheFile) {
    // Longer than one block, so that the last fault below comes after the first one.
    const auto path = dir.write("bad.ngp", kFileBlockSize + 500'000, 'b');
    // Within the first block, and after a whole block was already copied.
    for (const std::int64_t failAfter :
         {std::int64_t{0}, std::int64_t{100}, static_cast<std::int64_t>(kFileBlockSize) + 100}) {
        SCOPED_TRACE(failAfter);
        Output([&](std::FILE* out) {
            const auto source = OpenSourceWithReadFaults(path, {failAfter, {}, {}});
            ASSERT_TRUE(source);
            const Copied copied = AppendPadded(out, **source);
            EXPECT_EQ(copied.status, WriteStatus::kReadFailed);
            EXPECT_EQ(copied.error, std::errc::io_error);
        });
    }
}

TEST_F(ImageWriterTest, EmptyEntryLayout) {
    const std::string image = Output([](std::FILE* out) { EXPECT_TRUE(WriteEmptyEntry(out)); });
    ASSERT_EQ(image.size(), 64u + 0x4000u);
    // The length field is 0x4000, which low byte first reads 00 40 00 00.
    EXPECT_EQ(Hex(image.substr(0, 8)), "53 4D 53 1A 00 40 00 00");
    EXPECT_EQ(image.substr(8, 24), std::string(24, '\0'));
    EXPECT_EQ(image.substr(32, 32), "-- Empty --" + std::string(21, '\0'));
    EXPECT_EQ(image.substr(64), std::string(0x4000, '\xFF'));
}

TEST_F(ImageWriterTest, WriteFailuresAreReported) {
    FilePtr full(std::fopen("/dev/full", "wb"));
    if (!full) {
        GTEST_SKIP() << "no /dev/full here";
    }
    // Without a buffer each write reaches the device at once; otherwise short output would seem to
    // succeed until the flush.
    std::setvbuf(full.get(), nullptr, _IONBF, 0);
    const auto path = dir.write("a.ngp", 100, 'a');
    EXPECT_EQ(WriteEntry(full.get(), Entry("a.ngp", "A")), WriteStatus::kWriteFailed);
    EXPECT_EQ(AppendPadded(full.get(), **OpenFileSource(path)).status, WriteStatus::kWriteFailed);
    EXPECT_FALSE(WriteEmptyEntry(full.get()));
}

}  // namespace
}  // namespace vantrel
