/*
 * Checks how an image file is taken apart again: where the emulator ends, whether a splash screen
 * follows, which entries come after it, and what is reported when the chain breaks or the disk
 * fails. The tests assemble images in memory from encoded headers and filler, write them to a
 * temporary folder and open them with ImageReader. A layout comes either from a known emulator
 * length or from a search through the file, and its first entry offset is where ReadEntries can
 * start. A separate test covers the text made from an entry's flag bits.
 */
#include "image/ImageReader.h"

#include <gtest/gtest.h>

#include "FaultyFile.h"
#include "TempDir.h"
#include "image/ImageWriter.h"

namespace vantrel {
namespace {

using test::TempDir;

// A header and `length` bytes of `fill`.
std::string Entry(std::string title, std::uint32_t length, char fill = 'r',
                  std::uint8_t marker = 0) {
    EntryHeader header;
    header.dataLength = length;
    header.biosMarker = marker;
    header.title = std::move(title);
    const auto bytes = header.Encode();
    // Nothing is padded here, so a length that is no multiple of 4 would yield a broken chain; the
    // tests pass multiples of 4 and do any damage to the finished bytes.
    return std::string(bytes.begin(), bytes.end()) + std::string(length, fill);
}

// Pixels with bit 15 clear that are not all one colour.
std::string Splash() {
    std::string pixels(kSplashSize, '\0');
    for (std::size_t i = 0; i < pixels.size(); i += 2) {
        // Just the even, low bytes are set, up to 250; the high bytes stay 0, which keeps bit 15
        // clear.
        pixels[i] = static_cast<char>(i % 251);
    }
    return pixels;
}

TEST(ImageReaderTest, FindsTheLayoutWithAndWithoutTheEmulatorImage) {
    const std::string emulator = std::string(1002, 'E') + std::string(2, '\0');
    const std::string entries =
        Entry("", 8, 'b', 1) + Entry("Game", 16) + Entry(kEmptyEntryTitle, 16, '\xFF');
    struct Case {
        const char* name;
        std::string image;
        std::int64_t emulatorLength;  // as measured, before rounding
        std::optional<std::int64_t> splashAt;
        std::int64_t firstEntry;
        bool foundByLooking;  // also without the emulator image
    };
    const std::vector<Case> cases = {
        {"entries right after the emulator", emulator + entries, 1002, std::nullopt, 1004, true},
        {"a splash screen between", emulator + Splash() + entries, 1002, 1004, 1004 + kSplashSize,
         true},
        {"no entries at all", emulator, 1002, std::nullopt, 1004, false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("image.gba", c.image);
        auto image = ImageReader::Open(path);
        ASSERT_TRUE(image);
        // The measured length 1002 goes in, and the reader has to round it up to 1004 before it
        // looks for a splash screen or an entry.
        const LayoutResult known = image->LayoutAfterEmulator(c.emulatorLength);
        ASSERT_TRUE(known.layout) << known.damage.problem;
        EXPECT_EQ(known.layout->splashAt, c.splashAt);
        EXPECT_EQ(known.layout->firstEntry, c.firstEntry);
        EXPECT_FALSE(known.layout->inferred);

        // With no length to go by, entries are the evidence for a layout, so the image that is all
        // emulator yields none.
        const LayoutResult guessed = image->FindLayout();
        EXPECT_EQ(guessed.layout.has_value(), c.foundByLooking);
        if (guessed.layout) {
            EXPECT_EQ(guessed.layout->firstEntry, c.firstEntry);
            EXPECT_EQ(guessed.layout->splashAt, c.splashAt);
            EXPECT_TRUE(guessed.layout->inferred);
        }
    }
}

TEST(ImageReaderTest, ReadsEntriesWithTheirKindAndCrc) {
    TempDir dir;
    const std::string rom =
        "0123456789ABCDEF"
        "rest";  // the CRC skips the first 16 bytes
    EntryHeader header;
    header.dataLength = static_cast<std::uint32_t>(rom.size());
    header.title = "Game";
    const auto bytes = header.Encode();
    const std::string path = dir.write(
        "image.gba", Entry("", 4, 'b', 1) + std::string(bytes.begin(), bytes.end()) + rom +
                         Entry(kEmptyEntryTitle, 8, '\xFF') + Entry(kEmptyEntryTitle, 8, 'x'));
    auto image = ImageReader::Open(path);
    ASSERT_TRUE(image);
    const auto entries = image->ReadEntries(0);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 4u);
    EXPECT_EQ((*entries)[0].kind, EntryKind::kBios);
    EXPECT_EQ((*entries)[1].kind, EntryKind::kRom);
    EXPECT_EQ((*entries)[1].offset, 68);
    EXPECT_EQ((*entries)[1].crc, 0xFD1421D0u);  // CRC-32 of "rest"
    EXPECT_EQ((*entries)[2].kind, EntryKind::kEmpty);
    EXPECT_EQ((*entries)[3].kind, EntryKind::kRom) << "titled empty, but its data is not 0xFF";
    EXPECT_EQ((*entries)[3].end(), image->size());
}

TEST(ImageReaderTest, ReportsDamageWithItsOffset) {
    const std::string emulator(1004, 'E');
    std::string badLength = Entry("Game", 16);
    // Bytes 4 to 7 hold the length with the low byte first, so this turns 16 into 15.
    badLength[4] = 15;  // the data length is no multiple of 4
    struct Case {
        const char* name;
        std::string image;
        std::int64_t offset;
        std::string problem;
    };
    // Damage is placed at the header that is wrong, 1004 in the first two cases, at the leftover
    // bytes, 1004 + 64 + 16 = 1084, or at the end of a file that is too short, 900.
    const std::vector<Case> cases = {
        {"a length that is no multiple of 4", emulator + badLength, 1004,
         "entry data length 15 is not a multiple of 4"},
        {"an entry that runs past the end", emulator + Entry("Game", 16).substr(0, 70), 1004,
         "entry data length 16 runs past the end of the file (6 bytes follow the header)"},
        {"bytes left over after the last entry", emulator + Entry("Game", 16) + "xyz", 1084,
         "3 bytes left over, too few for an entry header"},
        {"the file ends inside the emulator image", emulator.substr(0, 900), 900,
         "the file ends inside the emulator image, which is 1004 bytes long padded"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = ImageReader::Open(dir.write("image.gba", c.image));
        ASSERT_TRUE(image);
        const LayoutResult result = image->LayoutAfterEmulator(1004);
        ASSERT_FALSE(result.layout);
        EXPECT_EQ(result.damage.offset, c.offset);
        EXPECT_EQ(result.damage.problem, c.problem);
    }
}

TEST(ImageReaderTest, WithoutTheEmulatorTheLongestBrokenChainIsReported) {
    // The chain from 0 skips over the one from 64 and both meet at 192, before bytes that
    // are no entry: the later chain holds more headers, counted through the shared part.
    const std::string shared = Entry("Shared", 0) + "xyz!";
    // Outer keeps just its header, whose length of 128 leads from 0 to 64 + 128 = 192. The two
    // Inner headers sit at 64 and 128, inside what Outer claims as data, and Shared sits at 192.
    // That makes two headers on the chain from 0 and three on the one from 64.
    const std::string image =
        Entry("Outer", 128).substr(0, 64) + Entry("Inner", 0) + Entry("Inner", 0) + shared;
    TempDir dir;
    auto reader = ImageReader::Open(dir.write("image.gba", image));
    ASSERT_TRUE(reader);
    const LayoutResult result = reader->FindLayout();
    ASSERT_FALSE(result.layout);
    // Shared has no data, so its chain goes on at 192 + 64 = 256, where four bytes are too few for
    // a header.
    EXPECT_EQ(result.damage.offset, 256);
    EXPECT_NE(result.damage.problem.find("the chain of entries from offset 64 (0x40) breaks"),
              std::string::npos)
        << result.damage.problem;
    ASSERT_TRUE(result.partial);
    EXPECT_EQ(result.partial->firstEntry, 64);
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

TEST(DescribeFlagsTest, NamesTheMachineOnceAndEveryOption) {
    const struct {
        std::uint16_t flags;
        const char* text;
    } cases[] = {
        {0x00, "SMS, follow sprite"},
        {0x04, "GameGear, follow sprite"},
        {0x08, "SMS2, follow sprite"},
        {0x0C, "GameGear, SMS2, follow sprite"},  // both, as the dialog shows them
        {0x01, "SMS, PAL timing, follow sprite"},
        {0x10, "SMS, speed hack, follow sprite"},
        {0x20, "SMS, follow mem"},
        {0x39, "SMS2, PAL timing, speed hack, follow mem"},
        {0x3D, "GameGear, SMS2, PAL timing, speed hack, follow mem"},
        {0x02, "SMS, follow sprite, other bits 0x0002"},
        {0xC04A, "SMS2, follow sprite, other bits 0xC042"},
    };
    // 0xC04A splits into 0x08 for SMS2 and 0xC042, which no option claims and which is shown as
    // hex.
    for (const auto& c : cases) {
        EXPECT_EQ(DescribeFlags(c.flags), c.text) << c.flags;
    }
    // Every combination of the known bits: one machine first, then each option set.
    const char* machines[] = {"SMS, ", "GameGear, ", "SMS2, ", "GameGear, SMS2, "};
    for (std::uint16_t flags = 0; flags < 0x40; ++flags) {
        const std::string text = DescribeFlags(flags);
        SCOPED_TRACE(text);
        // Bits 2 and 3 form the index into the machine names, so 0x0C gives 3. Searching backwards
        // from position 0 matches a prefix and nothing later.
        EXPECT_EQ(text.rfind(machines[(flags >> 2) & 3], 0), 0u);
        // The comma and space matter: a bare "SMS" would also be found in "SMS2".
        EXPECT_EQ(text.find("SMS, ") != std::string::npos, (flags & 0x0C) == 0);
        EXPECT_EQ(text.find("PAL timing") != std::string::npos, (flags & 0x01) != 0);
        EXPECT_EQ(text.find("speed hack") != std::string::npos, (flags & 0x10) != 0);
        EXPECT_EQ(text.find("follow mem") != std::string::npos, (flags & 0x20) != 0);
        EXPECT_EQ(text.find("other bits") != std::string::npos, (flags & 0x02) != 0);
    }
}

// A disk that fails inside the entries: the reading stops with the system's reason, which
// tells a failing disk from damage, whether the layout is looked for or known.
TEST(ImageReaderTest, AReadErrorIsReportedAsOneAndNotAsDamage) {
    TempDir dir;
    const std::string emulator = std::string(1002, 'E') + std::string(2, '\0');
    const std::string path =
        dir.write("image.gba", emulator + Entry("One", 300000) + Entry("Two", 300000));
    // The first entry ends at 1004 + 64 + 300000 = 301068, so a fault at 400000 lies in the data
    // of the second, past both headers.
    const ReadFaults faults{400000, std::nullopt, {}};
    for (const bool known : {false, true}) {
        SCOPED_TRACE(known ? "layout known" : "layout looked for");
        auto image = ImageReader::Open(path, OpenSourceWithReadFaults(path, faults));
        ASSERT_TRUE(image);
        const LayoutResult found = known ? image->LayoutAfterEmulator(1002) : image->FindLayout();
        // Either step may be the one that meets the fault, so the two are judged together; without
        // a layout ReadEntries is not called.
        const bool complete =
            found.layout && image->ReadEntries(found.layout->firstEntry).has_value();
        EXPECT_FALSE(complete);
        EXPECT_EQ(image->readError(), std::make_error_code(std::errc::io_error));
    }
}

}  // namespace
}  // namespace vantrel
