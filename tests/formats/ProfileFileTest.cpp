/*
 * Checks how ProfileFile reads, changes and saves settings files, and that its results match those
 * of the Windows profile functions. Tests of parsing and placement work on text in memory through
 * FromText, while those that depend on the disk write a file into a temporary folder and look at
 * its bytes afterwards. Changes made with SetString stay in memory until Save; WriteProfileString
 * does the whole round on a path in one call. Expected results are mostly whole files rather than
 * single values, so a byte changed by accident fails a test too.
 */
#include "formats/profile/ProfileFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>

#include "FaultyFile.h"
#include "ProfileReads.h"
#include "TempDir.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/SystemError.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace vantrel {
namespace {

using test::ReadProfileInt;
using test::ReadProfileString;
using test::WriteProfileString;

namespace fs = std::filesystem;

#ifdef _WIN32
// The break expected where the text has none to copy: in a new file, or after a lone "[a]".
constexpr std::string_view kNewFileBreak = "\r\n";
#else
constexpr std::string_view kNewFileBreak = "\n";
#endif

// A lone "\r" counts as a line break as well, so tests that loop over these also cover files
// without any "\n".
constexpr std::string_view kLineBreaks[] = {"\r\n", "\n", "\r"};

// Ends every line with the break, the last one included.
std::string Join(std::initializer_list<std::string_view> lines, std::string_view eol) {
    std::string text;
    for (const auto line : lines) {
        text.append(line);
        text.append(eol);
    }
    return text;
}

// Expects text with plain "\n" breaks; a "\r\n" would keep its "\r" and gain a second one where
// eol is "\r\n".
std::string WithBreaks(std::string_view text, std::string_view eol) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out.append(eol);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// UTF-16 code units as the bytes of a file, after its byte-order mark.
std::string Utf16Bytes(std::u16string_view units, bool bigEndian) {
    // The mark is the code unit FEFF in the chosen byte order, which is how a reader tells the two
    // orders apart.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : units) {
        // U+00F6 splits into 00 and F6, written as F6 00 in little-endian order and 00 F6 in
        // big-endian.
        const auto high = static_cast<char>(unit >> 8);
        const auto low = static_cast<char>(unit & 0xFF);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    }
    return bytes;
}

// Lists the folder's direct entries without going into subfolders. A set makes the result
// independent of the order in which the system lists them, and a leftover temporary file shows up
// as an extra name.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The second path lacks its folder too. Load treats both as empty files rather than as errors, so
// a first start without settings needs no special case.
TEST(ProfileFileTest, MissingFileGivesDefaultsAndIsNotCreated) {
    test::TempDir dir;
    for (const std::string& path : {dir.file("NGP.ini"), dir.file("missing/NGP.ini")}) {
        EXPECT_EQ(ReadProfileInt("config", "savelist", 7, path), 7);
        EXPECT_EQ(ReadProfileString("config", "lastdir", ".", 256, path), ".");
        auto file = ProfileFile::Load(path);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->Text(), "");
        EXPECT_TRUE(file->Save());  // nothing changed, nothing to write
    }
    // Neither the file nor the folder "missing" may appear through reading or through a Save
    // without changes.
    EXPECT_TRUE(Names(dir.path()).empty());
}

