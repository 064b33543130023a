// vantrel-cli build --ini: the remembered list, its titles and its paths, in every form.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CliTest.h"
#include "Share.h"
#include "image/EntryHeader.h"
#include "platform/Utf8.h"

#ifdef _WIN32
#include "platform/win32/Wide.h"
#endif

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

// Rows 1 and 2 lead to no file and are left out, while the build goes on and exits with 0. The
// first case shows that ROMs named on the command line come after those of the list. The second
// shows that --no-bios-games, an empty --splash and --sort override the file for one run.
TEST_F(CliTest, BuildReadsTheSettingsFileWithoutWritingIt) {
    const std::string ini = dir.write(
        "NGP.ini",
        "[config]\nsavelist=1\nbiosgames=1\n"
        "smsbios=" +
            dir.file("bios.sms") + "\nsplashfile=" + dir.file("splash.raw") +
            "\n[romlist]\ncount=4\n0=" + dir.file("Beta_Game_(J).ngp") +
            "\n1=NoFolder.ngp\n2=" + dir.file("gone.ngp") + "\n3=" + dir.file("Alpha.gg") + "\n");
    const std::string before = ReadFile(ini);
    struct Case {
        const char* command;
        std::string expected;
    };
    const Case cases[] = {
        {"CLI build --ini NGP.ini -o out.gba Alpha.gg",
         Reference({"Beta_Game_(J).ngp", "Alpha.gg", "Alpha.gg"}, "splash.raw", "bios.sms", true)},
        {"CLI build --ini NGP.ini -o out.gba --no-bios-games --splash '' --sort",
         Reference({"Alpha.gg", "Beta_Game_(J).ngp"}, "", "bios.sms", false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const Outcome run = Shell(dir.str(), c.command);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_TRUE(SameBytes(ReadFile(dir.file("out.gba")), c.expected));
    }
    EXPECT_EQ(ReadFile(ini), before);
    // Alpha.gg exists, so savelist=0 is all that keeps this row out. Settings files further down
    // that have no savelist line still get their lists read.
    dir.write("NGP.ini",
              "[config]\nsavelist=0\n[romlist]\ncount=1\n0=" + dir.file("Alpha.gg") + "\n");
    dir.write("out.gba", "an earlier image");
    const Outcome unremembered = Shell(dir.str(), "CLI build --ini NGP.ini -o out.gba");
    EXPECT_EQ(unremembered.code, 1);
    EXPECT_EQ(unremembered.err, "Nothing to build: no ROMs.\n")
        << "a list that is not remembered is not read";
    EXPECT_EQ(ReadFile(dir.file("out.gba")), "an earlier image");
}

// UTF-8 (as the tests spell their texts) in UTF-16 code units, as bytes after the mark.
std::string Utf16FromUtf8(std::string_view utf8, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // A round turns one UTF-8 sequence into one 16-bit unit. The bytes C3 9C give 0x03, then 0x03
    // << 6 | 0x1C = 0xDC, written as DC 00 or 00 DC. The text has to consist of whole, well-formed
    // sequences up to U+FFFF, as a higher character would need two units.
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;  // no more in here
        unsigned unit = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
        for (std::size_t k = 1; k < length; ++k) {
            unit = unit << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += length;
        const auto high = static_cast<char>(unit >> 8);
        const auto low = static_cast<char>(unit & 0xFF);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    }
    return bytes;
}

TEST_F(CliTest, SettingsFilesInEveryFormWindowsReadsBuildTheSameImage) {
    // The name puts a character outside ASCII into a path, so reading the settings file in the
    // wrong encoding would lose this ROM.
    dir.write("\u00dcber.gg", 2500, 'u');
    RememberedSettings none;
    const auto alpha = CreateRomEntry(folder, "Alpha.gg", none);
    ASSERT_TRUE(alpha);
    char key[16];
    // A game is looked up in [games] by its CRC as eight upper-case hex digits, leading zeros
    // included. The key is computed from the file so that it stays right if the test data changes.
    std::snprintf(key, sizeof key, "%08X", static_cast<unsigned>(alpha->crc));
    const std::vector<std::string> lines = {
        "[config]",
        "savelist=1",
        "biosgames=0",
        "splashfile=splash.raw",
        "smsbios=" + dir.file("bios.sms"),
        "[romlist]",
        "count=4",  // and the BIOS makes a fifth entry
        "0=" + dir.file("Alpha.gg"),
        "1=./Beta_Game_(J).ngp",  // relative, with either separator on either system
        "2=" + dir.file("\u00dcber.gg"),
        "3=.\\Alpha.gg",
        "[games]",
        std::string(key) + "=33,300,\"Caf\u00e9\"",  // titles are bytes: ours, in UTF-8
    };
    const auto joined = [&lines](std::initializer_list<std::string_view> breaks) {
        std::string text;
        std::size_t i = 0;
        for (const std::string& line : lines) {
            text += line;
            text += *(breaks.begin() + (i++ % breaks.size()));
        }
        return text;
    };
    std::vector<std::pair<std::string, std::string>> forms = {
        {"LF", joined({"\n"})},
        {"CRLF", joined({"\r\n"})},
        {"CR", joined({"\r"})},
        {"mixed", joined({"\r\n", "\n", "\r"})},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + joined({"\r\n"})},
        {"UTF-16 LE", Utf16FromUtf8(joined({"\r\n"}), false)},
        {"UTF-16 BE", Utf16FromUtf8(joined({"\n"}), true)},
    };
#ifdef _WIN32
    // An older builder wrote the path in the ANSI code page: U+00DC is DC in code page 1252.
    std::string ansi = joined({"\r\n"});
    const std::string wide = "\u00dcber.gg";
    // Under another ANSI code page the byte DC could stand for another letter and the row would
    // name a file that is not there, so the form is tried under 1252 alone.
    if (LegacyAnsiCodePage() == 1252) {
        // The literal is split because b and e are hex digits and would be read as part of the
        // \xDC escape. Just the path changes; the title keeps its UTF-8 bytes, so this form mixes
        // two encodings in one file.
        ansi.replace(ansi.find(wide), wide.size(),
                     "\xDC"
                     "ber.gg");
        forms.emplace_back("ANSI", ansi);
    }
#endif
    std::string reference;
    for (const auto& [name, text] : forms) {
        SCOPED_TRACE(name);
        dir.write("NGP.ini", text);
        const Outcome run = Shell(dir.str(), "CLI build --ini NGP.ini -o out.gba");
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.out.find("5 entries"), std::string::npos) << run.out << run.err;
        const std::string image = ReadFile(dir.file("out.gba"));
        // The first form sets the image that the later ones are held against, so its content is
        // looked at through inspect. Otherwise a title or splash screen lost in every form alike
        // would go unnoticed.
        if (reference.empty()) {
            reference = image;
            const Outcome shown = Shell(dir.str(), "CLI inspect out.gba");
            EXPECT_NE(shown.out.find("\"Caf\u00e9\""), std::string::npos) << shown.out;
            EXPECT_NE(shown.out.find("splash screen:"), std::string::npos) << shown.out;
        }
        EXPECT_TRUE(SameBytes(image, reference));
        EXPECT_EQ(ReadFile(dir.file("NGP.ini")), text) << "never written";
    }
}

