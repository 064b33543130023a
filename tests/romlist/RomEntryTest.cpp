/*
 * Checks how a file becomes a ROM list entry: title and default flags come from its name, size and
 * checksum from its contents, and earlier edits from the remembered settings. The free functions
 * are tested with tables of names and expected results. The fixture gives each test its own folder
 * and an empty settings store, both handed to CreateRomEntry, so edits come back only if a test
 * stores them before it creates the next entry.
 */
#include "romlist/RomEntry.h"

#include <gtest/gtest.h>

#include "TempDir.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "romlist/Title.h"

namespace vantrel {
namespace {

using test::TempDir;

struct TitleCase {
    const char* fileName;
    const char* title;
};

TEST(DeriveTitle, FollowsTheNamingRules) {
    // The cut to 31 bytes comes before the search for the last dot: the first 31 bytes of the "No.
    // 1 Racing" name end with "Edition", so the last dot there is the one after "No". In "A__(x)"
    // both underscores turn into blanks and only one blank before the bracket goes, which leaves
    // "A ".
    const TitleCase cases[] = {
        {"Space_Race_(J).ngp", "Space Race"},
        {"Puzzle Cube (JU) [!].ngp", "Puzzle Cube"},
        {"(Beta) Demo.ngp", "(Beta) Demo"},
        {"_Test_Game.ngp", "_Test Game"},
        {"A__(x).ngp", "A "},
        {".ngp", ""},
        {"No. 1 Racing Super Long Edition Version 2.ngp", "No"},
        {"NoDotAtAll", "NoDotAtAll"},
        {"A name without any dot that is far too long", "A name without any dot that is"},
        {"game.gg.ngp", "game.gg"},
        {"x", "x"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeriveTitle(c.fileName), c.title) << c.fileName;
    }
}

TEST(DeriveTitle, NeverExceedsTheField) {
    const std::string name(300, 'x');
    EXPECT_EQ(DeriveTitle(name).size(), kMaxTitleLength);
}

TEST(DeriveTitle, CutsAtTheLastWholeCharacter) {
    // After 29 bytes a two-byte character fills bytes 30 and 31 and fits, while a three-byte one
    // would end at 32. With an "a" in between, even the two-byte one ends at 32.
    const std::string x29(29, 'x');
    const std::string e = "\xC3\xA9";         // two bytes
    const std::string euro = "\xE2\x82\xAC";  // three bytes
    const std::string clef = "\xF0\x9D\x84\x9E";
    const std::pair<std::string, std::string> cases[] = {
        // A character that would end past byte 31 goes whole.
        {x29 + "a" + e + "b.ngp", x29 + "a"},
        {x29 + euro + ".ngp", x29},
        {x29 + clef + ".ngp", x29},
        // One that ends exactly at byte 31 stays.
        {x29 + e + "tail.ngp", x29 + e},
        // Bytes that are no UTF-8 are cut at 31 as they come.
        {x29 + "a\xA9\xA9\xA9.ngp", x29 + "a\xA9"},
        {x29 + "a\xC3z.ngp", x29 + "a\xC3"},
    };
    // These names hold no underscore or bracket, so each expected title is a plain prefix of its
    // name, and its length is enough to work out what CutTitle should return.
    for (const auto& [name, title] : cases) {
        EXPECT_EQ(DeriveTitle(name), title) << name;
        // The header is cut the same way.
        EXPECT_EQ(CutTitle(name + "long tail"), name.substr(0, title.size())) << name;
    }
}

TEST(DefaultFlags, GameGearOnlyForCaseSensitiveMarkers) {
    // The marker counts inside the name, not just as the last extension: "game.gg.ngp" and "a.ggx"
    // both match.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"game.gg.ngp", kFlagGameGear},
        {"game.GG.ngp", 0},
        {"game.WS", kFlagGameGear},
        {"game.ws", 0},
        {"game.ngp", 0},
        {"a.ggx", kFlagGameGear},
    };
    for (const auto& [name, flags] : cases) {
        EXPECT_EQ(DefaultFlags(name), flags) << name;
    }
}

class CreateRomEntryTest : public ::testing::Test {
  protected:
    // Makes a new string on each call, so a test that checks sharing has to keep the pointer it
    // passed in.
    std::shared_ptr<const std::string> Dir() const {
        return std::make_shared<const std::string>(dir.str());
    }
    TempDir dir;
    RememberedSettings memory;
};

TEST_F(CreateRomEntryTest, MeasuresNamesAndIdentifiesTheFile) {
    // 16 + 3 + 282 = 301 bytes, deliberately no multiple of 4, so the padding shows in the size.
    dir.write("Space_Race_(J).ngp", std::string(16, 'h') + "abc" + std::string(282, 'z'));
    auto folder = Dir();
    const auto entry = CreateRomEntry(folder, "Space_Race_(J).ngp", memory);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->title, "Space Race");
    EXPECT_EQ(entry->size, 304 + 64);  // 301 bytes pad to 304
    EXPECT_EQ(entry->flags, 0);
    EXPECT_EQ(entry->followValue, 0);
    EXPECT_NE(entry->crc, 0u);
    EXPECT_EQ(entry->directory, folder);  // shared, not copied
    EXPECT_EQ(entry->FullPath(), dir.file("Space_Race_(J).ngp"));
}