TEST(ProfileFileTest, ReadsWindowsWrittenFileAlikeWithEveryLineEnding) {
    struct Lookup {
        std::string_view section;
        std::string_view key;
        // No value means that the lookup must fall back to the default, which is different from an
        // empty value.
        std::optional<std::string_view> value;
    };
    // Names match without regard to case or to blanks around them. The first match wins, at both
    // levels: savelist gives 0 although a later line says 9, and lastdir is not found although a
    // second [config] holds it. Quotes come off only as a matching pair, so "half" and "mixed"
    // keep theirs.
    const Lookup lookups[] = {
        {"config", "savelist", "0"},
        {"CONFIG", "SAVELIST", "0"},
        {" config\t", "  savelist ", "0"},
        {"config", "biosgames", "1"},
        {"config", "smsbios", R"(C:\Bios\sms.bin)"},
        {"config", "ggbios", R"(C:\Bios\gg.bin)"},
        {"config", "padded", "  kept  "},
        {"config", "half", "\"open"},
        {"config", "mixed", "\"a'"},
        {"config", "note", "a ; not a comment"},
        {"config", "empty", ""},
        {"config", "noequals", std::nullopt},
        {"config", "lastdir", std::nullopt},  // commented out, and in a later [config]
        {"config", "orphan", std::nullopt},
        {"romlist", "count", "2"},
        {"romlist", "0", R"(C:\Roms\First Game.gba)"},
        {"missing", "savelist", std::nullopt},
    };
    test::TempDir dir;
    for (const auto eol : kLineBreaks) {
        SCOPED_TRACE(testing::PrintToString(std::string(eol)));
        const std::string path = dir.write("NGP.ini", Join(
                                                          {
                                                              "orphan=before any section",
                                                              "; NGP.ini as saved on Windows",
                                                              "[Config]",
                                                              "  SaveList = 0  ",
                                                              "BiosGames=1",
                                                              R"(SmsBios="C:\Bios\sms.bin")",
                                                              R"(GGBios='C:\Bios\gg.bin')",
                                                              "Padded = \"  kept  \"\t",
                                                              "Half=\"open",
                                                              "Mixed=\"a'",
                                                              "Note=a ; not a comment",
                                                              ";LastDir=C:\\commented",
                                                              "savelist=9",
                                                              "Empty=",
                                                              "   ",
                                                              "noequals",
                                                              "",
                                                              "[ ROMLIST ]\t",
                                                              "count = 2",
                                                              R"(0=C:\Roms\First Game.gba)",
                                                              "[config]",
                                                              R"(lastdir=C:\second section)",
                                                          },
                                                          eol));
        for (const auto& [section, key, value] : lookups) {
            // The fallback is a text that no line holds, so an empty value can't pass for a
            // missing key.
            EXPECT_EQ(ReadProfileString(section, key, "<default>", 512, path),
                      value.value_or("<default>"))
                << section << "/" << key;
        }
        // The default of 5 differs from both stored numbers, so a failed lookup can't give the
        // expected result.
        EXPECT_EQ(ReadProfileInt("config", "savelist", 5, path), 0);
        EXPECT_EQ(ReadProfileInt("romlist", "count", 5, path), 2);
    }

    // The mark stands right before the first bracket. If it were taken as part of the line, the
    // header would be missed and the lookup would give 1.
    const std::string bom = dir.write("bom.ini", "\xEF\xBB\xBF[config]\r\nsavelist=0\r\n");
    EXPECT_EQ(ReadProfileInt("config", "savelist", 1, bom), 0);
}

TEST(ProfileFileTest, ReadsUnicodeFilesAndWritesThemBackInTheirOwnEncoding) {
    // The same settings in each encoding Windows reads, then one value changed and one added.
    const std::u16string before =
        u"[Config]\r\nsplashfile=C:\\Bilder\\Gr\u00f6\u00dfe.bmp\r\nsavelist=0\r\n"
        u"[romlist]\r\n0=\u65e5\u672c\U0001F3AE.ngp";
    // savelist changes in its place and lastdir goes to the end of its section, not of the file.
    // The last line had no break and still has none.
    const std::u16string after =
        u"[Config]\r\nsplashfile=C:\\Bilder\\Gr\u00f6\u00dfe.bmp\r\nsavelist=1\r\n"
        u"lastdir=\u00c9t\u00e9\r\n[romlist]\r\n0=\u65e5\u672c\U0001F3AE.ngp";
    // The same text in UTF-8. The escapes in these plain literals become UTF-8 only if the
    // compiler's execution character set is UTF-8.
    const std::string utf8Before =
        "[Config]\r\nsplashfile=C:\\Bilder\\Gr\u00f6\u00dfe.bmp\r\nsavelist=0\r\n"
        "[romlist]\r\n0=\u65e5\u672c\U0001F3AE.ngp";
    const std::string utf8After =
        "[Config]\r\nsplashfile=C:\\Bilder\\Gr\u00f6\u00dfe.bmp\r\nsavelist=1\r\n"
        "lastdir=\u00c9t\u00e9\r\n[romlist]\r\n0=\u65e5\u672c\U0001F3AE.ngp";
    const struct {
        const char* name;
        std::string before;
        std::string after;
        ProfileEncoding encoding;
    } cases[] = {
        {"UTF-16 LE", Utf16Bytes(before, false), Utf16Bytes(after, false),
         ProfileEncoding::kUtf16Le},
        {"UTF-16 BE", Utf16Bytes(before, true), Utf16Bytes(after, true), ProfileEncoding::kUtf16Be},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + utf8Before, "\xEF\xBB\xBF" + utf8After,
         ProfileEncoding::kUtf8Bom},
        {"UTF-8", utf8Before, utf8After, ProfileEncoding::kBytes},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("NGP.ini", c.before);
        auto file = ProfileFile::Load(path);
        ASSERT_TRUE(file);
        // The encoding comes from the mark alone: the last case holds valid UTF-8 but has no mark,
        // so it is treated as plain bytes.
        EXPECT_EQ(file->encoding(), c.encoding);
        // Text gives the file's own bytes, mark included, while Find below gives UTF-8 for all
        // four encodings.
        EXPECT_EQ(file->Text(), c.before);
        EXPECT_EQ(file->GetInt("config", "savelist", 5), 0);
        EXPECT_EQ(file->Find("config", "splashfile"), "C:\\Bilder\\Gr\u00f6\u00dfe.bmp");
        EXPECT_EQ(file->Find("romlist", "0"), "\u65e5\u672c\U0001F3AE.ngp");
        // C9 74 E9 is not valid UTF-8, so it can't be converted to UTF-16 or put into a file
        // marked as UTF-8. A file without a mark takes any such bytes, and there the call leaves a
        // lastdir line that the later SetString overwrites.
        EXPECT_EQ(file->SetString("config", "lastdir", "\xC9t\xE9"),
                  c.encoding == ProfileEncoding::kBytes)
            << "bytes that are no UTF-8 have no place in a Unicode file";
        ASSERT_TRUE(file->SetString("config", "savelist", "1"));
        ASSERT_TRUE(file->SetString("config", "lastdir", "\u00c9t\u00e9"));
        ASSERT_TRUE(file->Save());
        // In the unmarked file lastdir was added before savelist changed, yet all four results
        // have the same lines, since changing a value doesn't move its line.
        EXPECT_EQ(test::ReadFile(path), c.after);
    }
}