// The program runs in a folder that holds none of the inputs, so the rows and the splash screen
// have to be found from the folder of NGP.ini. The emulator is by default looked for beside the
// output, which is this empty folder, hence the explicit --emulator.
TEST_F(CliTest, BuildWithIniGivesRememberedGamesTheirTitlesAndFindsRelativePaths) {
    RememberedSettings none;
    const auto alpha = CreateRomEntry(folder, "Alpha.gg", none);
    ASSERT_TRUE(alpha);
    char key[16];
    std::snprintf(key, sizeof key, "%08X", static_cast<unsigned>(alpha->crc));
    // The value is flags, follow value and title. The outer pair of quotes is dropped, while the
    // quotes and blanks inside it stay part of the title.
    dir.write("NGP.ini", std::string("[config]\nsplashfile=splash.raw\n[romlist]\ncount=2\n") +
                             "0=./Alpha.gg\n1=./Beta_Game_(J).ngp\n[games]\n" + key +
                             "=33,300,\" \"My\" Alpha \"\n");
    fs::create_directory(dir.path() / "elsewhere");
    const Outcome run = Shell(dir.file("elsewhere"),
                              "CLI build --ini ../NGP.ini -o out.gba --emulator ../vantrel.gba");
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string image = ReadFile(dir.file("elsewhere/out.gba"));
    // The emulator image of 1001 bytes is filled up to 1004 and the splash screen takes 76800.
    // With no BIOS in front, the header of Alpha.gg starts at 77804.
    const std::size_t first = 1004 + kSplashSize;
    // The span below covers a whole header, so a shorter image has to stop the test here.
    ASSERT_GE(image.size(), first + EntryHeader::kSize);
    const auto header = EntryHeader::Decode(std::span<const std::uint8_t, EntryHeader::kSize>(
        reinterpret_cast<const std::uint8_t*>(image.data() + first), EntryHeader::kSize));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->title, " \"My\" Alpha ");
    EXPECT_EQ(header->flags, 33);
    EXPECT_EQ(header->followValue, 300);
    EXPECT_NE(run.out.find("2 entries"), std::string::npos) << run.out;
}

// The same path written with '/' from the top, which CLI11 would take for a Windows-style
// option: under Wine the file's Linux path, on Windows the path on the current drive.
std::string SlashesFromTheTop(std::string path) {
#ifdef _WIN32
    // The path has to begin with a drive letter and a colon: C:\t\a.gg becomes /t/a.gg. With a
    // Wine prefix of /w it then becomes /w/drive_c/t/a.gg, since drive C is kept in drive_c below
    // the prefix.
    const char drive = path[0];
    path.erase(0, 2);
    std::replace(path.begin(), path.end(), '\\', '/');
    const char* prefix = std::getenv("WINEPREFIX");
    if (prefix && prefix[0] == '/' && (drive == 'C' || drive == 'c')) {
        // The parentheses build a std::string first, because two plain character pointers cannot
        // be added.
        path = prefix + ("/drive_c" + path);
    }
#endif
    return path;
}

