/*
 * Checks that a set of files is replaced as a whole or not at all. Each test keeps four targets in
 * a FileSetBackup, replaces three of them through AtomicFile and reports each replacement, then
 * ends the backup in one of three ways: Undo, destruction, or Done. File contents show which
 * version survived, and the folder's names show whether a kept copy or a new file was left beside
 * them.
 */
#include "platform/FileSetBackup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "TempDir.h"
#include "platform/File.h"

namespace vantrel {
namespace {

using test::ReadFile;
using test::TempDir;

std::set<std::string> Names(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.insert(Utf8FromPath(entry.path().filename()));
    }
    return names;
}

bool Replace(const std::string& target, const std::string& bytes) {
    // A failed step ends the chain before Commit, and the uncommitted file goes when the function
    // returns.
    auto file = AtomicFile::Create(target);
    return file && WriteAll(file->get(), bytes.data(), bytes.size()) && file->Commit();
}

// Two images replaced, one new, one not reached: the set is undone or kept whole.
struct Set {
    TempDir dir;
    std::string a = dir.write("A.GBA", "old a");
    std::string b = dir.write("B.GBA", "old b");
    std::string c = dir.file("C.GBA");
    std::string d = dir.write("D.GBA", "old d");

    // Every target is kept before the first is replaced, since afterwards the old bytes are gone.
    // The index that Keep fills in is what Replaced takes. C doesn't exist yet and must be
    // accepted all the same; D is kept but never reported as replaced.
    void ReplaceAllButD(FileSetBackup& backup) {
        const std::string* const targets[] = {&a, &b, &c, &d};
        std::size_t index[4] = {};
        for (std::size_t i = 0; i < 4; ++i) {
            ASSERT_FALSE(backup.Keep(*targets[i], index[i]));
        }
        for (std::size_t i = 0; i < 3; ++i) {
            ASSERT_TRUE(Replace(*targets[i], "new"));
            backup.Replaced(index[i]);
        }
    }
};

TEST(FileSetBackupTest, UndoPutsBackEveryReplacedFileAndLeavesNothingBeside) {
    Set set;
    {
        FileSetBackup backup;
        set.ReplaceAllButD(backup);
        EXPECT_EQ(ReadFile(set.a), "new");
        EXPECT_TRUE(backup.Undo().empty());
    }
    EXPECT_EQ(ReadFile(set.a), "old a");
    EXPECT_EQ(ReadFile(set.b), "old b");
    EXPECT_EQ(ReadFile(set.d), "old d");
    // C.GBA had no earlier version, so undoing it means removing it.
    EXPECT_EQ(Names(set.dir), (std::set<std::string>{"A.GBA", "B.GBA", "D.GBA"}));
}

TEST(FileSetBackupTest, ASetLeftUnfinishedIsUndoneWhenTheBackupGoes) {
    Set set;
    {
        FileSetBackup backup;
        // Neither Undo nor Done is called, so the end of this scope alone has to restore the
        // files.
        set.ReplaceAllButD(backup);
    }
    EXPECT_EQ(ReadFile(set.b), "old b");
    EXPECT_EQ(Names(set.dir), (std::set<std::string>{"A.GBA", "B.GBA", "D.GBA"}));
}

TEST(FileSetBackupTest, DoneKeepsTheNewFilesAndDropsTheOldOnes) {
    Set set;
    {
        FileSetBackup backup;
        set.ReplaceAllButD(backup);
        backup.Done();
    }
    EXPECT_EQ(ReadFile(set.a), "new");
    EXPECT_EQ(ReadFile(set.c), "new");
    EXPECT_EQ(ReadFile(set.d), "old d");
    EXPECT_EQ(Names(set.dir), (std::set<std::string>{"A.GBA", "B.GBA", "C.GBA", "D.GBA"}));
}

}  // namespace
}  // namespace vantrel