TEST(ProfileFileTest, UnicodeFilesComeBackByteForByteWhateverTheyHold) {
    // A lone surrogate, a NUL and a last byte that makes no code unit.
    const std::string bytes = Utf16Bytes(u"[a]\nk=\xD800x\n; \xDC00\0\n", false) + "A";
    ProfileFile file = ProfileFile::FromText("unused", bytes);
    EXPECT_EQ(file.Text(), bytes);
    ASSERT_TRUE(file.SetString("a", "n", "v"));
    // The new line goes in after the last setting, before the comment, and the odd byte stays at
    // the very end.
    EXPECT_EQ(file.Text(), Utf16Bytes(u"[a]\nk=\xD800x\nn=v\n; \xDC00\0\n", false) + "A");
    // A mark and nothing else.
    EXPECT_EQ(ProfileFile::FromText("unused", "\xFE\xFF").Text(), "\xFE\xFF");
}

// Read reports why it failed instead of giving an empty file. An empty result would look like a
// file without settings, and saving it would wipe out the real ones.
TEST(ProfileFileTest, AFileThatDoesNotReadGivesItsReason) {
    test::TempDir dir;
    const std::string path = dir.write("NGP.ini", "[config]\nsavelist=0\nlastdir=/roms\n");
    // The case is passed over where such a source can't be opened.
    if (const auto failing = OpenSourceWithReadFaults(path, {10, {}, {}})) {
        const ProfileRead read = ProfileFile::Read(path, **failing);
        EXPECT_FALSE(read.file);
        EXPECT_EQ(read.reason, ErrorReason(EIO));
    }
    // A file that grew after it was measured is read to its end.
    if (const auto grown = OpenSourceWithReadFaults(path, {{}, 4, {}})) {
        const ProfileRead read = ProfileFile::Read(path, **grown);
        ASSERT_TRUE(read.file);
        // lastdir is the last line of the file, so finding it shows that reading went on past the
        // measured size.
        EXPECT_EQ(read.file->Find("config", "lastdir"), "/roms");
    }

    // One byte over the limit is enough to be refused. This overwrites the size of the file used
    // above, so the cases that need its text must come first.
    fs::resize_file(path, kMaxProfileFileSize + 1);
    const ProfileRead large = ProfileFile::Read(path);
    EXPECT_FALSE(large.file);
    EXPECT_EQ(large.reason, "it is larger than 256 MiB");

    dir.write("folder/inside", "kept");
    const ProfileRead folder = ProfileFile::Read(dir.file("folder"));
    EXPECT_FALSE(folder.file);
    // The wording depends on the system, so the test just asks for some reason.
    EXPECT_FALSE(folder.reason.empty());

    // A missing file is the one case here that is not an error: it gives an empty file.
    const ProfileRead missing = ProfileFile::Read(dir.file("missing.ini"));
    ASSERT_TRUE(missing.file);
    EXPECT_EQ(missing.file->Text(), "");
}