TEST_F(CreateRomEntryTest, TinyFilesHaveCrcZero) {
    dir.write("tiny.WS", std::string(16, 'q'));
    const auto entry = CreateRomEntry(Dir(), "tiny.WS", memory);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->crc, 0u);
    // 16 is already a multiple of 4, so nothing is added but the 64 bytes.
    EXPECT_EQ(entry->size, 16 + 64);
    EXPECT_EQ(entry->flags, kFlagGameGear);
}

TEST_F(CreateRomEntryTest, MakesNoEntryForWhatCannotBeRead) {
    EXPECT_FALSE(CreateRomEntry(Dir(), "missing.ngp", memory));
    EXPECT_FALSE(CreateRomEntry(nullptr, "missing.ngp", memory));
    // A full path that does not fit is refused, never cut to a shorter, other file.
    const std::string longName(kMaxPathLength, 'n');
    EXPECT_FALSE(CreateRomEntry(Dir(), longName, memory));
}

TEST_F(CreateRomEntryTest, PathOfExactlyTheLimitIsAccepted) {
    // Nest folders until a name of at most 255 bytes brings the path to the limit.
    std::string folder = dir.str();
    // The 1 is for the separator. A round runs only with at least 256 bytes left and uses 201, so
    // at least 55 remain for the name afterwards.
    while (kMaxPathLength - folder.size() - 1 > 255) {
        folder = JoinPath(folder, std::string(200, 'd'));
    }
    const std::string name(kMaxPathLength - folder.size() - 1, 'n');
    std::filesystem::create_directories(folder);
    test::TempDir::WriteAt(JoinPath(folder, name), "data");
    EXPECT_TRUE(CreateRomEntry(std::make_shared<const std::string>(folder), name, memory));
    // One byte more takes the path past the limit.
    EXPECT_FALSE(CreateRomEntry(std::make_shared<const std::string>(folder), name + "x", memory));
}

TEST_F(CreateRomEntryTest, RememberedSettingsFollowTheContentsAfterOffset16) {
    const std::string body(100, 'b');
    // The two files differ only in their first 16 bytes, which the checksum leaves out, so both
    // lead to the same remembered record.
    dir.write("first.ngp", std::string(16, '1') + body);
    dir.write("second.ngp", std::string(16, '2') + body);
    auto first = CreateRomEntry(Dir(), "first.ngp", memory);
    ASSERT_TRUE(first);
    first->title = "Edited";
    first->flags = kFlagPalTiming | kFlagFollowMem;
    first->followValue = 300;
    memory.RememberSettings(*first);
    first->flags = 0;  // later, unstored edits are not remembered

    const auto second = CreateRomEntry(Dir(), "second.ngp", memory);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->crc, first->crc);
    EXPECT_EQ(second->title, "Edited");
    EXPECT_EQ(second->flags, kFlagPalTiming | kFlagFollowMem);
    EXPECT_EQ(second->followValue, 300);
    // Creating the second entry looked the record up and added none of its own.
    EXPECT_EQ(memory.size(), 1u);
}

TEST(PaddedSize, RoundsUpAndRefusesSizesBeyondAnEntry) {
    TempDir dir;
    for (const auto& [length, padded] : {std::pair{0, 0}, {1, 4}, {4, 4}, {301, 304}}) {
        const auto path = dir.write("f" + std::to_string(length), std::size_t(length), 'x');
        const auto file = OpenFileSource(path);
        ASSERT_TRUE(file);
        EXPECT_EQ(PaddedSize(**file), padded) << length;
    }
    // A sparse file whose entry (length + 64) is one byte past a signed 32-bit size.
    const auto path = dir.file("huge");
    {
        FilePtr out(std::fopen(path.c_str(), "wb"));
        // Writing one byte at 0x7FFFFFBF makes the length 0x7FFFFFC0, already a multiple of 4;
        // with 64 added it is 0x80000000. The enclosing block closes the file before it is
        // measured, so the byte is no longer in the stdio buffer.
        ASSERT_TRUE(SeekTo(out.get(), std::int64_t{0x80000000} - 64 - 1));
        std::fputc(0, out.get());
    }
    const auto huge = OpenFileSource(path);
    ASSERT_TRUE(huge);
    EXPECT_FALSE(PaddedSize(**huge));
    RememberedSettings memory;
    EXPECT_FALSE(CreateRomEntry(std::make_shared<const std::string>(dir.str()), "huge", memory));
}

}  // namespace
}  // namespace vantrel
