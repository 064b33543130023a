#include <gtest/gtest.h>

#include "platform/Utf8.h"

namespace vantrel {
namespace {

TEST(PrintableText, EscapesWhatCouldMisleadATerminal) {
    struct Case {
        std::string text;
        std::string printed;
    };
    const Case cases[] = {
        {"Plain Title 1.0", "Plain Title 1.0"},
        {"Caf\u00e9 \u65e5\u672c \U0001F600", "Caf\u00e9 \u65e5\u672c \U0001F600"},
        {"a\nb\tc\x1b[31m", "a\\u{000A}b\\u{0009}c\\u{001B}[31m"},
        {std::string("nul\0end", 7), "nul\\u{0000}end"},
        {"del\x7f", "del\\u{007F}"},
        {"c1\u0085\u009b", "c1\\u{0085}\\u{009B}"},
        {"evil\u202Egpn.exe", "evil\\u{202E}gpn.exe"},
        {"\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069\u200E\u200F\u061C",
         "\\u{202A}\\u{202B}\\u{202C}\\u{202D}\\u{2066}\\u{2067}\\u{2068}\\u{2069}\\u{200E}\\u{"
         "200F}\\u{061C}"},
        // Not UTF-8: a Latin-1 byte, a cut sequence, an overlong form, a surrogate, past U+10FFFF.
        {"caf\xe9", "caf\\xE9"},
        {"ab\xe6\x97", "ab\\xE6\\x97"},
        {"\xc0\xaf", "\\xC0\\xAF"},
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrintableText(c.text), c.printed) << c.printed;
    }
}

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
