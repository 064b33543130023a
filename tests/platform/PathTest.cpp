#include <gtest/gtest.h>

#include "TempDir.h"
#include "platform/Path.h"
#include "platform/Utf8.h"

namespace vantrel {
namespace {

TEST(SplitAtLastSeparator, CutsAtTheLastSeparatorOnly) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    std::vector<Case> cases = {
        {"/a/b/c.ngp", "/a/b", "c.ngp"},
        {"/c.ngp", "", "c.ngp"},
        {"dir/", "dir", ""},
    };
#ifdef _WIN32
    // Windows takes either separator, mixed in one path too.
    cases.push_back({"C:\\roms\\a.ngp", "C:\\roms", "a.ngp"});
    cases.push_back({"C:\\roms/sub\\b.ngp", "C:\\roms/sub", "b.ngp"});
    cases.push_back({"C:\\roms\\sub/b.ngp", "C:\\roms\\sub", "b.ngp"});
    cases.push_back({"C:\\a.ngp", "C:", "a.ngp"});
#endif
    for (const Case& c : cases) {
        const auto split = SplitAtLastSeparator(c.path);
        ASSERT_TRUE(split) << c.path;
        EXPECT_EQ(split->folder, c.folder) << c.path;
        EXPECT_EQ(split->name, c.name) << c.path;
    }
    EXPECT_FALSE(SplitAtLastSeparator("plain.ngp"));
}

TEST(CurrentDirectory, KeepsNamesOutsideAscii) {
    const test::TempDir dir;
    const std::string folder = dir.file("\u00dcber \u65e5\u672c");
    std::filesystem::create_directory(PathFromUtf8(folder));
    const std::string before = CurrentDirectory();
    ASSERT_TRUE(ChangeCurrentDirectory(folder));
    EXPECT_EQ(CurrentDirectory(), folder);
    EXPECT_EQ(FullPathName("x.ngp"), JoinPath(folder, "x.ngp"));
    ASSERT_TRUE(ChangeCurrentDirectory(before));
}

#ifdef _WIN32
TEST(ChangeCurrentDirectory, ABareDriveMeansItsRoot) {
    const std::string before = CurrentDirectory();
    const test::TempDir dir;
    ASSERT_TRUE(ChangeCurrentDirectory(dir.str()));
    const std::string drive = dir.str().substr(0, 2);
    ASSERT_EQ(drive[1], ':');
    ASSERT_TRUE(ChangeCurrentDirectory(drive));
    EXPECT_EQ(CurrentDirectory(), drive + "\\");
    ASSERT_TRUE(ChangeCurrentDirectory(before));
}
#endif

}  // namespace
}  // namespace vantrel