// A number is read from the start of the value, after blanks and one sign, up to the first
// character that is no digit of its base. 0b102 is read as 0b10 and gives 2, while 0o17 gives 1 *
// 8 + 7 = 15. Text without a leading number gives 0, but an empty value gives the default, with or
// without quotes. The last case shows the wrapping: 10^23 - 1 leaves 4135583743 modulo 2^32, which
// as a signed number is -159383553.
TEST(ProfileFileTest, ParsesIntegersAsWindowsDoes) {
    const struct {
        std::string_view value;
        int expected;
    } cases[] = {
        {"7", 7},
        {"12abc", 12},
        {"42A9", 42},
        {"\" 7\"", 7},
        {"'42'", 42},
        {"0042", 42},
        {"1 2", 1},
        {"3.9", 3},
        {"-3", -3},
        {"-0", 0},
        {"- 3", 0},
        {"-", 0},
        {"abc", 0},
        {"+5", 5},
        {"+-5", 0},
        {"\t\v9", 9},
        // The base prefixes of Windows' number reading, lower case only.
        {"0x1F", 31},
        {"-0x10", -16},
        {"0X10", 0},
        {"0o17", 15},
        {"0b102", 2},
        {"0x", 0},
        {"", -99},
        {"\"\"", -99},
        // Beyond 32 bits the number wraps: Windows keeps its low 32 bits.
        {"2147483647", INT_MAX},
        {"2147483648", INT_MIN},
        {"4294967295", -1},
        {"4294967296", 0},
        {"4294967297", 1},
        {"-4294967297", -1},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MAX},
        {"99999999999999999999999", -159383553},
    };
    std::string text = "[n]\n";
    // All values go into one section under the keys k0, k1 and so on, so the index links a result
    // to its case.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        text += "k" + std::to_string(i) + "=" + std::string(cases[i].value) + "\n";
    }
    const ProfileFile file = ProfileFile::FromText("unused", text);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // No value in the table spells out -99, so that result can only be the default.
        EXPECT_EQ(file.GetInt("n", "k" + std::to_string(i), -99), cases[i].expected)
            << "value: " << cases[i].value;
    }
    EXPECT_EQ(file.GetInt("n", "missing", -99), -99);
}

// The size counts the closing NUL of a Windows buffer, so a size of 6 leaves room for "abcde" and
// 7 for all of "abcdef". Sizes 0 and 1 leave no room at all. The default is cut in the same way:
// size 4 turns "xyz123" into "xyz".
TEST(ProfileFileTest, CutsStringsToSizeMinusOne) {
    const struct {
        std::string_view key;
        std::size_t size;
        std::string_view expected;
    } cases[] = {
        {"k", 0, ""},       {"k", 1, ""},         {"k", 2, "a"},         {"k", 6, "abcde"},
        {"k", 7, "abcdef"}, {"k", 100, "abcdef"}, {"missing", 4, "xyz"}, {"missing", 100, "xyz123"},
    };
    test::TempDir dir;
    const std::string path = dir.write("NGP.ini", "[s]\nk=abcdef\n");
    for (const auto& [key, size, expected] : cases) {
        EXPECT_EQ(ReadProfileString("s", key, "xyz123", size, path), expected)
            << key << " size " << size;
    }
}

