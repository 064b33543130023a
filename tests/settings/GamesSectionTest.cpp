/*
 * Checks how per-game settings are kept as text in the games section, under keys that are 32-bit
 * numbers in hexadecimal. One test takes values through encoding, writing, parsing and decoding,
 * so all four stages have to agree. The others pass in malformed text, replace the whole list
 * through Settings, and remove keys from files whose remaining lines must survive.
 */
#include "settings/GamesSection.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "TempDir.h"
#include "formats/profile/ProfileFile.h"
#include "romlist/RememberedSettings.h"
#include "settings/Settings.h"

namespace vantrel {
namespace {

// Titles that the file's reading rules would change if written as they are.
TEST(GamesSectionTest, ValuesComeBackThroughTheFileWhateverTheTitleHolds) {
    // Both ends of the 32-bit range are tried. The lowest is written as a subtraction because
    // 2147483648 alone does not fit an int.
    const RomSettings cases[] = {
        {"Space Race", 0x24, 300},
        {"", 0, 0},
        {" leading and trailing blanks ", 1, -1},
        {"\"quoted\"", 8, 2147483647},
        {"'single'", 16, -2147483647 - 1},
        {"\"", 0, 0},
        {"a=b;c [x] %41 100%", 4, 7},
        {"tab\there\nline\rbreak\x7F", 0, 0},
        {"Pok\xC3\xA9mon \xE3\x83\x93", 0x20, 12},
        // Bytes that are no UTF-8 (from an image made elsewhere) come back as those bytes.
        {"caf\xE9 \xC3", 0, 0},
        {std::string(31, 'z'), 0, 0},
    };
    for (const RomSettings& game : cases) {
        const std::string value = EncodeGameValue(game);
        ProfileFile file("NGP.ini");
        ASSERT_TRUE(file.SetString(kGamesSection, GameKey(0x1A2B3C4D), value)) << value;
        // As another program would read the text back.
        const ProfileFile reread = ProfileFile::FromText("NGP.ini", file.Text());
        // Looked up in lower case, as key names match whatever their case.
        const auto read = reread.Find(kGamesSection, "1a2b3c4d");
        ASSERT_TRUE(read) << value;
        const auto decoded = DecodeGameValue(*read);
        ASSERT_TRUE(decoded) << value;
        EXPECT_EQ(decoded->title, game.title) << value;
        EXPECT_EQ(decoded->flags, game.flags) << value;
        EXPECT_EQ(decoded->followValue, game.followValue) << value;
    }
}

TEST(GamesSectionTest, MalformedValuesAndKeysAreRefused) {
    // A single bad part voids the whole value: a missing quote, an escape without two hex digits,
    // a number beyond 32 bits or a leading blank.
    for (const char* value : {"", "1,2", "1,2,title", "x,2,\"t\"", "1,,\"t\"", "1,2,\"t",
                              "1,2,\"%4\"", "1,2,\"%zz\"", "99999999999,0,\"t\"", " 1,2,\"t\""}) {
        EXPECT_FALSE(DecodeGameValue(value)) << value;
    }
    // A title that is too long is cut, not refused: 40 bytes come back as 31.
    EXPECT_EQ(DecodeGameValue("1,2,\"" + std::string(40, 'a') + "\"")->title, std::string(31, 'a'));
    EXPECT_EQ(ParseGameKey("00000abc"), 0xABCu);
    EXPECT_EQ(ParseGameKey("FFFFFFFF"), 0xFFFFFFFFu);
    // "0" is the one valid key in this list, so a result is expected for it alone. Nine digits are
    // too many, while fewer than eight are fine.
    for (const char* key : {"", "123456789", "12g4", "-1", "0"}) {
        EXPECT_EQ(ParseGameKey(key).has_value(), std::string(key) == "0") << key;
    }
}

TEST(GamesSectionTest, TheSectionHoldsTheLastListOnlyAndLeavesTheRestAlone) {
    test::TempDir dir;
    dir.write("NGP.ini",
              "[games]\n; kept\nnot a key\nabc=1,2,\"other spelling of 00000ABC\"\n"
              "[romlist]\ncount=0\n");
    Settings settings(dir.file("NGP.ini"));
    ASSERT_TRUE(settings.SaveGames(
        {{0xABC, {"first", 1, 0}}, {0x1, {"one", 0, 0}}, {0xABC, {"later wins", 4, 5}}}));
    RememberedSettings memory;
    settings.LoadGames(memory);
    EXPECT_EQ(memory.size(), 2u);
    EXPECT_EQ(memory.FindRememberedSettings(0xABC)->title, "later wins");
    EXPECT_EQ(memory.FindRememberedSettings(0xABC)->followValue, 5);

    ASSERT_TRUE(settings.SaveGames({{0x2, {"two", 0, 0}}}));
    // The list saved before is gone, and the new key stands right under the header. The comment,
    // the line without an equals sign and the other section keep their text.
    EXPECT_EQ(test::ReadFile(dir.file("NGP.ini")),
              "[games]\n00000002=0,0,\"two\"\n; kept\nnot a key\n[romlist]\ncount=0\n");
    ASSERT_TRUE(settings.SaveGames({}));
    RememberedSettings none;
    settings.LoadGames(none);
    EXPECT_EQ(none.size(), 0u);
}

TEST(GamesSectionTest, RemovingKeysKeepsTheRestOfTheFileByteForByte) {
    struct Case {
        const char* text;
        std::set<std::string> removed;  // names as spelled in the file
        const char* expected;
    };
    // Removing an unterminated last line also takes the line break before it, so the first result
    // ends in "; note". In the second, b under [next] stays because only the games section is
    // searched.
    const Case cases[] = {
        {"[games]\r\na=1\r\n; note\r\nb=2", {"b"}, "[games]\r\na=1\r\n; note"},
        {"[games]\na=1\nb=2\n[next]\nb=3\n", {"b"}, "[games]\na=1\n[next]\nb=3\n"},
        {"[Games]\n A = 1\na=dup\nc=3\n", {"A", "a", "c"}, "[Games]\n"},
        {"[other]\na=1\n", {"a"}, "[other]\na=1\n"},
    };
    for (const Case& c : cases) {
        ProfileFile file = ProfileFile::FromText("NGP.ini", c.text);
        // The predicate gets each name without its surrounding blanks but in the file's own case,
        // which is why the third case lists both "A" and "a".
        file.RemoveKeys(kGamesSection, [&c](std::string_view name) {
            return c.removed.contains(std::string(name));
        });
        EXPECT_EQ(file.Text(), c.expected) << c.text;
        // The section still takes keys where they belong.
        ASSERT_TRUE(file.SetString(kGamesSection, "z", "9"));
        // Parsing the text again shows that the new key landed inside the games section and not
        // under a later header.
        EXPECT_EQ(ProfileFile::FromText("NGP.ini", file.Text()).Find(kGamesSection, "z"), "9");
    }
}

}  // namespace
}  // namespace vantrel
