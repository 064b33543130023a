/*
 * Checks that FileNamer hands out distinct file names, adding a number in brackets once a name is
 * taken or reserved.
 */
#include "image/ExtractionNames.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace vantrel {
namespace {

TEST(FileNamer, EachNameOnceIgnoringAsciiCaseAndManyOfOneTitleInOrder) {
    FileNamer names;
    names.Reserve("vantrel.gba");
    EXPECT_EQ(names.Next("Vantrel", ".gba"), "Vantrel (2).gba");
    EXPECT_EQ(names.Next("Space Race", ".ngp"), "Space Race.ngp");
    EXPECT_EQ(names.Next("Space Race (2)", ".ngp"), "Space Race (2).ngp");
    // Case is ignored, so the plain name is taken, and "(2)" went to a title of its own; the count
    // moves on to 3.
    EXPECT_EQ(names.Next("SPACE RACE", ".ngp"), "SPACE RACE (3).ngp");

    // Each title remembers where its count stopped; 16,000 of one are all distinct.
    constexpr int kCopies = 16000;
    std::unordered_set<std::string> seen;
    std::string last;
    for (int i = 0; i < kCopies; ++i) {
        last = names.Next("Same", ".ngp");
        EXPECT_TRUE(seen.insert(last).second) << last;
    }
    EXPECT_EQ(last, "Same (16000).ngp");
}

}  // namespace
}  // namespace vantrel
