#include "platform/File.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "TempDir.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

bool Write(AtomicFile& file, std::string_view bytes) {
    return WriteAll(file.get(), bytes.data(), bytes.size());
}

TEST(AtomicFileTest, CommitReplacesTargetAndKeepsItsMode) {
    test::TempDir dir;
    const std::string target = dir.write("NGP.ini", "old contents");
#ifndef _WIN32
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
#endif

    auto file = AtomicFile::Create(target);
    ASSERT_TRUE(file);
    ASSERT_TRUE(Write(*file, "new"));
    EXPECT_EQ(test::ReadFile(target), "old contents") << "target touched before Commit";
    ASSERT_TRUE(file->Commit());

    EXPECT_EQ(test::ReadFile(target), "new");
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"NGP.ini"});
#ifndef _WIN32
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
#endif
}

TEST(AtomicFileTest, DroppingUncommittedWorkLeavesOldFileAndNoTemporary) {
    for (const bool explicitDiscard : {true, false}) {
        SCOPED_TRACE(explicitDiscard ? "Discard()" : "destructor");
        test::TempDir dir;
        const std::string target = dir.write("NGP.ini", "old contents");
        {
            auto file = AtomicFile::Create(target);
            ASSERT_TRUE(file);
            ASSERT_TRUE(Write(*file, "half written"));
            EXPECT_TRUE(fs::exists(file->temporaryPath()));
            if (explicitDiscard) {
                file->Discard();
                EXPECT_FALSE(file->Commit());
            }
        }
        EXPECT_EQ(test::ReadFile(target), "old contents");
        EXPECT_EQ(Names(dir.path()), std::set<std::string>{"NGP.ini"});
    }
}

TEST(AtomicFileTest, CannotCreateInMissingFolder) {
    test::TempDir dir;
    EXPECT_FALSE(AtomicFile::Create(dir.file("missing/NGP.ini")));
    EXPECT_TRUE(Names(dir.path()).empty());
}

TEST(AtomicFileTest, FailedRenameLeavesTargetAndNoTemporary) {
    test::TempDir dir;
    // A non-empty folder cannot be replaced by a file.
    const std::string target = dir.file("NGP.ini");
    dir.write("NGP.ini/inside", "kept");

    auto file = AtomicFile::Create(target);
    ASSERT_TRUE(file);
    ASSERT_TRUE(Write(*file, "new"));
    EXPECT_FALSE(file->Commit());

    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(test::ReadFile(dir.file("NGP.ini/inside")), "kept");
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"NGP.ini"});
}

}  // namespace
}  // namespace vantrel