// Odd texts as the system's own profile functions read them (checked against them under
// Wine by ProfileFileAgainstWin32.cpp).
TEST(ProfileFileTest, ReadsOddTextAsWindowsDoes) {
    using namespace std::string_view_literals;
    // A quoted "abc" shows how sizes and quotes interact. At size 5 there is room to spare and it
    // reads whole. At 4 the three letters just fit, and the last is lost. At 3 there is room for
    // two, and the plain cut gives "ab" again. With a mark, an emoji takes two units: size 3 holds
    // it, while size 2 has room for one unit and gives nothing rather than half a letter.
    const struct {
        std::string_view text;
        std::string_view section;
        std::string_view key;
        std::size_t size;
        std::string_view expected;
    } cases[] = {
        // A section name runs to the last ']' of its line; without one there is no header.
        {"[a]b]\nk=1\n", "a]b", "k", 512, "1"},
        {"[a]b]\nk=1\n", "a", "k", 512, "-"},
        {"[a] ; ]note\nk=1\n", "a] ; ", "k", 512, "1"},
        {"[s]\nk=1\n[t\nk=2\n", "s", "k", 512, "1"},
        {"[s]\n[t\nk=2\n", "s", "k", 512, "2"},
        {"[s]\n[t\nk=2\n", "t", "k", 512, "-"},
        // Vertical tabs, form feeds and 0x1A are blanks around names, values and headers.
        {"\v[\fs\x1A]\n\fk\v=\x1A x \v\n", "s", "k", 512, "x"},
        {"[s]\nk=\v\"q\"\f\n", "s", "k", 512, "q"},
        // A quoted value that just fits loses its last letter as well as its quotes.
        {"[s]\nk=\"abc\"\n", "s", "k", 5, "abc"},
        {"[s]\nk=\"abc\"\n", "s", "k", 4, "ab"},
        {"[s]\nk=\"abc\"\n", "s", "k", 3, "ab"},
        {"[s]\nk='abc'\n", "s", "k", 2, "a"},
        {"[s]\nk=abc\n", "s", "k", 4, "abc"},
        // A default loses its trailing spaces, never its first character.
        {"", "s", "k", 512, "-"},
        {"", "s", "spaces", 512, " "},
        // With a byte-order mark sizes count letters (UTF-16 code units), not bytes.
        {"\xEF\xBB\xBF[s]\nk=\xC3\xA9\xC3\xA9\xC3\xA9\n", "s", "k", 3, "\xC3\xA9\xC3\xA9"},
        {"\xEF\xBB\xBF[s]\nk=\xF0\x9F\x98\x80x\n", "s", "k", 3, "\xF0\x9F\x98\x80"},
        {"\xEF\xBB\xBF[s]\nk=\xF0\x9F\x98\x80x\n", "s", "k", 2, ""},
        {"\xEF\xBB\xBF[s]\nk=\"\xC3\xA9\xC3\xA9\"\n", "s", "k", 3, "\xC3\xA9"},
        // A NUL ends a value; blanks before it stay.
        {"[s]\nk=ab \0cd\n"sv, "s", "k", 512, "ab "},
        {"[s]\nk=\"ab\0\"\n"sv, "s", "k", 512, "\"ab"},
        // Without one they count bytes.
        {"[s]\nk=\xC3\xA9\xC3\xA9\xC3\xA9\n", "s", "k", 3, "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        const ProfileFile file = ProfileFile::FromText("unused", c.text);
        // The blanks after "-" must go. A default made of blanks alone keeps one, because the
        // first character stays.
        const std::string_view fallback = c.key == "spaces" ? "   " : "-  ";
        EXPECT_EQ(file.GetString(c.section, c.key, fallback, c.size), c.expected)
            << testing::PrintToString(std::string(c.text)) << " [" << c.section << "] " << c.key
            << " size " << c.size;
    }
    // A 300-letter path in a file with a mark reads whole, in UTF-8 as in UTF-16.
    std::string letters;
    // This text has no final line break and the UTF-8 one below does, so a value that ends with
    // the file is covered too.
    std::u16string units = u"[s]\nk=";
    for (int i = 0; i < 300; ++i) {
        letters.append("\xC3\xA9");
        units.push_back(u'\u00E9');
    }
    const auto utf8 = ProfileFile::FromText("unused", "\xEF\xBB\xBF[s]\nk=" + letters + "\n");
    // The path is 300 units but 600 bytes, so it fits into 512 only if the size counts units.
    // Counting bytes would cut it near the middle.
    EXPECT_EQ(utf8.GetString("s", "k", "", 512), letters);
    EXPECT_EQ(
        ProfileFile::FromText("unused", Utf16Bytes(units, false)).GetString("s", "k", "", 512),
        letters);
    // A number is read from its first 29 characters only.
    const ProfileFile numbers = ProfileFile::FromText(
        "unused", "[n]\nshort=" + std::string(28, '0') + "7\nlong=" + std::string(29, '0') +
                      "7\nsigned= -" + std::string(27, '0') + "12\n");
    // 28 zeros and the 7 make 29 characters, so the 7 is still read.
    EXPECT_EQ(numbers.GetInt("n", "short", -99), 7);
    // One more zero pushes the 7 to place 30, where it is ignored.
    EXPECT_EQ(numbers.GetInt("n", "long", -99), 0);
    // The sign counts but the blank before it doesn't: the minus and 27 zeros take 28 places, the
    // 1 is the 29th and the 2 is dropped. If the blank counted, the 1 would be lost too and the
    // result would be 0.
    EXPECT_EQ(numbers.GetInt("n", "signed", -99), -1);
}

// A write may change just the line it is meant for, because people edit these files by hand and
// other programs may read them.
TEST(ProfileFileTest, WritesKeepEveryOtherByteAndTheLineEndings) {
    test::TempDir dir;
    for (const auto eol : kLineBreaks) {
        SCOPED_TRACE(testing::PrintToString(std::string(eol)));
        const std::string path = dir.write("NGP.ini", Join(
                                                          {
                                                              "; settings",
                                                              "[Config]",
                                                              "  SaveList = 1  ",
                                                              "BiosGames=0",
                                                              "savelist=duplicate stays",
                                                              "; end of config",
                                                              "",
                                                              "[romlist]",
                                                              "count=0",
                                                          },
                                                          eol));
        // The lookup ignores case, but the line keeps its indent and the file's own spelling,
        // "SaveList". Blanks around the equals sign and after the value go. The second savelist
        // line stays, since reading uses the first.
        EXPECT_TRUE(WriteProfileString("config", "SAVELIST", "0", path));
        // A new key goes after the section's last setting, so the closing comment and the blank
        // line stay below it.
        EXPECT_TRUE(WriteProfileString(" Config ", "splashfile", R"(C:\s.bmp)", path));
        EXPECT_TRUE(WriteProfileString("romlist", "0", "a.gba", path));
        // A new section goes to the end of the file, with a blank line before it. Its breaks, too,
        // must be those of the file, even a lone "\r".
        EXPECT_TRUE(WriteProfileString("Extra", "k", "v", path));

        EXPECT_EQ(test::ReadFile(path), Join(
                                            {
                                                "; settings",
                                                "[Config]",
                                                "  SaveList=0",
                                                "BiosGames=0",
                                                "savelist=duplicate stays",
                                                R"(splashfile=C:\s.bmp)",
                                                "; end of config",
                                                "",
                                                "[romlist]",
                                                "count=0",
                                                "0=a.gba",
                                                "",
                                                "[Extra]",
                                                "k=v",
                                            },
                                            eol));
        EXPECT_EQ(ReadProfileString("config", "savelist", "", 16, path), "0");
    }
}

// Each case sets one key to 2 and compares the whole text. A new section gets a blank line before
// it unless one is there already, as the third case shows. In a section without settings the new
// line comes right after the header, above any comment. The fifth case has an x before the first
// header, which belongs to no section and so must not be changed.
TEST(ProfileFileTest, PlacesNewLinesSensibly) {
    const struct {
        std::string_view before;
        std::string_view section;
        std::string_view key;
        // A string rather than a view, because the last two results are put together at run time
        // and need an owner.
        std::string after;
    } cases[] = {
        // A missing final line break stays missing, at the new last line.
        {"[a]\nx=1", "a", "y", "[a]\nx=1\ny=2"},
        {"[a]\nx=1", "b", "y", "[a]\nx=1\n\n[b]\ny=2"},
        {"[a]\nx=1\n\n", "b", "y", "[a]\nx=1\n\n[b]\ny=2\n"},
        {"[a]\n; c\n[b]\n", "a", "y", "[a]\ny=2\n; c\n[b]\n"},
        {"x=1\n[a]\n", "a", "x", "x=1\n[a]\nx=2\n"},
        // A changed line keeps its own line break, a new one takes the break before it.
        {"[a]\r\nx=1\ny=1\r\n", "a", "x", "[a]\r\nx=2\ny=1\r\n"},
        {"[a]\nx=1\r\n", "a", "y", "[a]\nx=1\r\ny=2\r\n"},
        {"[a]\r\nx=1", "a", "x", "[a]\r\nx=2"},
        {"[a]", "a", "y", "[a]" + std::string(kNewFileBreak) + "y=2"},
        {"", "a", "y", "[a]" + std::string(kNewFileBreak) + "y=2" + std::string(kNewFileBreak)},
    };
    for (const auto& [before, section, key, after] : cases) {
        // The path is a dummy: nothing in this loop loads or saves.
        ProfileFile file = ProfileFile::FromText("unused", before);
        ASSERT_TRUE(file.SetString(section, key, "2"));
        EXPECT_EQ(file.Text(), after) << testing::PrintToString(std::string(before));
    }

    test::TempDir dir;
    // The file doesn't exist yet, so there is no break to copy and the platform's own is used.
    ASSERT_TRUE(WriteProfileString("config", "lastdir", ".", dir.file("NGP.ini")));
    EXPECT_EQ(test::ReadFile(dir.file("NGP.ini")),
              WithBreaks("[config]\nlastdir=.\n", kNewFileBreak));
}

// "k=" is a stored empty value, not a missing key: as a string it reads back empty instead of
// giving the default. As a number it has nothing to read, so there the default does apply.
TEST(ProfileFileTest, EmptyValueIsWrittenAndReadBackAsEmpty) {
    test::TempDir dir;
    const std::string path = dir.write("NGP.ini", "[s]\r\nk=old\r\n");
    ASSERT_TRUE(WriteProfileString("s", "k", "", path));
    ASSERT_TRUE(WriteProfileString("s", "new", "", path));
    EXPECT_EQ(test::ReadFile(path), "[s]\r\nk=\r\nnew=\r\n");
    EXPECT_EQ(ReadProfileString("s", "k", "default", 16, path), "");
    EXPECT_EQ(ReadProfileInt("s", "k", 3, path), 3);
}

TEST(ProfileFileTest, EveryValueReadsBackAsWritten) {
    using namespace std::string_view_literals;
    // Reading strips blanks at both ends and then one matching pair of quotes, so a value that
    // would lose something gets an extra pair for reading to take off. That applies to blanks at
    // either end and to values already enclosed in matching quotes: 'single' becomes "'single'" in
    // the file. A lone quote or a mismatched pair survives reading and is written as it stands, as
    // are blanks inside a value.
    const struct {
        std::string_view value;
        std::string_view line;  // as written
    } cases[] = {
        {"/roms/Game.ngp", "k=/roms/Game.ngp"},
        {"/roms/Game.ngp ", "k=\"/roms/Game.ngp \""},
        {" /roms", "k=\" /roms\""},
        {"\ttab\t", "k=\"\ttab\t\""},
        {" ", "k=\" \""},
        {"\"quoted\"", "k=\"\"quoted\"\""},
        {"'single'", "k=\"'single'\""},
        {"\"\"", "k=\"\"\"\""},
        {"''", "k=\"''\""},
        {"\"", "k=\""},
        {"\"open", "k=\"open"},
        {"close'", "k=close'"},
        {"'mixed\"", "k='mixed\""},
        {"\"a\"b\"", "k=\"\"a\"b\"\""},
        {"\"ends in a blank ", "k=\"\"ends in a blank \""},
        {"in the mid dle", "k=in the mid dle"},
        {"\vform\ffeed", "k=\"\vform\ffeed\""},
        {"dos end\x1A", "k=\"dos end\x1A\""},
        {"", "k="},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.value)));
        // A new key, then the same key written again over another value.
        const std::string path = dir.write("NGP.ini", "[s]\n");
        // Adding a line and replacing the value of an existing one are different edits, and both
        // must quote alike.
        ASSERT_TRUE(WriteProfileString("s", "k", c.value, path));
        EXPECT_EQ(test::ReadFile(path), "[s]\n" + std::string(c.line) + "\n");
        // The size is far above any of these lengths, so no cut can hide or cause a difference.
        EXPECT_EQ(ReadProfileString("s", "k", "<none>", 0x4000, path), c.value);
        // The other value in between makes sure that the second write really changes the line.
        ASSERT_TRUE(WriteProfileString("s", "k", "other", path));
        ASSERT_TRUE(WriteProfileString("s", "k", c.value, path));
        EXPECT_EQ(ReadProfileString("s", "k", "<none>", 0x4000, path), c.value);
        // And in a section of its own.
        ASSERT_TRUE(WriteProfileString("new", "k", c.value, path));
        EXPECT_EQ(ReadProfileString("new", "k", "<none>", 0x4000, path), c.value);
    }
}

