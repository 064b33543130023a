/*
 * Builds an image from a plain ROM row and a row inside a zip archive while one of the two source
 * files fails partway through. Each round swaps the source opener in the build inputs, runs the
 * build and compares the messages, the old image and the folder's file names with what is
 * expected. A last build over the same rows with the ordinary opener has to succeed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <filesystem>
#include <system_error>

#include "ArchiveMaker.h"
#include "FaultyFile.h"
#include "TempDir.h"
#include "image/BuildProcedure.h"
#include "romlist/ArchiveEntries.h"
#include "romlist/RomEntry.h"

namespace vantrel {
namespace {

std::vector<std::string> Names(const test::TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(item.path().filename().string());
    }
    // Directory iteration has no defined order, so two listings of an unchanged folder are sure to
    // compare equal only after sorting.
    std::sort(names.begin(), names.end());
    return names;
}

// A ROM, or the archive a row's ROM is in, whose disk fails halfway through its bytes: the
// build fails naming it and the earlier image stays. The same seam on every system.
TEST(EntryReadFaultsTest, AnEntryWhoseReadFailsHalfwayFailsTheBuild) {
    test::TempDir dir;
    const auto folder = std::make_shared<const std::string>(dir.str());
    RememberedSettings memory;
    BuildInputs inputs;
    inputs.emulatorPath = dir.write("vantrel.gba", std::string(1001, 'E'));
    inputs.outputPath = dir.write("NGP.GBA", "an earlier image");
    dir.write("Game.ngp", std::string(300000, 'g'));
    dir.write("Packed.zip", test::MakeZip({{"Packed.ngp", std::string(300000, 'p'), false}}));
    std::deque<RomEntry> roms;
    roms.push_back(*CreateRomEntry(folder, "Game.ngp", memory));
    AddedRoms packed = CreateRomEntries(folder, "Packed.zip", memory);
    ASSERT_EQ(packed.entries.size(), 1u);
    roms.push_back(std::move(packed.entries[0]));
    for (const RomEntry& rom : roms) {
        inputs.entries.push_back(&rom);
    }
    const auto before = Names(dir);
    struct Case {
        const char* faulty;
        std::string message;
    };
    const Case cases[] = {
        {"Game.ngp", "Can't read " + dir.file("Game.ngp") + ".\n(" +
                         std::error_code(EIO, std::generic_category()).message() + ")"},
        {"Packed.zip",
         "Can't read " + dir.file("Packed.zip") + "|Packed.ngp.\n(the archive could not be read)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faulty);
        // The fault at 150000 sits at half of the 300000 bytes of Game.ngp. The two cases differ
        // in their reason line: the plain file gives the system's error text, the archive a text
        // of its own.
        inputs.openSource = SourceFaultsIn(dir.file(c.faulty), {150000, std::nullopt, 150001});
        const BuildResult result = RunBuild(inputs);
        EXPECT_FALSE(result.success);
        EXPECT_TRUE(result.writtenRows.empty());
        EXPECT_EQ(result.messages,
                  (std::vector<BuildMessage>{{c.message, BuildMessageKind::kNotWritten}}));
        EXPECT_EQ(test::ReadFile(inputs.outputPath), "an earlier image");
        EXPECT_EQ(Names(dir), before) << "no temporary file left";
    }
    // Success here rules out the rows themselves as the cause of the failures above.
    inputs.openSource = OpenFileSource;
    ASSERT_TRUE(RunBuild(inputs).success) << "the same rows build from sound disks";
}

}  // namespace
}  // namespace vantrel
