// What a build writes: every part in order, BIOS entries and the empty entry.
#include "image/BuildProcedure.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "BuildProcedureTest.h"
#include "image/CartridgeLimit.h"
#include "platform/Path.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

const std::string kEmptyData(kEmptyEntryDataSize, '\xFF');

// Fills every kind of part at once, with a ROM that is gone in the middle of the list, and then
// checks the image from its first byte to the last entry.
TEST_F(BuildProcedureTest, WritesEveryPartInOrder) {
    // Three bytes short is still accepted as a splash, and the image must hold it padded to its
    // full size.
    const std::string splash = dir.write("splash.raw", std::string(kSplashSize - 3, 'S'));
    inputs.splashPath = splash;
    const std::string bios1(8190, '1');
    const std::string bios2(100, '2');
    inputs.bios1Path = dir.write("bios.sms", bios1);
    inputs.bios2Path = dir.write("bios.gg", bios2);
    inputs.biosGames = true;
    const std::string race = AddRom("Space_Race_(J).ngp", 301, 'r');
    AddRom("Gone.ngp", 40, 'g');
    fs::remove(dir.file("Gone.ngp"));
    const std::string alpha = AddRom("Alpha.gg", 5000, 'a');

    const BuildResult result = RunBuild(inputs);
    ASSERT_TRUE(result.success);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_EQ(result.writtenRows, (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(result.leftOut,
              (std::vector<LeftOutFile>{{dir.file("Gone.ngp"), "No such file or directory"}}));
    // Two BIOS entries, two ROMs and the empty entry make five; the missing ROM doesn't count.
    EXPECT_EQ(result.entriesWritten, 5);

    const std::string image = Image();
    EXPECT_EQ(result.bytesWritten, static_cast<std::int64_t>(image.size()));
    EXPECT_EQ(image.substr(0, 1004), Padded(emulator));
    EXPECT_EQ(image.substr(1004, kSplashSize), Padded(std::string(kSplashSize - 3, 'S')));
    // The title comes from the file name: \"Space_Race_(J).ngp\" loses its extension and the part
    // in parentheses, and its underscores become spaces. BIOS entries have an empty title and a
    // marker of 1.
    ExpectEntries(EntriesFrom(inputs.outputPath, 1004 + kSplashSize),
                  {
                      {"", 0, 1, bios1},
                      {"", kBios2Flags, 1, bios2},
                      {"Space Race", 0, 0, race},
                      {"Alpha", kFlagGameGear, 0, alpha},
                      {kEmptyEntryTitle, 0, 0, kEmptyData},
                  });
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"Alpha.gg", "NGP.GBA", "Space_Race_(J).ngp", "bios.gg",
                                        "bios.sms", "splash.raw", "vantrel.gba"}));
}

// Builds the same files twice, once with the CRCs known beforehand and once with them summed
// during the copy. The two images must match byte for byte.
TEST_F(BuildProcedureTest, SummingWhileCopyingWritesTheSameImage) {
    // Sizes around the CRC's 16 skipped bytes and the copy buffer's size.
    std::mt19937 rng(21);
    std::vector<std::string> names;
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{10}, std::size_t{16}, std::size_t{17}, std::size_t{301},
          CopyBuffer::kSize, CopyBuffer::kSize * 2 + 3}) {
        std::string bytes(size, '\0');
        for (char& c : bytes) {
            c = static_cast<char>(rng());
        }
        names.push_back("rom" + std::to_string(size) + ".ngp");
        dir.write(names.back(), bytes);
    }
    inputs.bios2Path = dir.write("bios.gg", "GG BIOS");
    inputs.biosGames = true;

    // As the dialog builds: every entry made with its CRC.
    for (const std::string& name : names) {
        roms.push_back(*CreateRomEntry(folder, name, memory));
        inputs.entries.push_back(&roms.back());
    }
    ASSERT_TRUE(RunBuild(inputs).success);
    const std::string listed = Image();

    // As vantrel-cli builds: entries only measured, each CRC summed on the way.
    BuildInputs summed = inputs;
    summed.outputPath = dir.file("summed.gba");
    summed.crcWhileCopying = true;
    // The inputs hold pointers to these entries. A deque keeps its elements in place when more are
    // added at the end, whereas a growing vector would move them and leave the pointers dangling.
    std::deque<RomEntry> measured;
    summed.entries.clear();
    for (const std::string& name : names) {
        measured.push_back(*MeasureRomEntry(folder, name));
        summed.entries.push_back(&measured.back());
    }
    ASSERT_TRUE(RunBuild(summed).success);

    // Compared as a plain condition, because EXPECT_EQ would print both binary images on a
    // mismatch.
    EXPECT_TRUE(ReadFile(summed.outputPath) == listed);
    // The tiny ones are marked as a BIOS is, from data summed after their headers went out.
    const auto entries = EntriesFrom(summed.outputPath, 1004);
    // The two extra entries are the GG BIOS in front and the empty entry at the end.
    ASSERT_EQ(entries.size(), names.size() + 2);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The index is shifted by one to pass the BIOS. The first three sizes, 0, 10 and 16, get
        // the marker; 17 is the first that doesn't.
        EXPECT_EQ(entries[i + 1].header.biosMarker, i < 3 ? 1 : 0) << names[i];
    }
}