// Each case would come back as something else. A line break in a value starts a new line, so "C:\"
// followed by a break and "savelist=0" would plant a second setting. A NUL ends the value early.
// The key "savelist=0" would be read as savelist, since the first equals sign ends the name, and
// ";lastdir" would become a comment. A key starting with a bracket looks like a header. A closing
// bracket in a section name is refused here even though reading accepts one.
TEST(ProfileFileTest, RefusesWritesThatCouldNotReadBackAsThemselves) {
    using namespace std::string_view_literals;
    const struct {
        std::string_view section;
        std::string_view key;
        std::string_view value;
    } cases[] = {
        {"config", "lastdir", "a\nb"},
        {"config", "lastdir", "a\rb"},
        {"config", "lastdir", "C:\\\r\nsavelist=0"},
        {"config", "lastdir", "a\0b"sv},
        {"config", "last\ndir", "a"},
        {"con\rfig", "lastdir", "a"},
        {"config", "a\0b"sv, "a"},
        {"config", "savelist=0", "a"},
        {"config", ";lastdir", "a"},
        {"config", "[lastdir", "a"},
        {"con]fig", "lastdir", "a"},
    };
    test::TempDir dir;
    // Mixed content with "\r\n" breaks, so a refused write that still rewrote the file would be
    // noticed.
    const std::string original = "; keep\r\n[config]\r\nsavelist=1\r\nlastdir=old\r\n";
    const std::string path = dir.write("NGP.ini", original);
    for (const auto& [section, key, value] : cases) {
        // The inputs hold breaks and NULs, which PrintToString shows as escapes.
        const std::string trace = testing::PrintToString(std::string(section)) + " " +
                                  testing::PrintToString(std::string(key)) + " " +
                                  testing::PrintToString(std::string(value));
        EXPECT_FALSE(WriteProfileString(section, key, value, path)) << trace;
        EXPECT_EQ(test::ReadFile(path), original) << trace;
        // A refused write must not create a file either; the list of names at the end checks this
        // for all cases together.
        EXPECT_FALSE(WriteProfileString(section, key, value, dir.file("new.ini"))) << trace;
    }
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"NGP.ini"});
}

