/*
 * Lists small folder trees made for each test and compares the files found, in order, with what a
 * user would expect to see. ListFolder gets the folder and a filter on names, and returns the
 * files it took along with the problems it met. Below turns those paths into short ones with
 * forward slashes, so the same expectations hold on either system. NaturalLess is also tested by
 * itself.
 */
#include "platform/FolderWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "TempDir.h"
#include "platform/Path.h"

namespace vantrel::test {
namespace {

// The length check keeps substr within the name and turns away a file called just ".ngp". Case
// counts, so "X.NGP" is not taken.
bool Ngp(std::string_view name) {
    return name.size() > 4 && name.substr(name.size() - 4) == ".ngp";
}

std::vector<std::string> Below(const TempDir& dir, const FolderListing& listing) {
    std::vector<std::string> names;
    for (const std::string& file : listing.files) {
        // The extra 1 skips the separator after the folder. This relies on listed paths starting
        // with dir.str() as it is written, with no separator at its end.
        names.push_back(file.substr(dir.str().size() + 1));
        std::replace(names.back().begin(), names.back().end(), '\\', '/');
    }
    return names;
}

TEST(FolderWalkTest, NaturalOrderIgnoresCaseAndReadsNumbersAsNumbers) {
    std::vector<std::string> names = {"game 10.ngp", "Game 9.ngp", "game 09b.ngp", "b.ngp",
                                      "A.ngp",       "a.ngp",      "game 1.ngp"};
    // "09b" sits between 9 and 10: the digits read as 9, and then "." sorts before "b". "A.ngp"
    // and "a.ngp" differ only in case and still have a fixed order, which std::sort would not give
    // for equal names.
    std::sort(names.begin(), names.end(), NaturalLess);
    EXPECT_EQ(names, (std::vector<std::string>{"A.ngp", "a.ngp", "b.ngp", "game 1.ngp",
                                               "Game 9.ngp", "game 09b.ngp", "game 10.ngp"}));
}

TEST(FolderWalkTest, WalksSubfoldersInNameOrderTakingWhatIsWanted) {
    TempDir dir;
    for (const char* name :
         {"b 10.ngp", "b 2.ngp", "A/z.ngp", "A/readme.txt", "c/d/e.ngp", "C.ngp", "notes.txt"}) {
        dir.write(name, "x");
    }
    const FolderListing listing = ListFolder(dir.str(), Ngp);
    // Files and folders are sorted together, so what lies in A comes before "b 2.ngp" and what
    // lies in c before "C.ngp". Unwanted files are skipped without being reported as problems.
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
    std::filesystem::create_directory_symlink(dir.path() / "in", dir.path() / "same");
    const FolderListing listing = ListFolder(dir.str(), Ngp);
    EXPECT_EQ(Below(dir, listing), (std::vector<std::string>{"in/a.ngp"}))
        << "a link back, a link out and a second way to the same folder are passed over";
}
#endif

TEST(FolderWalkTest, DepthIsBounded) {
    TempDir dir;
    std::string deep;
    // The loop includes its upper bound, so the deep file lies one folder further down than
    // kMaxFolderDepth.
    for (int i = 0; i <= kMaxFolderDepth; ++i) {
        deep += "d/";
    }
    dir.write(deep + "deep.ngp", "x");
    // Shares its top folder with the deep file, which shows that passing the limit costs only what
    // lies beyond it.
    dir.write("d/shallow.ngp", "x");
    const FolderListing listing = ListFolder(dir.str(), Ngp);
    EXPECT_EQ(Below(dir, listing), (std::vector<std::string>{"d/shallow.ngp"}));
    ASSERT_EQ(listing.problems.size(), 1u);
    EXPECT_NE(listing.problems[0].find("it lies more than 16 folders deep."), std::string::npos)
        << listing.problems[0];
}

}  // namespace
}  // namespace vantrel::test