TEST_F(BuildProcedureTest, SplashIsTakenOnlyAtItsSize) {
    struct Case {
        std::int64_t size;  // -1: no such file
        bool taken;
        const char* message;
    };
    // A length is taken when padding to a multiple of 4 brings it to kSplashSize. Three bytes
    // short still gets there, but four short stays below and one more goes beyond.
    const Case cases[] = {
        {kSplashSize, true, nullptr},
        {kSplashSize - 3, true, nullptr},
        {kSplashSize + 1, false, "Skipping splash screen.\n(wrong format)"},
        {kSplashSize - 4, false, "Skipping splash screen.\n(wrong format)"},
        {-1, false, "Can't open splash file."},
    };
    AddRom("Game.ngp", 16, 'g');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        inputs.splashPath = dir.file("splash.raw");
        // Removes the file of the pass before, so that the case with size -1 really finds none.
        fs::remove(inputs.splashPath);
        if (c.size >= 0) {
            dir.write("splash.raw", static_cast<std::size_t>(c.size), 'S');
        }
        const BuildResult result = RunBuild(inputs);
        ASSERT_TRUE(result.success);
        // A missing file makes the splash forgotten, whereas one of the wrong size is skipped but
        // its path is kept.
        EXPECT_EQ(result.splashForgotten, c.size < 0);
        if (c.message) {
            EXPECT_EQ(result.messages,
                      (std::vector<BuildMessage>{{c.message, BuildMessageKind::kWarning}}));
        } else {
            EXPECT_TRUE(result.messages.empty());
        }
        // A refused splash leaves no gap: the entry follows the 1004 bytes of the emulator
        // directly.
        const std::size_t expected = 1004 + (c.taken ? kSplashSize : 0) + kEntryHeaderSize + 16;
        EXPECT_EQ(Image().size(), expected);
    }
}

TEST_F(BuildProcedureTest, TheSizeIsKnownBeforeAnythingIsWritten) {
    // Sparse, and short enough that only the parts after it pass the limit; every kind of
    // part is there, and the size asked about must be the image's.
    fs::resize_file(inputs.emulatorPath, static_cast<std::uintmax_t>(kCartridgeLimit - 1001));
    inputs.splashPath = dir.write("splash.raw", std::string(kSplashSize - 2, 'S'));
    // The uneven lengths here and below make the announced size depend on padding too, so adding
    // up the bare file sizes would not match the image.
    inputs.bios1Path = dir.write("bios.sms", std::string(61, '1'));
    inputs.bios2Path = dir.file("missing.gg");
    inputs.biosGames = true;
    AddRom("a.ngp", 37, 'a');
    AddRom("b.ngp", 100, 'b');
    dir.write("NGP.GBA", "an earlier image");
    const auto before = Names();
    // The refusal runs first because it checks that the earlier image survives, and the accepted
    // build then replaces that image.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        // Stays empty unless the question is asked, so a build that skips it is noticed.
        std::optional<std::int64_t> asked;
        std::vector<BuildMessage> earlier;
        inputs.approveOversize = [&](std::int64_t size, const std::vector<BuildMessage>& so) {
            asked = size;
            earlier = so;
            EXPECT_EQ(Names(), before) << "nothing written before the question";
            return yes;
        };
        const BuildResult result = RunBuild(inputs);
        ASSERT_TRUE(asked);
        // The missing BIOS is found while measuring, so its warning already reaches the caller
        // along with the question.
        const std::vector<BuildMessage> warning{
            {"Can't open GG BIOS.", BuildMessageKind::kWarning}};
        EXPECT_EQ(earlier, warning);
        EXPECT_EQ(result.messages, warning) << "kept, whatever the answer";
        EXPECT_TRUE(result.bios2Forgotten);
        EXPECT_EQ(result.declined, !yes);
        EXPECT_EQ(result.success, yes);
        if (yes) {
            // The size was announced before the first byte was written, and it must equal the
            // length of the finished file exactly.
            EXPECT_EQ(static_cast<std::int64_t>(Image().size()), *asked);
        } else {
            EXPECT_EQ(ReadFile(inputs.outputPath), "an earlier image");
            EXPECT_EQ(Names(), before);
        }
    }
}