// Failure is tested in three ways: the target is a folder, its folder is missing, and the write
// breaks off part-way. Each time the call must return false, leave what was there and clean up
// after itself.
TEST(ProfileFileTest, FailedWriteLeavesOldFileAndNoTemporary) {
    test::TempDir dir;
    dir.write("folder/inside", "kept");
    EXPECT_FALSE(WriteProfileString("config", "lastdir", ".", dir.file("folder")));
    EXPECT_EQ(test::ReadFile(dir.file("folder/inside")), "kept");
    // A temporary file could also be left inside the folder, so that is listed as well.
    EXPECT_EQ(Names(dir.path() / "folder"), std::set<std::string>{"inside"});

    EXPECT_FALSE(WriteProfileString("config", "lastdir", ".", dir.file("missing/NGP.ini")));
    // Writing doesn't create missing folders.
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"folder"});

#ifndef _WIN32
    // A file size limit fails the write part-way, the way a full disk would.
    const std::string original = "[config]\nlastdir=old\n";
    const std::string path = dir.write("NGP.ini", original);
    // Going past the limit raises SIGXFSZ, which by default ends the process. It has to be ignored
    // before the limit is set, so that the write fails with an error instead.
    IgnoreFileSizeSignal();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Just the soft limit goes down. The hard limit stays, since a process without privileges
    // couldn't raise it again. The value of 100000 letters is far above 4096 bytes, so the write
    // can't complete.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked further down, because the limit holds for the whole process
    // and would also hit other files, such as a test report.
    const bool written = WriteProfileString("config", "lastdir", std::string(100000, 'x'), path);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_FALSE(written);
    // The old text is still whole, so the new one can't have been written straight over it.
    EXPECT_EQ(test::ReadFile(path), original);
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"NGP.ini", "folder"}));
#endif
}

