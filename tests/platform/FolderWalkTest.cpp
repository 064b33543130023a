/*
 * Builds real folder trees on disk, lists them with ListFolder through the Ngp filter, and checks
 * which files come back, in what order and with what problems. Below cuts the temporary folder's
 * path from the results, so the expected lists hold only names chosen here. The symbolic-link test
 * is compiled everywhere but on Windows, and the test for shares and long paths on Windows alone.
 */
#include "platform/FolderWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "TempDir.h"
#include "platform/Path.h"

#ifdef _WIN32
#include <windows.h>

#include <memory>

#include "Share.h"
#include "platform/win32/Wide.h"
#endif

namespace vantrel::test {
namespace {

// The length check comes first: for a shorter name, size() - 4 would wrap round and substr would
// throw. It also turns down a bare ".ngp". The comparison is case sensitive.
bool Ngp(std::string_view name) {
    return name.size() > 4 && name.substr(name.size() - 4) == ".ngp";
}

// The cut is made by length alone, so dir must be the folder that was listed. Turning backslashes
// into slashes lets one expected list serve every system, and the listing's order is kept.
std::vector<std::string> Below(const TempDir& dir, const FolderListing& listing) {
    std::vector<std::string> names;
    for (const std::string& file : listing.files) {
        names.push_back(file.substr(dir.str().size() + 1));
        std::replace(names.back().begin(), names.back().end(), '\\', '/');
    }
    return names;
}

// "09" counts as 9, so "game 09b.ngp" ties with "Game 9.ngp" on the number and falls behind it at
// the next character. std::sort promises no order for equal elements, so NaturalLess has to tell
// "A.ngp" from "a.ngp" for this result to be certain.
TEST(FolderWalkTest, NaturalOrderIgnoresCaseAndReadsNumbersAsNumbers) {
    std::vector<std::string> names = {"game 10.ngp", "Game 9.ngp", "game 09b.ngp", "b.ngp",
                                      "A.ngp",       "a.ngp",      "game 1.ngp"};
    std::sort(names.begin(), names.end(), NaturalLess);
    EXPECT_EQ(names, (std::vector<std::string>{"A.ngp", "a.ngp", "b.ngp", "game 1.ngp",
                                               "Game 9.ngp", "game 09b.ngp", "game 10.ngp"}));
}

TEST(FolderWalkTest, WalksSubfoldersInNameOrderTakingWhatIsWanted) {
    TempDir dir;
    // Folders take their place among the files: c sorts between "b 10.ngp" and "C.ngp", so its
    // contents are expected there, not ahead of or behind all the files.
    for (const char* name :
         {"b 10.ngp", "b 2.ngp", "A/z.ngp", "A/readme.txt", "c/d/e.ngp", "C.ngp", "notes.txt"}) {
        dir.write(name, "x");
    }
    const FolderListing listing = ListFolder(dir.str(), Ngp);
    EXPECT_EQ(Below(dir, listing),
              (std::vector<std::string>{"A/z.ngp", "b 2.ngp", "b 10.ngp", "c/d/e.ngp", "C.ngp"}));
    EXPECT_TRUE(listing.problems.empty());
}

#ifndef _WIN32
TEST(FolderWalkTest, LinksThatLeadOutOrLoopAreNotFollowed) {
    TempDir outside;
    outside.write("far.ngp", "x");
    TempDir dir;
    dir.write("in/a.ngp", "x");
    std::filesystem::create_directory_symlink(dir.path(), dir.path() / "in" / "loop");
    std::filesystem::create_directory_symlink(outside.path(), dir.path() / "out");
    // This link stays inside the tree and makes no loop, yet following it would list a.ngp a
    // second time, as same/a.ngp.
    std::filesystem::create_directory_symlink(dir.path() / "in", dir.path() / "same");
    const FolderListing listing = ListFolder(dir.str(), Ngp);
    EXPECT_EQ(Below(dir, listing), (std::vector<std::string>{"in/a.ngp"}))
        << "a link back, a link out and a second way to the same folder are passed over";
}
#endif

#ifdef _WIN32
// A share, the long forms and a folder beyond MAX_PATH are walked as a plain folder is,
// through the same long-form rule single files use.
TEST(FolderWalkTest, SharesLongFormsAndDeepFoldersAreWalked) {
    const Share share;
    std::string deep = share.local("games");
    ASSERT_TRUE(CreateDirectoryW(SystemPath(deep).c_str(), nullptr));
    // CreateDirectoryW makes only the last folder of a path, so each level is made in turn. A
    // level adds 26 characters, which passes 300 after 12 levels at most and so stays under the
    // depth limit that DepthIsBounded checks.
    while (deep.size() <= 300) {
        deep += "\\a folder with a long name";
        ASSERT_TRUE(CreateDirectoryW(SystemPath(deep).c_str(), nullptr)) << deep;
    }
    const std::string relative = deep.substr(share.local("games").size() + 1);
    // The handle is opened without sharing, so it has to be closed before the file can be deleted
    // at the end; the unique_ptr does that when the lambda returns.
    const auto put = [](const std::string& path) {
        std::unique_ptr<void, decltype(&CloseHandle)> file(
            CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr),
            CloseHandle);
        ASSERT_NE(file.get(), INVALID_HANDLE_VALUE) << path;
    };
    put(share.local("games\\top.ngp"));
    put(deep + "\\deep.ngp");
    // The deep file comes first because "a folder with a long name" sorts before "top.ngp".
    const std::vector<std::string> expected = {relative + "\\deep.ngp", "top.ngp"};
    struct Case {
        const char* form;
        std::string folder;
    };
    const Case cases[] = {
        {"local", share.local("games")},
        {"\\?\\ local", "\\\\?\\" + share.local("games")},
        {"share", share.unc("games")},
        {"\\?\\UNC", share.longUnc("games")},
        {"share, forward slashes", share.slashes("games")},
        {"beyond MAX_PATH", deep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        const FolderListing listing = ListFolder(c.folder, Ngp);
        EXPECT_TRUE(listing.problems.empty())
            << (listing.problems.empty() ? "" : listing.problems[0]);
        std::vector<std::string> below;
        for (const std::string& file : listing.files) {
            // Files must come back under the folder exactly as the caller spelled it, not in a
            // long or otherwise converted form.
            ASSERT_EQ(file.rfind(c.folder, 0), 0u) << file << " below " << c.folder;
            below.push_back(file.substr(c.folder.size() + 1));
        }
        EXPECT_EQ(below, c.folder == deep ? std::vector<std::string>{"deep.ngp"} : expected);
        EXPECT_TRUE(IsFolder(c.folder));
    }
    DeleteFileW(SystemPath(deep + "\\deep.ngp").c_str());
    // RemoveDirectoryW takes only empty folders, so removal runs from the innermost one outwards.
    // Each step cuts the last name off deep, and the loop stops at "games" itself.
    for (; deep.size() > share.local("games").size(); deep.erase(deep.rfind('\\'))) {
        RemoveDirectoryW(SystemPath(deep).c_str());
    }
}
#endif

TEST(FolderWalkTest, DepthIsBounded) {
    TempDir dir;
    std::string deep;
    // The loop runs once more than the limit: with 16 it makes 17 folders, so deep.ngp lies one
    // level too far down. The file in the first folder must still be listed, beside a single
    // problem.
    for (int i = 0; i <= kMaxFolderDepth; ++i) {
        deep += "d/";
    }
    dir.write(deep + "deep.ngp", "x");
    dir.write("d/shallow.ngp", "x");
    const FolderListing listing = ListFolder(dir.str(), Ngp);
    EXPECT_EQ(Below(dir, listing), (std::vector<std::string>{"d/shallow.ngp"}));
    ASSERT_EQ(listing.problems.size(), 1u);
    EXPECT_NE(listing.problems[0].find("it lies more than 16 folders deep."), std::string::npos)
        << listing.problems[0];
}

}  // namespace
}  // namespace vantrel::test
