#include <gtest/gtest.h>

#include "platform/Utf8.h"

namespace vantrel {
namespace {

TEST(DisplayWidthTest, CountsTerminalColumns) {
    const struct {
        const char* text;
        std::size_t width;
    } cases[] = {
        {"", 0},
        {"Puzzle Cube", 11},
        {"Über Straße", 11},                          // two bytes a letter, one column
        {"e\xCC\x81t\xC3\xA9", 3},                    // "é" as e + U+0301, then "té"
        {"\xE3\x83\x91\xE3\x82\xBA\xE3\x83\xAB", 6},  // パズル: wide
        {"\xEF\xBC\xA1"
         "B",
         3},  // fullwidth A, then B
        {"a\xE2\x80\xAE"
         "b",
         2},                      // U+202E takes no column
        {"\xF0\x9F\x8E\xAE", 2},  // U+1F3AE, an emoji
        {"\xFF\xC3", 2},          // stray bytes count one each
        {"\xE0\x80\x80", 3},      // an overlong form is three stray bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DisplayWidth(c.text), c.width) << c.text;
    }
}

}  // namespace
}  // namespace vantrel