// Several changes to one loaded file reach the disk together in one Save, as a list with its count
// needs: a count of 3 with fewer entries must not be seen in between.
TEST(ProfileFileTest, ManyChangesSaveOnce) {
    test::TempDir dir;
    const std::string path = dir.write("NGP.ini", "[romlist]\ncount=0\n");
    auto file = ProfileFile::Load(path);
    ASSERT_TRUE(file);
    std::string expected = "[romlist]\ncount=3\n";
    ASSERT_TRUE(file->SetString("romlist", "count", "3"));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(file->SetString("romlist", std::to_string(i), "rom" + std::to_string(i)));
        // New keys follow in the order in which they were set, each after the last setting of the
        // section.
        expected += std::to_string(i) + "=rom" + std::to_string(i) + "\n";
    }
    // Four changes are made by now, but the file on disk is still the old one.
    EXPECT_EQ(test::ReadFile(path), "[romlist]\ncount=0\n");
    EXPECT_TRUE(file->modified());
    ASSERT_TRUE(file->Save());
    // A successful Save clears the flag, so the file counts as unchanged until the next SetString
    // that alters it.
    EXPECT_FALSE(file->modified());
    EXPECT_EQ(test::ReadFile(path), expected);
}

}  // namespace
}  // namespace vantrel
