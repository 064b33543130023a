/*
 * Checks how paths are split, classified, cleaned, joined and made full, mostly through tables of
 * input and expected text. The rules for Windows paths work on text alone, so their tests run on
 * every system, while ResolveAgainst has a table for each system and the FullPathName table is for
 * Windows. The current directory belongs to the whole process, so tests that change it save it
 * first and go back as their last step.
 */
#include <gtest/gtest.h>

#include "TempDir.h"
#include "platform/Path.h"
#include "platform/Utf8.h"
#include "platform/WindowsPathRules.h"

namespace vantrel {
namespace {

// The separator itself belongs to neither part, and either part may be empty. A path without one
// gives no result, which keeps "/c.ngp", whose folder is empty, apart from a plain "c.ngp".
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
    // The folder comes back as a bare "C:" without its backslash, the form that
    // ABareDriveMeansItsRoot covers.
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

// How Windows reads a path, on every system: the text rules behind FullPathName and
// ResolveAgainst there.
TEST(WindowsPath, KindRootAndCleanForm) {
    // root is a piece of the path as it was written, while normal has its slashes turned:
    // "//fileserver/games/x.ngp" keeps "//fileserver/games" as its root but becomes
    // "\\fileserver\games\x.ngp". The case of letters is kept in both.
    struct Case {
        const char* path;
        WindowsPathKind kind;
        const char* root;
        const char* normal;
    };
    using K = WindowsPathKind;
    // A ".." takes away the name before it. With none left, a relative path keeps it, so
    // "..\a/../../b" becomes "..\..\b", but at a root it is dropped, so "c:\a\..\..\b" becomes
    // "c:\b". In "x\..\e:y" the ".\" has to stay in front, since a bare "e:y" would read as a path
    // on drive e.
    const Case cases[] = {
        {"games\\.\\x.ngp", K::kRelative, "", "games\\x.ngp"},
        {"..\\a/../../b", K::kRelative, "", "..\\..\\b"},
        {".", K::kRelative, "", "."},
        {"x\\..\\e:y", K::kRelative, "", ".\\e:y"},  // a name, not a drive
        {"C:x.ngp", K::kDriveRelative, "C:", "C:x.ngp"},
        {"\\roms\\.\\x.ngp", K::kRooted, "", "\\roms\\x.ngp"},
        {"/roms/x.ngp", K::kRooted, "", "\\roms\\x.ngp"},
        {"c:\\a\\..\\..\\b", K::kDriveAbsolute, "c:", "c:\\b"},
        {"C:\\", K::kDriveAbsolute, "C:", "C:\\"},
        {"\\\\fileserver\\games\\ex\\.\\Ocean.ngp", K::kUnc, "\\\\fileserver\\games",
         "\\\\fileserver\\games\\ex\\Ocean.ngp"},
        {"//fileserver/games/x.ngp", K::kUnc, "//fileserver/games", "\\\\fileserver\\games\\x.ngp"},
        {"\\\\fileserver\\games\\..", K::kUnc, "\\\\fileserver\\games", "\\\\fileserver\\games"},
        {"\\\\?\\C:\\a\\x.ngp", K::kDevice, "\\\\?\\C:", "\\\\?\\C:\\a\\x.ngp"},
        {"\\\\?\\UNC\\srv\\share\\x", K::kDevice, "\\\\?\\UNC\\srv\\share",
         "\\\\?\\UNC\\srv\\share\\x"},
        {"\\\\?\\unc\\srv\\share", K::kDevice, "\\\\?\\unc\\srv\\share", "\\\\?\\unc\\srv\\share"},
        {"\\\\.\\pipe\\x", K::kDevice, "\\\\.\\pipe", "\\\\.\\pipe\\x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ClassifyWindowsPath(c.path), c.kind);
        EXPECT_EQ(WindowsRootName(c.path), c.root);
        EXPECT_EQ(NormalizeWindowsPath(c.path), c.normal);
    }
}

TEST(WindowsPath, JoinsAsWindowsOpensAndTakesTheLongForm) {
    struct Case {
        const char* folder;
        const char* path;
        const char* joined;  // nullptr: only the system knows
    };
    // A path that starts with one separator keeps the folder's drive or share and drops the rest.
    // "z:x.ngp" names the folder's own drive, whatever the case, and so counts as relative to the
    // folder. "C:x.ngp" names another drive and depends on the current directory there, which the
    // text cannot give.
    const Case cases[] = {
        {"Z:\\games\\ex", ".\\Ocean.ngp", "Z:\\games\\ex\\Ocean.ngp"},
        {"Z:\\games\\ex", "..\\b/x.ngp", "Z:\\games\\b\\x.ngp"},
        {"Z:\\games\\ex", "\\roms\\x.ngp", "Z:\\roms\\x.ngp"},
        {"Z:\\games\\ex", "z:x.ngp", "Z:\\games\\ex\\x.ngp"},
        {"Z:\\games\\ex", "C:x.ngp", nullptr},
        {"Z:\\games", "C:\\x.ngp", "C:\\x.ngp"},
        {"\\\\fileserver\\games\\ex", ".\\Ocean.ngp", "\\\\fileserver\\games\\ex\\Ocean.ngp"},
        {"\\\\fileserver\\games\\ex", "\\x.ngp", "\\\\fileserver\\games\\x.ngp"},
        {"\\\\fileserver\\games", "..\\..\\x.ngp", "\\\\fileserver\\games\\x.ngp"},
        {"\\\\?\\C:\\games", ".\\a\\..\\x.ngp", "\\\\?\\C:\\games\\x.ngp"},
        {"\\\\?\\C:\\games", "c:x.ngp", "\\\\?\\C:\\games\\x.ngp"},
        {"\\\\?\\UNC\\srv\\share\\ex", "\\x.ngp", "\\\\?\\UNC\\srv\\share\\x.ngp"},
        {"C:\\a", "\\\\srv\\share\\x.ngp", "\\\\srv\\share\\x.ngp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.path);
        const auto joined = JoinWindowsPath(c.folder, c.path);
        if (c.joined == nullptr) {
            EXPECT_FALSE(joined);
        } else {
            EXPECT_EQ(joined.value_or("<none>"), c.joined);
        }
    }
    // Windows takes a path after "\\?\" literally, so "/" and "." must be resolved before the
    // prefix goes on. A share gets "UNC" in place of its two leading separators, a path already in
    // long form stays as it is, and a relative path gets no prefix because the long form has to be
    // absolute.
    EXPECT_EQ(WindowsLongForm("C:\\a/./b.ngp"), "\\\\?\\C:\\a\\b.ngp");
    EXPECT_EQ(WindowsLongForm("\\\\srv\\share\\b.ngp"), "\\\\?\\UNC\\srv\\share\\b.ngp");
    EXPECT_EQ(WindowsLongForm("\\\\?\\C:\\b.ngp"), "\\\\?\\C:\\b.ngp");
    EXPECT_EQ(WindowsLongForm("b.ngp"), "b.ngp");
}

TEST(ResolveAgainst, TakesRowsOfEitherSystemRelativeToTheFolder) {
    struct Case {
        const char* folder;
        const char* path;
        const char* resolved;
    };
#ifdef _WIN32
    const Case cases[] = {
        {"Z:\\games\\ex", ".\\Ocean.ngp", "Z:\\games\\ex\\Ocean.ngp"},
        {"Z:\\games\\ex", "./sub/Ocean.ngp", "Z:\\games\\ex\\sub\\Ocean.ngp"},
        {"\\\\fileserver\\games", ".\\Ocean.ngp", "\\\\fileserver\\games\\Ocean.ngp"},
        {"Z:\\games", "\\\\fileserver\\games\\x.ngp", "\\\\fileserver\\games\\x.ngp"},
        {"Z:\\games", "\\\\?\\C:\\x.ngp", "\\\\?\\C:\\x.ngp"},
        {"Z:\\games", "", ""},
    };
#else
    // A backslash is an ordinary character in names here. Relative rows have theirs turned into
    // slashes, but an absolute path keeps it, as "/abs/a\b.ngp" shows. The ".." stays in place: if
    // sub were a link, "sub/.." would not lead back to the folder. An empty path stays empty and
    // does not become the folder.
    const Case cases[] = {
        {"/games/ex", "./Ocean.ngp", "/games/ex/Ocean.ngp"},
        {"/games/ex", ".\\Ocean.ngp", "/games/ex/Ocean.ngp"},
        {"/games/ex", "sub\\..\\x.ngp", "/games/ex/sub/../x.ngp"},
        {"/games/ex", "/abs/a\\b.ngp", "/abs/a\\b.ngp"},
        {"/games/ex", "", ""},
    };
#endif
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveAgainst(c.folder, c.path), c.resolved) << c.folder << " + " << c.path;
    }
}

TEST(CurrentDirectory, KeepsNamesOutsideAscii) {
    const test::TempDir dir;
    // The name mixes a Latin letter outside ASCII with Japanese, which no single-byte code page
    // can hold together, so a conversion through one would lose part of it.
    const std::string folder = dir.file("\u00dcber \u65e5\u672c");
    std::filesystem::create_directory(PathFromUtf8(folder));
    const std::string before = CurrentDirectory();
    ASSERT_TRUE(ChangeCurrentDirectory(folder));
    EXPECT_EQ(CurrentDirectory(), folder);
    EXPECT_EQ(FullPathName("x.ngp"), JoinPath(folder, "x.ngp"));
    // Windows does not delete a folder that is a process's current directory, so the step back
    // comes while dir still exists.
    ASSERT_TRUE(ChangeCurrentDirectory(before));
}

#ifdef _WIN32
TEST(FullPathName, ReadsEveryKindAsWindowsDoes) {
    const test::TempDir dir;
    const std::string before = CurrentDirectory();
    ASSERT_TRUE(ChangeCurrentDirectory(dir.str()));
    const std::string drive = dir.str().substr(0, 2);
    // Each kind borrows something different from the current directory: "\roms" takes only its
    // drive, the drive-relative row takes the directory current on that drive, and the share and
    // "\\?\" rows take nothing.
    const std::pair<std::string, std::string> cases[] = {
        {"\\roms\\x.ngp", drive + "\\roms\\x.ngp"},
        {drive + "x.ngp", dir.str() + "\\x.ngp"},
        {"a\\..\\x.ngp", dir.str() + "\\x.ngp"},
        {"\\\\fileserver\\games\\.\\x.ngp", "\\\\fileserver\\games\\x.ngp"},
        {"//fileserver/games/x.ngp", "\\\\fileserver\\games\\x.ngp"},
        {"\\\\?\\C:\\x.ngp", "\\\\?\\C:\\x.ngp"},
    };
    for (const auto& [path, full] : cases) {
        EXPECT_EQ(FullPathName(path), full) << path;
        EXPECT_TRUE(IsFullPath(full)) << full;
    }
    // These two look rooted or carry a drive, yet what they open still depends on the current
    // drive or directory.
    EXPECT_FALSE(IsFullPath("\\roms\\x.ngp"));
    EXPECT_FALSE(IsFullPath("C:x.ngp"));
    ASSERT_TRUE(ChangeCurrentDirectory(before));
}

TEST(ChangeCurrentDirectory, ABareDriveMeansItsRoot) {
    const std::string before = CurrentDirectory();
    const test::TempDir dir;
    // Going into dir first gives the drive a current directory other than its root. Windows reads
    // a bare "C:" as that directory, so without this step the test could not tell the two meanings
    // apart.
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