TEST_F(CliTest, RowsOfEitherSystemAndPathsBeginningWithASlashReachTheirFiles) {
    // The second row walks into this folder and out again, so it has to exist wherever the file
    // system itself resolves the two dots.
    fs::create_directory(dir.path() / "sub");
    fs::create_directory(dir.path() / "elsewhere");
    dir.write("NGP.ini",
              "[config]\nsplashfile=.\\splash.raw\n[romlist]\ncount=3\n"
              "0=.\\Alpha.gg\n1=sub\\..\\Beta_Game_(J).ngp\n2=./Alpha.gg\n");
    const Outcome run = Shell(dir.file("elsewhere"),
                              "CLI build --ini ../NGP.ini -o out.gba --emulator ../vantrel.gba");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir.file("elsewhere/out.gba")),
                          Reference({"Alpha.gg", "Beta_Game_(J).ngp", "Alpha.gg"}, "splash.raw")));

    // Without --emulator, the emulator image beside the output.
    const std::string rom = SlashesFromTheTop(dir.file("Alpha.gg"));
    // The current folder has no vantrel.gba, so this build succeeds because the emulator is looked
    // for in the folder of s.gba.
    const Outcome slash =
        Shell(dir.file("elsewhere"),
              "CLI build -o '" + SlashesFromTheTop(dir.file("s.gba")) + "' '" + rom + "'");
    ASSERT_EQ(slash.code, 0) << slash.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir.file("s.gba")), Reference({"Alpha.gg"})));

    // A list that loses every row builds nothing, whatever else is given.
    dir.write("NGP.ini", "[romlist]\ncount=2\n0=gone\\x.ngp\n1=NoFolder.ngp\n");
    // Losing some rows is tolerated, as the first test shows. Losing all of them stops the build
    // even though Alpha.gg on the command line could be read.
    const Outcome lost = Shell(dir.str(), "CLI build --ini NGP.ini -o lost.gba Alpha.gg");
    EXPECT_EQ(lost.code, 1);
    EXPECT_NE(lost.err.find("every ROM of the remembered list in NGP.ini was left out"),
              std::string::npos)
        << lost.err;
    EXPECT_FALSE(fs::exists(dir.path() / "lost.gba"));
}

#ifdef _WIN32
TEST_F(CliTest, NetworkSharesAndLongFormsReachEveryFile) {
    const test::Share share;
    for (const char* name :
         {"vantrel.gba", "splash.raw", "bios.sms", "Alpha.gg", "Beta_Game_(J).ngp"}) {
        fs::copy_file(dir.path() / name, PathFromUtf8(share.local(name)));
    }
    // The list mixes share names with names relative to the settings file, and the relative ones
    // have to be resolved on the share. The lines end in CRLF.
    ASSERT_TRUE(TempDir::WriteAt(PathFromUtf8(share.local("NGP.ini")),
                                 "[config]\r\nsplashfile=" + share.unc("splash.raw") +
                                     "\r\nsmsbios=.\\bios.sms\r\nbiosgames=1\r\n[romlist]\r\ncount="
                                     "2\r\n0=.\\Alpha.gg\r\n1=" +
                                     share.unc("Beta_Game_(J).ngp") + "\r\n"));
    // The files on the share are copies of the local ones, so one image built from local paths
    // serves as the expected result of all the cases.
    const std::string expected =
        Reference({"Alpha.gg", "Beta_Game_(J).ngp"}, "splash.raw", "bios.sms", true);
    struct Case {
        std::string command;
        std::string output;
    };
    // Share names stand in single quotes because a backslash outside quotes is an escape when the
    // command is split into words. The first two cases take their inputs from NGP.ini, the third
    // gives the same inputs as options and names the BIOS by a local path in its long form.
    const Case cases[] = {
        // No --emulator: the one beside the output, on the share.
        {"CLI build --ini '" + share.unc("NGP.ini") + "' -o '" + share.unc("a.gba") + "'", "a.gba"},
        {"CLI build --ini '" + share.longUnc("NGP.ini") + "' -o '" + share.slashes("b.gba") + "'",
         "b.gba"},
        {"CLI build -o '" + share.longUnc("c.gba") + "' --emulator '" + share.unc("vantrel.gba") +
             "' --splash '" + share.longUnc("splash.raw") + "' --sms-bios '\\\\?\\" +
             share.local("bios.sms") + "' --bios-games '" + share.slashes("Alpha.gg") + "' '" +
             share.longUnc("Beta_Game_(J).ngp") + "'",
         "c.gba"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const Outcome run = Shell(dir.str(), c.command);
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(SameBytes(ReadFile(PathFromUtf8(share.local(c.output))), expected));
    }
}
#endif

}  // namespace
}  // namespace vantrel::test