// Restores the current directory, for the paths without a folder.
class CurrentDirectoryGuard {
  public:
    // The old directory is saved in the initializer, before the body changes it.
    explicit CurrentDirectoryGuard(const std::string& folder) : saved_(CurrentDirectory()) {
        EXPECT_TRUE(ChangeCurrentDirectory(folder));
    }
    // Runs even when a failed ASSERT leaves the test early, so later tests don't start in the
    // wrong folder.
    ~CurrentDirectoryGuard() { ChangeCurrentDirectory(saved_); }
    CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
    CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;

  private:
    std::string saved_;
};

// The empty entry is added when BIOS games are on and a BIOS path counts. A missing BIOS doesn't
// count, but one named without a folder does, even though it is not written itself.
TEST_F(BuildProcedureTest, BiosEntriesAndTheEmptyEntry) {
    const std::string bios(64, 'B');
    dir.write("bios.bin", bios);
    const std::string rom = AddRom("Game.ngp", 40, 'g');  // over 16 bytes: a CRC, not a BIOS
    const std::string present = dir.file("bios.bin");
    const std::string missing = dir.file("missing.bin");
    const BuildMessage cantOpenSms{"Can't open SMS BIOS.", BuildMessageKind::kWarning};
    const BuildMessage cantOpenGg{"Can't open GG BIOS.", BuildMessageKind::kWarning};
    struct Case {
        const char* name;
        std::string bios1;
        std::string bios2;
        bool biosGames;
        std::vector<Expected> entries;
        std::vector<BuildMessage> messages;
        bool bios1Forgotten;
        bool bios2Forgotten;
    };
    const Case cases[] = {
        {"BIOS games without a BIOS", "", "", true, {{"Game", 0, 0, rom}}, {}, false, false},
        {"GG BIOS only",
         "",
         present,
         true,
         {{"", kBios2Flags, 1, bios}, {"Game", 0, 0, rom}, {kEmptyEntryTitle, 0, 0, kEmptyData}},
         {},
         false,
         false},
        {"SMS BIOS without BIOS games",
         present,
         "",
         false,
         {{"", 0, 1, bios}, {"Game", 0, 0, rom}},
         {},
         false,
         false},
        {"missing BIOSes are forgotten and count for nothing",
         missing,
         missing,
         true,
         {{"Game", 0, 0, rom}},
         {cantOpenSms, cantOpenGg},
         true,
         true},
        {"a BIOS without a folder is left out yet counts",
         "bios.bin",
         "",
         true,
         {{"Game", 0, 0, rom}, {kEmptyEntryTitle, 0, 0, kEmptyData}},
         {},
         false,
         false},
    };
    // With this as the current directory, the bare name \"bios.bin\" would lead to a real file. It
    // is therefore left out for its lack of a folder and not because it can't be found.
    const CurrentDirectoryGuard inFolder(dir.str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inputs.bios1Path = c.bios1;
        inputs.bios2Path = c.bios2;
        inputs.biosGames = c.biosGames;
        const BuildResult result = RunBuild(inputs);
        ASSERT_TRUE(result.success);
        EXPECT_EQ(result.messages, c.messages);
        EXPECT_EQ(result.bios1Forgotten, c.bios1Forgotten);
        EXPECT_EQ(result.bios2Forgotten, c.bios2Forgotten);
        // The count covers BIOS entries, ROMs and the empty entry alike, so the GG BIOS case gives
        // three.
        EXPECT_EQ(result.entriesWritten, static_cast<int>(c.entries.size()));
        ExpectEntries(EntriesFrom(inputs.outputPath, 1004), c.entries);
    }
}

}  // namespace
}  // namespace vantrel::test
