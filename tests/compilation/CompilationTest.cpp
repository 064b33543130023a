/*
 * Adds ROMs to a compilation from paths, folders and remembered settings, and checks the rows that
 * come of it and the words for what was left out. The tests work on real files in a temporary
 * folder of their own, as the results depend on sizes, missing files and name order. Later ones
 * follow a list into the measuring of a build, and through a round trip of the settings file:
 * restored, added to, remembered and read again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "compilation/Compilation.h"
#include "platform/FolderWalk.h"
#include "platform/Path.h"
#include "platform/SystemError.h"
#include "settings/Settings.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::vector<std::string> Names(const Compilation& list) {
    std::vector<std::string> names;
    for (std::size_t row = 0; row < list.size(); ++row) {
        names.push_back(list.row(row)->fileName);
    }
    return names;
}

// What the window and the command line both get for paths dropped or named.
TEST(CompilationTest, PathsGiveTheirRowsOrSayWhyNot) {
    const TempDir dir;
    dir.write("games/b.ngp", 100, 'b');
    dir.write("games/a.ngp", 100, 'a');
    dir.write("games/notes.txt", "not offered in a folder");
    fs::create_directories(dir.path() / "empty");
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        std::vector<std::string> rows;
        std::vector<std::string> problems;
        std::string lastFolder;
        std::size_t leftOut = 0;  // ROMs that were to be rows
    };
    const std::string tooLong(kListBufferSize, 'x');
    // Problems are compared word for word, in the order of the paths. An empty folder gives no
    // row, yet it still becomes the last folder.
    const Case cases[] = {
        {"a folder with a separator at its end",
         {dir.file("games") + "/"},
         {"a.ngp", "b.ngp"},
         {},
         dir.file("games")},
        {"a file of any name", {dir.file("games/notes.txt")}, {"notes.txt"}, {}, dir.file("games")},
        {"an empty folder",
         {dir.file("empty")},
         {},
         {"Left out folder " + dir.file("empty") + ": it holds no ROM or archive."},
         dir.file("empty")},
        {"a missing file and a path cut short",
         {dir.file("gone.ngp"), tooLong},
         {},
         {"Left out ROM " + dir.file("gone.ngp") + " (No such file or directory).",
          "Left out ROM " + tooLong + " (" + LeftOutReason(ErrnoCode(ENAMETOOLONG)) + ")."},
         dir.str(),
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new list for each case, so that rows and counts are of that case alone.
        Compilation list(dir.str());
        const AddOutcome added = list.AddPaths(c.paths);
        EXPECT_EQ(Names(list), c.rows);
        EXPECT_EQ(added.rowsAdded, c.rows.size());
        EXPECT_EQ(added.problems, c.problems);
        EXPECT_EQ(added.romsLeftOut, c.leftOut);
        EXPECT_EQ(added.lastFolder.value_or("<none>"), c.lastFolder);
    }

    // Rows of one folder share its name, whichever addition made them.
    Compilation list(dir.str());
    list.AddPaths({dir.file("games/a.ngp")});
    list.AddChosen(dir.file("games"), {"b.ngp"});
    EXPECT_EQ(list.row(0)->directory, list.row(1)->directory);
}

TEST(CompilationTest, AFolderWalkAtItsLimitKeepsWhatItFoundInNameOrder) {
    const TempDir dir;
    // One ROM before a folder that holds more than the walk looks at, one after it.
    dir.write("games/1.ngp", 4, '1');
    dir.write("games/z.ngp", 4, 'z');
    fs::create_directories(dir.path() / "games/big");
    // These files alone use up the limit, so z.ngp, which comes after big/ in name order, is not
    // reached. They stay empty and still count as ROMs.
    for (std::size_t i = 0; i < kMaxFolderEntries; ++i) {
        std::ofstream(dir.path() / "games/big" / ("game " + std::to_string(i) + ".ngp"));
    }
    Compilation list(dir.str());
    const AddOutcome added = list.AddPaths({dir.file("games")});

    // Three names of games/ and all but three of big/ are looked at.
    const std::size_t rows = kMaxFolderEntries - 3 + 1;
    // With a limit of 1000, 997 names of big/ would be looked at; with 1.ngp that makes 998 rows.
    ASSERT_EQ(list.size(), rows);
    EXPECT_EQ(added.problems,
              std::vector<std::string>{"Added the first " + std::to_string(rows) + " ROMs of " +
                                       dir.file("games") + "; it holds more than the limit of " +
                                       std::to_string(kMaxFolderEntries) + "."});
    EXPECT_EQ(list.row(0)->fileName, "1.ngp");
    const auto names = Names(list);
    // Row 0 is from games/ itself, the rest from big/. Which files of big/ were looked at is not
    // checked, only their order.
    EXPECT_TRUE(std::is_sorted(names.begin() + 1, names.end(), NaturalLess));
    EXPECT_EQ(std::count(names.begin(), names.end(), "z.ngp"), 0) << "it lies beyond the limit";
}

TEST(CompilationTest, ABuildCountsWhatTheFilesHoldWhenItStarts) {
    const TempDir dir;
    Compilation list(dir.str());
    list.AddPaths(
        {dir.write("a.ngp", 100, 'a'), dir.write("b.ngp", 1000, 'b'), dir.write("c.ngp", 10, 'c')});
    // Each row takes 64 bytes plus its file's size rounded up to a multiple of 4: the 10 bytes of
    // c.ngp count as 12.
    ASSERT_EQ(list.TotalBytes(), 3 * 64 + 100 + 1000 + 12);
    // From here on the disk differs from what the list recorded: b.ngp is gone and c.ngp grows
    // from 10 bytes to 20.
    fs::remove(dir.path() / "b.ngp");
    dir.write("c.ngp", 20, 'c');

    const PreparedBuild build = list.PrepareBuild(dir.file("out.gba"), dir.file("vantrel.gba"));
    // Measured anew from the disk: b.ngp adds neither its bytes nor its 64.
    EXPECT_EQ(build.measuredBytes(), 64 + 100 + 64 + 20);
    ASSERT_EQ(build.inputs().entries.size(), 3u) << "a row gone is left out by the build";
    // The missing row keeps its place with size 0, so entries and rows still match by number.
    EXPECT_EQ(build.inputs().entries[1]->size, 0);
    EXPECT_EQ(list.TotalBytes(), 3 * 64 + 100 + 1000 + 12) << "the list is as it was added";
}

TEST(CompilationTest, ARememberedFileThatIsThereButTooLargeSaysWhyRatherThanNotFound) {
    const TempDir dir;
    dir.write("a.ngp", 100, 'a');
    // Sparse: over what an entry's 32-bit size holds, without the disk space.
    fs::resize_file(dir.write("big.ngp", ""), std::uintmax_t{4} << 30);
    // The file that is too large stands first, so the row for a.ngp shows that a refusal does not
    // end the restoring.
    dir.write("NGP.ini", "[romlist]\ncount=3\n0=.\\big.ngp\n1=.\\a.ngp\n2=.\\gone.ngp\n");
    Settings settings(dir.file("NGP.ini"));
    ASSERT_TRUE(settings.Read());
    Compilation list(std::string{});
    const AddOutcome restored = list.Restore(settings);
    EXPECT_EQ(Names(list), std::vector<std::string>{"a.ngp"});
    // The path comes back as the settings spell it, not as a full path.
    EXPECT_EQ(restored.notFound, std::vector<std::string>{".\\gone.ngp"});
    EXPECT_EQ(restored.problems,
              std::vector<std::string>{"Left out ROM .\\big.ngp (File too large)."});
    // Both big.ngp and gone.ngp count here, though only the first has a line among the problems.
    EXPECT_EQ(restored.romsLeftOut, 2u);
}

TEST(CompilationTest, RemembersEveryRowsGameAndTheRowsItWrote) {
    const TempDir dir;
    // Different bytes give the two files different CRCs, and it is by CRC that a remembered game
    // is found again below.
    dir.write("a.ngp", 100, 'a');
    dir.write("b.ngp", 100, 'b');
    dir.write("NGP.ini", "[romlist]\ncount=3\n0=.\\a.ngp\n1=gone/x.ngp\n2=NoFolder.ngp\n");
    Settings settings(dir.file("NGP.ini"));
    ASSERT_TRUE(settings.Read());
    Compilation list(std::string{});
    const AddOutcome restored = list.Restore(settings);
    EXPECT_EQ(Names(list), std::vector<std::string>{"a.ngp"});
    EXPECT_EQ(restored.notFound, (std::vector<std::string>{"gone/x.ngp", "NoFolder.ngp"}));
    // The list was made with an empty base folder; restoring gave it the one that holds NGP.ini.
    EXPECT_EQ(list.baseFolder(), dir.str());

    list.AddChosen(dir.str(), {"b.ngp"});
    list.row(0)->title = "Alpha";
    BuildResult result;
    result.success = true;
    result.writtenRows = {1};  // a.ngp went missing meanwhile
    ASSERT_TRUE(list.Remember(settings, result));
    RememberedSettings games;
    settings.LoadGames(games);
    // The game of row 0 is remembered with its new title although the build did not write that
    // row.
    EXPECT_EQ(games.size(), 2u);
    EXPECT_EQ(games.FindRememberedSettings(list.row(0)->crc)->title, "Alpha");
    // Row 0 was not written, so its entry stays as it was spelled; row 1 is new and gets its full
    // path. The two entries that were not found are no longer listed.
    EXPECT_EQ(settings.LoadRomList(), (std::vector<std::string>{".\\a.ngp", dir.file("b.ngp")}))
        << "row 0 keeps what it held";
}

}  // namespace
}  // namespace vantrel
