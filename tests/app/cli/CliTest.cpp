/*
 * Runs the command line program as a separate process in a fresh temporary folder and checks its
 * exit code, its printed text and the files it leaves. The base fixture fills that folder with
 * small inputs. Shell starts a command there, and Reference makes the expected image by calling
 * RunBuild inside the test, so the two ways are compared byte for byte. One derived fixture builds
 * an image first and inspects it, whole and damaged; another builds images from random data,
 * extracts them and rebuilds them. Exit code 1 stands for refused or failed work, 2 for wrong
 * usage.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "ProfileReads.h"
#include "RunProgram.h"
#include "Share.h"
#include "TempDir.h"
#include "formats/picture/PictureDecoder.h"
#include "image/BuildProcedure.h"
#include "image/EntryHeader.h"
#include "image/ImageWriter.h"
#include "image/SplashPicture.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/SystemError.h"
#include "platform/Utf8.h"
#include "romlist/EntryFlags.h"
#include "romlist/RememberedSettings.h"
#include "romlist/RomEntry.h"

#ifdef _WIN32
#include "platform/win32/Wide.h"
#endif

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::ReadFile;
using test::RunProgram;
using test::SplitWords;
using test::TempDir;

// Runs `command` in `folder`, split into words as a shell would but run without one;
// "CLI" in it stands for the program.
Outcome Shell(const std::string& folder, const std::string& command) {
    std::vector<std::string> words = SplitWords(command);
    for (std::string& word : words) {
        // CLI is replaced anywhere inside a word, since one test passes a whole bash command line
        // as a single word. The search goes on behind the inserted path: if that path itself held
        // CLI, starting over would replace it without end. A file name in a command must therefore
        // not contain these three letters.
        for (std::size_t at = 0; (at = word.find("CLI", at)) != std::string::npos;) {
            word.replace(at, 3, VANTREL_CLI);
            at += std::string_view(VANTREL_CLI).size();
        }
    }
    return RunProgram(folder, words);
}

// Images are too long to print: say where they part.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    // The form with four iterators stops at the end of the shorter string. If one image is just
    // the beginning of the other, the offset reported is the length of the shorter one.
    const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    return ::testing::AssertionFailure()
           << actual.size() << " bytes against " << expected.size() << ", first difference at "
           << (diff.first - actual.begin());
}

// GoogleTest makes a new fixture object for each test, so the tests share no files and may run in
// any order. The members at the end of the class are initialised before the constructor body runs,
// which is why the body can already write into the folder.
class CliTest : public ::testing::Test {
  protected:
    CliTest() {
        // Some lengths are deliberately not multiples of 4, since the image is laid out in steps
        // of four: 1001 bytes take up 1004 and the 3001 of Alpha.gg take up 3004. The 4000 and
        // 2048 of the other files stay as they are.
        dir.write("vantrel.gba", 1001, 'E');
        std::string splash(kSplashSize, '\0');
        for (std::size_t i = 0; i < splash.size(); ++i) {
            // The mask clears the top bit of both bytes of a pixel. For the high byte this
            // matters: a picture cannot carry bit 15, so the tests that go from raw to PNG and
            // back would not get the same bytes otherwise.
            splash[i] = static_cast<char>((i * 7) & 0x7F);  // 15-bit pixels, many colours
        }
        dir.write("splash.raw", splash);
        dir.write("bios.sms", 2048, 'B');
        dir.write("Beta_Game_(J).ngp", 4000, 'b');
        dir.write("Alpha.gg", 3001, 'a');
    }

    // The image RunBuild writes for these ROMs, the way the dialog would call it.
    std::string Reference(const std::vector<std::string>& roms, const std::string& splash = {},
                          const std::string& bios1 = {}, bool biosGames = false) {
        // BuildInputs holds pointers to the entries. A deque keeps its elements in place when more
        // are added at the end; a vector could move them and leave the earlier pointers dangling.
        std::deque<RomEntry> entries;
        BuildInputs inputs;
        inputs.outputPath = dir.file("reference.gba");
        inputs.emulatorPath = dir.file("vantrel.gba");
        inputs.splashPath = splash.empty() ? "" : dir.file(splash);
        inputs.bios1Path = bios1.empty() ? "" : dir.file(bios1);
        inputs.biosGames = biosGames;
        RememberedSettings memory;
        for (const std::string& rom : roms) {
            auto entry = CreateRomEntry(folder, rom, memory);
            // A ROM that cannot be opened is skipped without a word here, so a misspelt name in a
            // test gives a shorter reference image. The names passed in should be files the test
            // has made.
            if (entry) {
                entries.push_back(std::move(*entry));
                inputs.entries.push_back(&entries.back());
            }
        }
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns a string.
        EXPECT_TRUE(RunBuild(inputs).success);
        std::string image = ReadFile(inputs.outputPath);
        // The reference image is removed so that it neither stays in the folder nor gets mixed up
        // with what the program writes.
        fs::remove(inputs.outputPath);
        return image;
    }

    // The folder must be declared ahead of the shared string, because members are initialised in
    // this order and the string is taken from dir.
    TempDir dir;
    std::shared_ptr<const std::string> folder = std::make_shared<const std::string>(dir.str());
};

// The first case builds four entries: the SMS BIOS, the two games that open, and an empty entry
// that comes with --bios-games. The second gives neither output nor emulator, so NGP.GBA is
// written to the current folder and vantrel.gba is found beside it. The third writes into a folder
// without an emulator image and has to name one.
TEST_F(CliTest, BuildWritesWhatTheDialogWrites) {
    const std::string all =
        Reference({"Beta_Game_(J).ngp", "Alpha.gg"}, "splash.raw", "bios.sms", true);
    struct Case {
        const char* command;
        const char* output;
        std::string expected;
        const char* summary;
    };
    const Case cases[] = {
        {"CLI build -o out.gba --splash splash.raw --sms-bios bios.sms --bios-games "
         "Beta_Game_\\(J\\).ngp missing.ngp Alpha.gg",
         "out.gba", all, "Wrote out.gba: 4 entries, "},
        {"CLI build --sort Beta_Game_\\(J\\).ngp Alpha.gg", "NGP.GBA",
         Reference({"Alpha.gg", "Beta_Game_(J).ngp"}), "Wrote NGP.GBA: 2 entries, "},
        {"CLI build -o sub/one.gba --emulator vantrel.gba Alpha.gg", "sub/one.gba",
         Reference({"Alpha.gg"}), "Wrote sub/one.gba: 1 entry, "},
    };
    fs::create_directory(dir.path() / "sub");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const Outcome run = Shell(dir.str(), c.command);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_TRUE(SameBytes(ReadFile(dir.file(c.output)), c.expected));
        EXPECT_EQ(run.out, c.summary + std::to_string(c.expected.size()) + " bytes\n");
    }
    // The first command is run once more for its error output, as a ROM left out does not change
    // the exit code.
    EXPECT_NE(Shell(dir.str(), cases[0].command).err.find("missing.ngp"), std::string::npos)
        << "a ROM that does not open is named";
}

TEST_F(CliTest, NamesOutsideAsciiReachTheFilesAndTheOutput) {
    dir.write("\u00dcber Spiel.ngp", 2500, 'u');
    dir.write("\u65e5\u672c\u306e\u30b2\u30fc\u30e0 (J).ngp", 1800, 'j');
    const std::string expected =
        Reference({"\u00dcber Spiel.ngp", "\u65e5\u672c\u306e\u30b2\u30fc\u30e0 (J).ngp"});
    // Reference skips files it cannot open, so the size is checked: an image that lacks one of the
    // two games could otherwise serve as the expected one. Both ROMs together have 4300 bytes, to
    // which headers and the emulator image are added.
    ASSERT_GT(expected.size(), 2500u + 1800u);
    const Outcome run = Shell(dir.str(),
                              "CLI build -o '\u00e4 Bild.gba' '\u00dcber Spiel.ngp' "
                              "'\u65e5\u672c\u306e\u30b2\u30fc\u30e0 (J).ngp'");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The name goes through PathFromUtf8 because a plain string with characters outside ASCII
    // would be read in the system's code page on Windows.
    EXPECT_TRUE(SameBytes(ReadFile(PathFromUtf8(dir.file("\u00e4 Bild.gba"))), expected));
    EXPECT_EQ(run.out,
              "Wrote \u00e4 Bild.gba: 2 entries, " + std::to_string(expected.size()) + " bytes\n");
}

// The settings file is taken as a base that the command line adds to or overrides: positional ROMs
// go behind the remembered rows, and options win over their keys. Two of the four rows have no
// file behind them and merely drop out. The file itself has to be byte for byte the same after
// both runs.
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
    // With savelist=0 the row is ignored although its file exists, which leaves no ROM at all. The
    // image already in place must then survive, so the check for an empty list has to come before
    // the output is touched.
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
    // The byte order mark comes first, FE FF for big-endian and FF FE for little-endian, and the
    // units after it follow the same order. The result is full of NUL bytes, as ASCII letters have
    // a zero high byte, so it has to be handled with its length and not as a C string.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;  // no more in here
        // The lead byte gives its low bits: all of them for ASCII, five for a sequence of two,
        // four for a sequence of three. Each following byte adds six. For C3 A9 that is 0x03, then
        // 0x03 << 6 | 0x29 = 0xE9. A character beyond U+FFFF would come out wrong, because its
        // surrogate pair is not formed here.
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

// One settings text is written with different line breaks and encodings, and every form has to
// give the same image. The rows also mix absolute paths with relative ones in both separators.
// With biosgames=0 there is no empty entry, so four ROMs and the BIOS make five.
TEST_F(CliTest, SettingsFilesInEveryFormWindowsReadsBuildTheSameImage) {
    dir.write("\u00dcber.gg", 2500, 'u');
    RememberedSettings none;
    const auto alpha = CreateRomEntry(folder, "Alpha.gg", none);
    ASSERT_TRUE(alpha);
    char key[16];
    // The entry's own CRC makes the key of its [games] line, padded to eight hex digits. The
    // buffer has room for these and the closing NUL.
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
    // The breaks are used in rotation, so the mixed form ends its first three lines with CRLF, LF
    // and CR and then begins again. A reader that settles on one kind of break for the whole file
    // would fail on it.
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
    if (LegacyAnsiCodePage() == 1252) {
        // Replaces the two UTF-8 bytes of the first letter by the single byte DC. The literal is
        // in two pieces because the b and e that follow would count as hex digits of the escape.
        // The title line is left in UTF-8, so the file as a whole is neither valid UTF-8 nor plain
        // ANSI.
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
        // This holds in the first round alone, where the image then becomes the measure for the
        // later forms. Inspecting it shows that the title and the splash screen really arrived,
        // which comparing the forms with each other cannot show.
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

// Paths from the command line and from NGP.ini are printed escaped, as titles are, so they
// cannot drive the terminal; a NUL in a row ends it, as Windows reads it, and is named.
TEST_F(CliTest, OutsideTextIsPrintedEscaped) {
#ifdef _WIN32
    const std::string output = "out.gba";  // Windows names hold no control characters
#else
    const std::string output = "out\x1B.gba";
#endif
    const Outcome run =
        Shell(dir.str(), "CLI build -o '" + output + "' 'evil\x1B[2J\n.ngp' Alpha.gg");
    ASSERT_EQ(run.code, 0) << run.err;
    // The escape character and the line break are printed as their code points, so one message
    // about one file stays on one line.
    EXPECT_NE(run.err.find("Left out ROM evil\\u{001B}[2J\\u{000A}.ngp ("), std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.rfind("Wrote " + PrintableText(output) + ": 1 entry, ", 0), 0u) << run.out;

    // The length of 16 keeps the NUL and what follows it: 9 characters of /Alpha.gg, the NUL, 5 of
    // /tail and the line break. Without it the text would end at the NUL and the case would test
    // nothing.
    dir.write("NGP.ini", "[config]\nsavelist=1\n[romlist]\ncount=2\n0=" + dir.str() +
                             "/gone\x1B]0;x\x07.ngp\n1=" + dir.str() +
                             std::string("/Alpha.gg\0/tail\n", 16));
    const Outcome ini = Shell(dir.str(), "CLI build -o ini.gba --ini NGP.ini");
    ASSERT_EQ(ini.code, 0) << ini.err;
    EXPECT_NE(ini.err.find("/gone\\u{001B}]0;x\\u{0007}.ngp"), std::string::npos) << ini.err;
    EXPECT_NE(ini.err.find("NGP.ini: The value of 1 in [romlist] holds a NUL; it is read up "
                           "to there, as Windows reads it.\n"),
              std::string::npos)
        << ini.err;
    // The count has to stand right behind the first colon and blank, as in a summary that says 1
    // entry. If both texts were missing, npos + 2 wraps round to 1 and differs from npos, so the
    // check still fails.
    EXPECT_EQ(ini.out.find("1 entry"), ini.out.find(": ") + 2) << ini.out;
    for (const std::string* text : {&run.out, &run.err, &ini.out, &ini.err}) {
        EXPECT_EQ(text->find('\x1B'), std::string::npos) << *text;
    }
}

// The first loop asks just for exit code 2 and some message, the second for the exact beginning of
// the text. A settings file that does not exist counts as wrong usage, unlike a missing emulator
// image, which gives 1 in the next test.
TEST_F(CliTest, UsageErrorsExitWithTwo) {
    for (const char* command : {"CLI", "CLI build --bogus", "CLI inspect",
                                "CLI build --ini no-such.ini", "CLI frobnicate"}) {
        const Outcome run = Shell(dir.str(), command);
        EXPECT_EQ(run.code, 2) << command;
        EXPECT_FALSE(run.err.empty()) << command;
    }
    const struct {
        const char* command;
        const char* firstLines;
    } messages[] = {
        {"CLI bogus",
         "Unknown command: bogus\nThe commands are: build, inspect, splash, extract.\n"},
        {"CLI", "A command is required.\nThe commands are: build, inspect, splash, extract.\n"},
        {"CLI inspect a b c", "The following arguments were not expected: b c\n"},
        {"CLI build --frob --bar", "The following arguments were not expected: --frob --bar\n"},
    };
    for (const auto& m : messages) {
        const Outcome run = Shell(dir.str(), m.command);
        EXPECT_EQ(run.code, 2) << m.command;
        // Searching backwards from position 0 can match at the start alone, so this means that the
        // text begins with these lines; whatever follows them is left open.
        EXPECT_EQ(run.err.rfind(m.firstLines, 0), 0u) << run.err;
    }
    EXPECT_EQ(Shell(dir.str(), "CLI build --help").code, 0);
    EXPECT_EQ(Shell(dir.str(), "CLI --version").out, std::string(VANTREL_VERSION) + "\n");
}

// Every case has to fail with its exact message and leave the folder just as it was. The cases run
// one after another in the same folder, so a single one that wrote something would show up in the
// later ones too.
TEST_F(CliTest, BuildFailuresExitWithOne) {
    dir.write("out.gba", "an earlier image");
    struct Case {
        const char* command;
        const char* message;
    };
    std::vector<Case> cases = {
        {"CLI build -o Alpha.gg Beta_Game_\\(J\\).ngp Alpha.gg",
         "Can't write to Alpha.gg.\nIt is one of the files the image is built from.\n"},
        // A build without a game would replace a good image with an empty one.
        {"CLI build -o out.gba", "Nothing to build: no ROMs.\n"},
        {"CLI build -o out.gba --sms-bios Alpha.gg --bios-games", "Nothing to build: no ROMs.\n"},
        // A pattern the shell found nothing for is a ROM named and left out.
        {"CLI build -o out.gba Nothing*.ngp",
         "Left out ROM Nothing*.ngp (No such file or directory).\n"
         "Not written: the one ROM of the list could not be read.\n"},
        {"CLI build -o out.gba Gone.ngp Alpha.zip",
         "Left out ROM Gone.ngp (No such file or directory).\n"
         "Left out ROM Alpha.zip (No such file or directory).\n"
         "Not written: none of the 2 ROMs of the list could be read.\n"},
    };
    // The settings file is an input too, however it is spelled.
    dir.write("NGP.ini", "[config]\n");
    const std::string settingsCases[][2] = {
        {"NGP.ini", "./NGP.ini"},
        {"../" + dir.path().filename().string() + "/NGP.ini", "NGP.ini"},
#ifdef _WIN32
        {"ngp.INI", "NGP.ini"},
#endif
    };
    // The cases hold bare pointers into these strings, so the strings must stay where they are
    // while more are added. A deque guarantees that. In a vector a short text stored inside the
    // string object would move when the vector grows.
    std::deque<std::string> texts;
    // A missing emulator image: where it was looked for, and why it did not open.
    texts.push_back("Can't open none.gba\nin " +
                    SplitAtLastSeparator(FullPathName(dir.file("none.gba")))->folder + " (" +
                    ErrorReason(ENOENT) + ")\n");
    cases.push_back({"CLI build -o out.gba --emulator none.gba Alpha.gg", texts.back().c_str()});
    for (const auto& [ini, output] : settingsCases) {
        texts.push_back("CLI build --ini " + ini);
        texts.back() += " -o " + output + " Alpha.gg";
        texts.push_back("Can't write to " + output);
        texts.back() += ".\nIt is the settings file.\n";
        // The pointers are taken once both texts are complete, because appending to a string may
        // move its characters.
        cases.push_back({texts[texts.size() - 2].c_str(), texts.back().c_str()});
    }
    // MinGW's std::filesystem makes no links, and Windows has no file size limit.
    std::error_code linkError;
    // The variant with an error code does not throw, so a system without links just skips the
    // case. Here the output name differs from the input, but both lead to Alpha.gg, and writing
    // through the link would destroy a file the build reads.
    fs::create_symlink(dir.file("Alpha.gg"), dir.file("link.gg"), linkError);
    const bool haveLink = !linkError;
    if (haveLink) {
        cases.push_back(
            {"CLI build -o link.gg --sms-bios Alpha.gg Beta_Game_\\(J\\).ngp",
             "Can't write to link.gg.\nIt is one of the files the image is built from.\n"});
    }
#ifndef _WIN32
    // In bash's default mode the limit counts blocks of 1024 bytes, so writing stops at 4096,
    // while this image needs 1004 + 3068 + 4064 = 8136. The exec makes the program take the place
    // of bash, so the exit code is its own. Going past the limit also raises SIGXFSZ, which ends a
    // process by default; the program is expected to live on and report the error.
    cases.push_back(
        {"bash -c 'ulimit -f 4; exec CLI build -o out.gba Alpha.gg Beta_Game_\\(J\\).ngp'",
         "Can't write to out.gba.\n(File too large)\n"});
#endif
    // The order in which a directory is listed is unspecified, so the names are sorted before they
    // are compared.
    const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& item : fs::directory_iterator(dir.path())) {
            found.push_back(item.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    // Taken after the last input is in place, so any name that appears later, a leftover temporary
    // file included, makes a case fail.
    const auto before = names();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const Outcome run = Shell(dir.str(), c.command);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err, c.message);
        EXPECT_TRUE(run.out.empty());
        EXPECT_EQ(ReadFile(dir.file("NGP.ini")), "[config]\n");
        EXPECT_EQ(ReadFile(dir.file("out.gba")), "an earlier image");
        EXPECT_TRUE(SameBytes(ReadFile(dir.file("Alpha.gg")), std::string(3001, 'a')));
        // Shows that the link is still a link and was not replaced by a regular file. Where none
        // could be made, the name does not exist and both sides are false.
        EXPECT_EQ(fs::is_symlink(dir.file("link.gg")), haveLink);
        EXPECT_EQ(names(), before);
    }
}

// The base constructor has filled the folder by the time this one runs, so the build finds its
// inputs. The tests below rely on this one image: a splash screen, then BIOS, Beta, Alpha and the
// empty entry.
class InspectTest : public CliTest {
  protected:
    InspectTest() {
        const Outcome run = Shell(dir.str(),
                                  "CLI build -o out.gba --splash splash.raw --sms-bios bios.sms "
                                  "--bios-games Beta_Game_\\(J\\).ngp Alpha.gg");
        EXPECT_EQ(run.code, 0) << run.err;
        image = ReadFile(dir.file("out.gba"));
    }
    // The offsets of the entries, as the build laid them out.
    static constexpr std::size_t kFirst = 1004 + kSplashSize;
    // An entry is a header of 64 bytes followed by its data. From 77804 the BIOS leads to 79916,
    // the 4000 bytes of Beta to 83980, and Alpha, filled up from 3001 to 3004, to 87048.
    static constexpr std::size_t kSecond = kFirst + 64 + 2048;
    static constexpr std::size_t kThird = kSecond + 64 + 4000;
    static constexpr std::size_t kFourth = kThird + 64 + 3004;

    // One line of the listing; the CRC is left out of the match when not given.
    static std::string Row(int index, std::size_t offset, const char* kind, unsigned length,
                           const std::uint32_t* crc, const char* title, const char* options) {
        char line[160];
        std::snprintf(line, sizeof line, "%3d  0x%08zX  %-5s%10u  ", index, offset, kind, length);
        std::string row = line;
        // Without a CRC the row ends after the length, so the title and options passed along play
        // no part in the match. To have them checked, a test must give the CRC.
        if (!crc) {
            return row;
        }
        std::snprintf(line, sizeof line, "0x%08X  %6d  %-33s  %s\n", *crc, 0, title, options);
        return row + line;
    }
    std::string image;
};

// The listing has to be the same whether the program finds the end of the emulator image itself or
// is given the file. The row of Beta is compared in full: its title comes from the file name, with
// the underscore turned into a blank and the (J) dropped.
TEST_F(InspectTest, ListsEveryEntry) {
    RememberedSettings memory;
    const auto beta = CreateRomEntry(folder, "Beta_Game_(J).ngp", memory);
    ASSERT_TRUE(beta);
    for (const char* command :
         {"CLI inspect out.gba", "CLI inspect out.gba --emulator vantrel.gba"}) {
        SCOPED_TRACE(command);
        const Outcome run = Shell(dir.str(), command);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_TRUE(run.err.empty());
        EXPECT_NE(run.out.find("splash screen: offset 1004 (0x3EC), 76800 bytes"),
                  std::string::npos);
        const std::string lines[] = {
            Row(0, kFirst, "BIOS", 2048, nullptr, "\"\"", "SMS, follow sprite"),
            Row(1, kSecond, "ROM", 4000, &beta->crc, "\"Beta Game\"", "SMS, follow sprite"),
            Row(2, kThird, "ROM", 3004, nullptr, "\"Alpha\"", "GameGear, follow sprite"),
            Row(3, kFourth, "empty", 16384, nullptr, "\"-- Empty --\"", "SMS, follow sprite"),
            "structure OK: 4 entries from offset 77804 (0x12FEC) to the end of the file\n",
        };
        for (const std::string& line : lines) {
            EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
        }
    }
}

TEST_F(InspectTest, DamageIsReportedWithItsOffset) {
    // At the end of the image the bytes are appended; elsewhere they overwrite as many as they
    // bring, so the offsets of the entries behind stay valid.
    const auto patch = [&](std::size_t at, std::string_view bytes) {
        std::string damaged = image;
        if (at == damaged.size()) {
            damaged += bytes;
        } else {
            damaged.replace(at, bytes.size(), bytes);
        }
        return damaged;
    };
    struct Case {
        const char* name;
        std::string image;
        const char* options;
        std::size_t offset;
        const char* problem;
    };
    // The length stands at byte 4 of a header, low byte first. F0 FF FF 0F is 0x0FFFFFF0, far
    // beyond the file, and BD 0B makes 3005 out of 3004. The last case loses 4 bytes of the empty
    // entry, which starts 16384 + 64 before the end of the whole image.
    const Case cases[] = {
        {"length past the end", patch(kSecond + 4, std::string("\xF0\xFF\xFF\x0F", 4)), "", kSecond,
         "runs past the end of the file"},
        {"length not a multiple of 4", patch(kThird + 4, std::string("\xBD\x0B", 2)), "", kThird,
         "is not a multiple of 4"},
        {"magic gone", patch(kSecond, "XXXX"), "--emulator vantrel.gba", kSecond,
         "no entry header"},
        {"bytes left over", patch(image.size(), "12345678"), "", image.size(), "8 bytes left over"},
        {"bytes left over, emulator known", patch(image.size(), "12345678"),
         "--emulator vantrel.gba", image.size(), "8 bytes left over"},
        {"cut short", image.substr(0, image.size() - 4), "--emulator vantrel.gba",
         image.size() - 16384 - 64, "runs past the end of the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("bad.gba", c.image);
        const Outcome run = Shell(dir.str(), std::string("CLI inspect bad.gba ") + c.options);
        EXPECT_EQ(run.code, 1);
        // The blank behind the number keeps it from matching the beginning of a longer one.
        EXPECT_NE(run.err.find("offset " + std::to_string(c.offset) + " "), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(c.problem), std::string::npos) << run.err;
    }
}

// Three things are looked for in different places: the rows and the splash screen from the folder
// of the settings file, the output in the current folder, and the emulator where the option says.
// The current folder is empty at first, so a path resolved from the wrong place finds nothing.
TEST_F(CliTest, BuildWithIniGivesRememberedGamesTheirTitlesAndFindsRelativePaths) {
    RememberedSettings none;
    const auto alpha = CreateRomEntry(folder, "Alpha.gg", none);
    ASSERT_TRUE(alpha);
    char key[16];
    std::snprintf(key, sizeof key, "%08X", static_cast<unsigned>(alpha->crc));
    // Flags 33 and follow value 300 stand ahead of the title. Just the outermost quotes are taken
    // off, so the title keeps a blank at either end and the quotes around My.
    dir.write("NGP.ini", std::string("[config]\nsplashfile=splash.raw\n[romlist]\ncount=2\n") +
                             "0=./Alpha.gg\n1=./Beta_Game_(J).ngp\n[games]\n" + key +
                             "=33,300,\" \"My\" Alpha \"\n");
    fs::create_directory(dir.path() / "elsewhere");
    const Outcome run = Shell(dir.file("elsewhere"),
                              "CLI build --ini ../NGP.ini -o out.gba --emulator ../vantrel.gba");
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string image = ReadFile(dir.file("elsewhere/out.gba"));
    // The first entry follows the emulator image, filled up from 1001 to 1004 bytes, and the
    // splash screen. No BIOS is given, so this entry is Alpha.gg, the first row of the list.
    const std::size_t first = 1004 + kSplashSize;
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
    const char drive = path[0];
    // Drops the drive letter and its colon, so the path given has to start with them. C:\t\a.gg
    // becomes /t/a.gg, which Windows reads from the top of the current drive.
    path.erase(0, 2);
    std::replace(path.begin(), path.end(), '\\', '/');
    const char* prefix = std::getenv("WINEPREFIX");
    // Wine keeps drive C in the folder drive_c below its prefix, so this holds for C alone. A path
    // on another drive keeps its short form.
    if (prefix && prefix[0] == '/' && (drive == 'C' || drive == 'c')) {
        path = prefix + ("/drive_c" + path);
    }
#endif
    return path;
}

// Both separators have to work in the rows on either system, and an argument that begins with a
// slash has to be taken as a path. The program runs in a folder beside the inputs, so relative
// rows show from where they are resolved.
TEST_F(CliTest, RowsOfEitherSystemAndPathsBeginningWithASlashReachTheirFiles) {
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
    // The option --emulator is missing and the current folder has no vantrel.gba. The build
    // succeeds because the file is looked for beside s.gba.
    const Outcome slash =
        Shell(dir.file("elsewhere"),
              "CLI build -o '" + SlashesFromTheTop(dir.file("s.gba")) + "' '" + rom + "'");
    ASSERT_EQ(slash.code, 0) << slash.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir.file("s.gba")), Reference({"Alpha.gg"})));

    // A list that loses every row builds nothing, whatever else is given.
    dir.write("NGP.ini", "[romlist]\ncount=2\n0=gone\\x.ngp\n1=NoFolder.ngp\n");
    const Outcome lost = Shell(dir.str(), "CLI build --ini NGP.ini -o lost.gba Alpha.gg");
    EXPECT_EQ(lost.code, 1);
    EXPECT_NE(lost.err.find("every ROM of the remembered list in NGP.ini was left out"),
              std::string::npos)
        << lost.err;
    EXPECT_FALSE(fs::exists(dir.path() / "lost.gba"));
}

#ifdef _WIN32
// The inputs are copied to a share and reached by its plain name, its long form and with forward
// slashes. All cases have to end in the image built from the local files, without any message.
TEST_F(CliTest, NetworkSharesAndLongFormsReachEveryFile) {
    const test::Share share;
    for (const char* name :
         {"vantrel.gba", "splash.raw", "bios.sms", "Alpha.gg", "Beta_Game_(J).ngp"}) {
        fs::copy_file(dir.path() / name, PathFromUtf8(share.local(name)));
    }
    // The BIOS and the first ROM are named relative to this file, the splash screen and the second
    // ROM by full share names. In the second case the file itself is opened by its long form, from
    // which the relative names have to be resolved as well.
    ASSERT_TRUE(TempDir::WriteAt(PathFromUtf8(share.local("NGP.ini")),
                                 "[config]\r\nsplashfile=" + share.unc("splash.raw") +
                                     "\r\nsmsbios=.\\bios.sms\r\nbiosgames=1\r\n[romlist]\r\ncount="
                                     "2\r\n0=.\\Alpha.gg\r\n1=" +
                                     share.unc("Beta_Game_(J).ngp") + "\r\n"));
    const std::string expected =
        Reference({"Alpha.gg", "Beta_Game_(J).ngp"}, "splash.raw", "bios.sms", true);
    struct Case {
        std::string command;
        std::string output;
    };
    // The single quotes matter: outside them a backslash is an escape when the command is split,
    // and the share names would lose theirs.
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

// Going from raw to PNG and back gives the same bytes because the fixture leaves bit 15 of each
// pixel clear. A build that takes the PNG must equal one that takes the raw file.
TEST_F(CliTest, SplashPicturesAreConvertedOnTheirOwnAndInABuild) {
    const std::string raw = ReadFile(dir.file("splash.raw"));
    const auto png =
        EncodeSplashPng(std::span(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()));
    dir.write("splash.png", std::string(png.begin(), png.end()));

    Outcome run = Shell(dir.str(), "CLI splash splash.png -o out.raw");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir.file("out.raw")), raw));
    run = Shell(dir.str(), "CLI build -o out.gba --splash splash.png Alpha.gg");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir.file("out.gba")), Reference({"Alpha.gg"}, "splash.raw")));

    for (const char* command : {"CLI splash bios.sms -o no.raw", "CLI splash none.png -o no.raw",
                                "CLI splash splash.png -o splash.png"}) {
        run = Shell(dir.str(), command);
        EXPECT_EQ(run.code, 1) << command;
        EXPECT_FALSE(run.err.empty()) << command;
    }
    EXPECT_FALSE(fs::exists(dir.file("no.raw")));
    // The last refused command names its own input as output. An unchanged size shows that the PNG
    // was not overwritten with 76800 raw bytes.
    EXPECT_EQ(ReadFile(dir.file("splash.png")).size(), png.size());
    EXPECT_EQ(Shell(dir.str(), "CLI splash splash.png").code, 2);
}

// Each pixel of the PNG at `path` against the colour its 15-bit pixel in `raw` shows.
::testing::AssertionResult ShowsTheColoursOf(const std::string& path, const std::string& raw) {
    const auto file = OpenFileSource(path);
    if (!file) {
        return ::testing::AssertionFailure() << "no file " << path;
    }
    const PictureResult shown = DecodePicture(**file, kSplashMemoryLimit);
    if (!shown.picture || shown.picture->width != kSplashWidth ||
        shown.picture->height != kSplashHeight) {
        return ::testing::AssertionFailure() << "not a 240 x 160 picture: " << shown.reason;
    }
    // Repeats the top three bits of a level below its five, so that 0 stays 0 and 31 becomes 248 |
    // 7 = 255. A plain shift would leave white at 248.
    const auto eight = [](int level) { return level << 3 | level >> 2; };
    // Walks over raw two bytes at a time, low byte first, and compares red, green and blue from
    // bits 0, 5 and 10. Bit 15 is ignored and alpha must be opaque. raw may hold 38400 pixels at
    // most, the number checked for the picture above.
    for (std::size_t i = 0; i < raw.size() / 2; ++i) {
        const int pixel =
            static_cast<std::uint8_t>(raw[i * 2]) | static_cast<std::uint8_t>(raw[i * 2 + 1]) << 8;
        const std::uint8_t* got = &shown.picture->rgba[i * 4];
        for (int c = 0; c < 3; ++c) {
            if (got[c] != eight(pixel >> (5 * c) & 0x1F) || got[3] != 0xFF) {
                return ::testing::AssertionFailure() << "pixel " << i << " channel " << c;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(CliTest, ThePreviewShowsTheSplashScreenAsTheConsoleDoes) {
    // The seed is fixed, so the same screen is tested on every run.
    std::mt19937 random(28);
    std::string raw(kSplashSize, '\0');
    for (char& byte : raw) {
        byte = static_cast<char>(random());  // the top bit of a pixel too, which shows nothing
    }
    dir.write("any.raw", raw);
    Outcome run = Shell(dir.str(), "CLI splash any.raw --preview shown.png");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.rfind("Wrote shown.png: 240x160 preview of the splash screen", 0), 0u)
        << run.out;
    EXPECT_TRUE(ShowsTheColoursOf(dir.file("shown.png"), raw));
    // Three bytes short, as a build takes it: padded with zeros.
    dir.write("short.raw", raw.substr(0, raw.size() - 3));
    // 3 bytes short leaves 76797: pixel 38398 keeps its low byte and gets a zero high byte, and
    // pixel 38399 is zero altogether.
    ASSERT_EQ(Shell(dir.str(), "CLI splash short.raw --preview short.png").code, 0);
    EXPECT_TRUE(ShowsTheColoursOf(dir.file("short.png"),
                                  raw.substr(0, raw.size() - 3) + std::string(3, '\0')));

    // A picture of colours between the 15-bit ones: the preview shows the dithered screen
    // that the raw file holds.
    std::string bmp("BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x03\0\0\0\x02\0\0\0\x01\0\x18\0", 30);
    // Fills the header up to the 54 bytes that it names as the start of the pixels. The rows
    // behind it take 12 bytes each, 9 for three pixels of 24 bits and 3 to reach a multiple of 4.
    bmp += std::string(24, '\0');
    for (int i = 0; i < 2 * 12; ++i) {
        bmp += static_cast<char>(i * 37 + 5);
    }
    dir.write("picture.bmp", bmp);
    run = Shell(dir.str(), "CLI splash picture.bmp -o made.raw --preview made.png");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(ShowsTheColoursOf(dir.file("made.png"), ReadFile(dir.file("made.raw"))));

    // Having nothing to write is wrong usage and gives 2. The others are refused with 1 because an
    // output would land on the input or on the other output, or because the input is neither raw
    // nor a known picture.
    const struct {
        const char* command;
        int code;
        std::string err;
    } refused[] = {
        {"CLI splash any.raw", 2, "Nothing to write: give -o, --preview or both.\n"},
        {"CLI splash any.raw --preview any.raw", 1,
         "Can't write to any.raw.\nIt is the picture itself.\n"},
        {"CLI splash any.raw -o same.raw --preview same.raw", 1,
         "Can't write to same.raw.\nIt is the raw file too.\n"},
        {"CLI splash bios.sms --preview no.png", 1,
         "bios.sms is neither a raw splash screen of 76800 bytes nor a PNG, BMP or JPEG "
         "picture.\n"},
    };
    for (const auto& c : refused) {
        run = Shell(dir.str(), c.command);
        EXPECT_EQ(run.code, c.code) << c.command;
        EXPECT_EQ(run.err, c.err) << c.command;
    }
    EXPECT_FALSE(fs::exists(dir.file("no.png")));
    EXPECT_FALSE(fs::exists(dir.file("same.raw")));
    EXPECT_TRUE(SameBytes(ReadFile(dir.file("any.raw")), raw));
}

TEST_F(CliTest, AnImageBeyondTheCartridgeLimitIsWrittenWithAWarning) {
    dir.write("big.gba", "");
    // Growing an empty file gives it the length without the test writing 32 MiB itself; the added
    // bytes read as zeros.
    fs::resize_file(dir.file("big.gba"), 32 * 1024 * 1024);
    const Outcome run = Shell(dir.str(), "CLI build -o out.gba --emulator big.gba Alpha.gg");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(
        run.err.rfind("Warning: The image is 33,557,500 bytes, more than the 33,554,432 bytes "
                      "(32 MiB)",
                      0),
        0u)
        << run.err;
    // The image is 33554432 for the emulator, 64 for the header and 3004 for Alpha.gg, which makes
    // 33557500. It is written in full, as the limit brings a warning and not a failure.
    EXPECT_EQ(fs::file_size(dir.file("out.gba")), 33557500u);
}

// Each part carries its own emulator image. Beta needs 1004 + 64 + 4000 = 5068 bytes, and adding
// Alpha would make 8136, so Alpha goes to a second part of 4072. Huge.ngp would need 7068 even
// alone and is left out, still with exit code 0. The percentages are rounded down: 4072 of 6000 is
// 67.
TEST_F(CliTest, SplitWritesOneImagePerCartridgeAndADryRunWritesNothing) {
    dir.write("Huge.ngp", 6000, 'h');
    const std::string roms = " Beta_Game_(J).ngp Huge.ngp Alpha.gg";
    const Outcome dry =
        Shell(dir.str(), "CLI build --split --split-size 6000 --dry-run -o out.gba" + roms);
    EXPECT_EQ(dry.code, 0) << dry.err;
    EXPECT_EQ(dry.out,
              "Would write out-1.gba: 1 game, 5,068 bytes (84% of 6,000 bytes)\n"
              "Would write out-2.gba: 1 game, 4,072 bytes (67% of 6,000 bytes)\n"
              "2 cartridges\n");
    EXPECT_FALSE(fs::exists(dir.file("out-1.gba")));
    // Without --split all three games go into one image: 1004 + 4064 + 6064 + 3068 = 14200 bytes.
    // The limit it is measured against is then 32 MiB.
    const Outcome whole = Shell(dir.str(), "CLI build --dry-run -o out.gba" + roms);
    EXPECT_EQ(whole.out, "Would write out.gba: 3 games, 14,200 bytes (0% of 32 MiB)\n");
    EXPECT_FALSE(fs::exists(dir.file("out.gba")));

    const Outcome run = Shell(dir.str(), "CLI build --split --split-size 6000 -o out.gba" + roms);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "out-1.gba: 1 game, 5,068 bytes\nout-2.gba: 1 game, 4,072 bytes\n");
    EXPECT_NE(run.err.find("Huge.ngp (too large for a cartridge of 6,000 bytes).\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(fs::file_size(dir.file("out-2.gba")), 4072u);
    const Outcome inspect = Shell(dir.str(), "CLI inspect out-2.gba");
    EXPECT_NE(inspect.out.find("\npart 2 of 2\n"), std::string::npos) << inspect.out;
    EXPECT_EQ(Shell(dir.str(), "CLI build --split --split-size 0" + roms).code, 2);
}

TEST_F(InspectTest, SavesTheSplashAsAPictureThatBuildsBackTheSameBytes) {
    Outcome run = Shell(dir.str(), "CLI inspect out.gba --splash-png shown.png");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("splash screen saved as shown.png"), std::string::npos);
    run = Shell(dir.str(), "CLI splash shown.png -o back.raw");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir.file("back.raw")), ReadFile(dir.file("splash.raw"))));

    ASSERT_EQ(Shell(dir.str(), "CLI build -o plain.gba Alpha.gg").code, 0);
    run = Shell(dir.str(), "CLI inspect plain.gba --emulator vantrel.gba --splash-png no.png");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("no splash screen"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir.file("no.png")));

    // Never onto a file it reads, however it is named.
    const std::string emulator = ReadFile(dir.file("vantrel.gba"));
    // Leads out of the folder and back in, so the text differs from ./out.gba while the file is
    // the same. The program has to compare files, not spellings, and its message repeats the name
    // as it was typed.
    const std::string other = "../" + dir.path().filename().string() + "/out.gba";
    const struct {
        std::string command;
        std::string message;
    } refused[] = {
        {"CLI inspect out.gba --splash-png out.gba",
         "Can't write to out.gba.\nIt is the image itself.\n"},
        {"CLI inspect ./out.gba --splash-png " + other,
         "Can't write to " + other + ".\nIt is the image itself.\n"},
        {"CLI inspect out.gba --emulator vantrel.gba --splash-png ./vantrel.gba",
         "Can't write to ./vantrel.gba.\nIt is the emulator image.\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.command);
        run = Shell(dir.str(), c.command);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err, c.message);
    }
    EXPECT_EQ(ReadFile(dir.file("out.gba")), image);
    EXPECT_EQ(ReadFile(dir.file("vantrel.gba")), emulator);
}

// The titles are chosen so that bytes, characters and terminal columns differ: the Japanese one
// has 9 bytes and 3 characters but takes 6 columns, and the combining accent takes none. The last
// holds characters that would turn the text round or act as a control, and has to be printed
// escaped.
TEST_F(CliTest, InspectKeepsItsColumnsAndPrintsNoControls) {
    const char* titles[] = {"Plain", "\xE3\x83\x91\xE3\x82\xBA\xE3\x83\xAB",  // パズル
                            "Cafe\xCC\x81 au lait",                           // combining
                            "x\xE2\x80\xAEy\xC2\x85z"};  // U+202E and the C1 control U+0085
    std::deque<RomEntry> entries;
    BuildInputs inputs;
    inputs.outputPath = dir.file("titles.gba");
    inputs.emulatorPath = dir.file("vantrel.gba");
    RememberedSettings memory;
    for (const char* title : titles) {
        entries.push_back(*CreateRomEntry(folder, "Alpha.gg", memory));
        entries.back().title = title;
        inputs.entries.push_back(&entries.back());
    }
    ASSERT_TRUE(RunBuild(inputs).success);

    const Outcome run = Shell(dir.str(), "CLI inspect titles.gba");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.find("\xE2\x80\xAE"), std::string::npos);
    EXPECT_EQ(run.out.find("\xC2\x85"), std::string::npos);
    EXPECT_NE(run.out.find("\"x\\u{202E}y\\u{0085}z\""), std::string::npos) << run.out;
    // Every row's options start in the same terminal column as the heading's.
    std::istringstream lines(run.out);
    std::vector<std::size_t> columns;
    for (std::string line; std::getline(lines, line);) {
        // The heading is found by its own word and the entries by GameGear, which all four have
        // since they come from Alpha.gg. Lines with neither are skipped, so five columns are
        // expected. The width is measured because the byte offsets differ from row to row.
        const std::size_t at =
            line.find(line.find("options") != std::string::npos ? "options" : "GameGear");
        if (at != std::string::npos) {
            columns.push_back(DisplayWidth(std::string_view(line).substr(0, at)));
        }
    }
    ASSERT_EQ(columns.size(), 5u) << run.out;
    EXPECT_EQ(std::count(columns.begin(), columns.end(), columns[0]), 5) << run.out;
}

// From the end of the emulator image to the end of Alpha.gg it is 87048 - 1004 = 86044 bytes. An
// emulator image of 33554432 - 86044 + 12 = 33468400 bytes therefore puts that end 12 past the
// limit. The number is a multiple of 4, so no filling shifts it.
TEST_F(InspectTest, MarksEntriesBeyondTheCartridgeLimit) {
    // Alpha.gg ends 12 bytes past the limit; the empty entry starts beyond it.
    const std::int64_t length = 32 * 1024 * 1024 - static_cast<std::int64_t>(kFourth - 1004) + 12;
    dir.write("big.gba", "");
    fs::resize_file(dir.file("big.gba"), static_cast<std::uintmax_t>(length));
    ASSERT_EQ(Shell(dir.str(),
                    "CLI build -o big-out.gba --emulator big.gba --splash splash.raw "
                    "--sms-bios bios.sms --bios-games Beta_Game_\\(J\\).ngp Alpha.gg")
                  .code,
              0);
    const Outcome run = Shell(dir.str(), "CLI inspect big-out.gba --emulator big.gba");
    ASSERT_EQ(run.code, 0) << run.err;
    std::vector<std::string> marks;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("32 MiB]") != std::string::npos) {
            marks.push_back(line.substr(line.rfind('[')));
        }
    }
    // The rows come in image order: Alpha.gg straddles the limit and the empty entry lies wholly
    // behind it. Both count as out of reach.
    EXPECT_EQ(marks, (std::vector<std::string>{"[ends beyond 32 MiB]", "[beyond 32 MiB]"}))
        << run.out;
    EXPECT_NE(run.out.find("beyond reach: 2 entries"), std::string::npos) << run.out;
}

// Images built with RunBuild from random lists, as the window would build them.
class ExtractTest : public CliTest {
  protected:
    struct Rom {
        std::string title;
        std::int32_t flags = 0;
        std::int32_t follow = 0;
        std::string data;
    };
    // Builds `image` in a folder of its own and returns its bytes.
    std::string Build(const std::string& image, const std::vector<Rom>& roms, bool splash,
                      bool bios1, bool bios2, bool biosGames, std::size_t emulatorLength) {
        // The inputs lie in a folder that is deleted on return, while the image goes to the
        // fixture's folder. What is extracted later can thus come from the image alone and not
        // from the files it was built of.
        const TempDir sources;
        BuildInputs inputs;
        inputs.outputPath = dir.file(image);
        inputs.emulatorPath = sources.write("vantrel.gba", Random(emulatorLength));
        if (splash) {
            std::string pixels = Random(kSplashSize);
            // Clears the top bit in the high byte of each pixel. The splash screen is extracted as
            // a PNG, which cannot hold that bit, so a rebuild would otherwise differ.
            for (std::size_t i = 1; i < pixels.size(); i += 2) {
                pixels[i] = static_cast<char>(pixels[i] & 0x7F);
            }
            inputs.splashPath = sources.write("splash.raw", pixels);
        }
        inputs.bios1Path = bios1 ? sources.write("sms.bin", Random(1000 + random() % 100)) : "";
        inputs.bios2Path = bios2 ? sources.write("gg.bin", Random(500 + random() % 100)) : "";
        inputs.biosGames = biosGames;
        std::deque<RomEntry> entries;
        const auto sourceFolder = std::make_shared<const std::string>(sources.str());
        RememberedSettings none;
        for (std::size_t i = 0; i < roms.size(); ++i) {
            const std::string name = "rom" + std::to_string(i) + ".ngp";
            sources.write(name, roms[i].data);
            auto entry = CreateRomEntry(sourceFolder, name, none);
            EXPECT_TRUE(entry);
            // The title, flags and follow value replace those that came with the file name, so a
            // test can use any bytes as a title while the files are simply numbered.
            entry->title = roms[i].title;
            entry->flags = roms[i].flags;
            entry->followValue = roms[i].follow;
            entries.push_back(std::move(*entry));
            inputs.entries.push_back(&entries.back());
        }
        EXPECT_TRUE(RunBuild(inputs).success);
        return ReadFile(inputs.outputPath);
    }
    std::string Random(std::size_t size) {
        std::string bytes(size, '\0');
        for (char& c : bytes) {
            c = static_cast<char>(random());
        }
        return bytes;
    }
    // The fixed seed starts anew with each test, as each has its own fixture object. Adding a draw
    // shifts all later random data of that test.
    std::mt19937 random{2026};
};

// Extracts random images and rebuilds them from the files and the NGP.ini written. The titles
// include ones that cannot be file names as they stand, that repeat, that are empty, that are not
// UTF-8 or that hold characters with a meaning in an INI file. All of them have to come back
// unchanged.
TEST_F(ExtractTest, ExtractThenBuildGivesTheSameBytes) {
    const std::vector<std::string> titles = {"Space Race", "Pok\xC3\xA9mon \xE3\x83\x93",
                                             "CON",        "a/b\\c:d*e?\"f\"<g>|",
                                             "",           "  dots and blanks.. ",
                                             "Space Race", "caf\xE9 (latin-1)",
                                             "x%y=z;[w]",  "Lpt1.txt"};
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<Rom> roms;
        const std::size_t count = 1 + random() % 6;
        for (std::size_t i = 0; i < count; ++i) {
            Rom rom;
            rom.title = titles[random() % titles.size()];
            const std::int32_t bits[] = {kFlagPalTiming, kFlagGameGear, kFlagSms2, kFlagSpeedHack,
                                         kFlagFollowMem};
            for (const std::int32_t bit : bits) {
                rom.flags |= random() % 2 ? bit : 0;
            }
            // Half of the values are 0; the others use all 32 bits and so can be negative.
            rom.follow = static_cast<std::int32_t>(random() % 2 ? random() : 0);
            // One tiny ROM at most: all of them have CRC 0 and would share their settings.
            rom.data = Random(i == 0 && round % 3 == 0 ? random() % 17 : 17 + random() % 3000);
            roms.push_back(std::move(rom));
        }
        const std::string out = "out" + std::to_string(round);
        // The order in which arguments are evaluated is unspecified, so the same seed may give
        // other options under another compiler. The emulator length runs from 1 to 5000 and need
        // not be a multiple of 4.
        const std::string image = Build(out + ".gba", roms, random() % 2, random() % 2,
                                        random() % 2, random() % 2, 1 + random() % 5000);
        const Outcome extracted = Shell(dir.str(), "CLI extract " + out + ".gba");
        ASSERT_EQ(extracted.code, 0) << extracted.err;
        EXPECT_TRUE(extracted.err.empty()) << extracted.err;
        // Without -d the folder is named after the image without its extension. Run inside it, the
        // build uses the default output NGP.GBA and finds the extracted emulator beside it.
        const Outcome rebuilt = Shell(dir.file(out), "CLI build --ini NGP.ini");
        ASSERT_EQ(rebuilt.code, 0) << rebuilt.err;
        EXPECT_TRUE(SameBytes(ReadFile(dir.file(out + "/NGP.GBA")), image));
    }
}

TEST_F(ExtractTest, TheEmulatorKeepsItsLengthAndTheFolderCanMove) {
    // The image holds the 1001 bytes of the emulator and 3 that fill them up. Given the true file,
    // extract has to write 1001 bytes again and not 1004; the rebuild then adds the same filling.
    const std::string image =
        Build("in.gba", {{"One", 1, 2, Random(100)}}, true, true, false, true, 1001);
    const std::string emulator = image.substr(0, 1001);
    dir.write("vantrel.gba", emulator);
    const Outcome run = Shell(dir.str(), "CLI extract in.gba -d first --emulator vantrel.gba");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ReadFile(dir.file("first/vantrel.gba")), emulator);
    EXPECT_TRUE(fs::exists(dir.file("first/splash.png")));
    // Renaming the folder shows that the paths in NGP.ini do not depend on where it was extracted.
    fs::rename(dir.file("first"), dir.file("moved"));
    ASSERT_EQ(Shell(dir.file("moved"), "CLI build --ini NGP.ini -o again.gba").code, 0);
    EXPECT_TRUE(SameBytes(ReadFile(dir.file("moved/again.gba")), image));
}

// A file already there stops the extraction as a whole and the message points to --force. With it,
// the changed file is replaced by the 100 bytes from the image.
TEST_F(ExtractTest, ExistingFilesStayUnlessForced) {
    const std::string image =
        Build("in.gba", {{"One", 0, 0, Random(100)}}, false, false, false, false, 1000);
    ASSERT_EQ(Shell(dir.str(), "CLI extract in.gba -d here").code, 0);
    dir.write("here/One.ngp", "changed");
    Outcome run = Shell(dir.str(), "CLI extract in.gba -d here");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("--force"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(dir.file("here/One.ngp")), "changed");
    run = Shell(dir.str(), "CLI extract in.gba -d here --force");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ReadFile(dir.file("here/One.ngp")).size(), 100u);

    // Not even --force replaces the image being read or the emulator given, under any name.
    fs::create_directory(dir.file("self"));
    fs::copy_file(dir.file("in.gba"), dir.file("self/vantrel.gba"));
    // An extraction writes a file named vantrel.gba, which here is the image being read. Replacing
    // it would destroy the source, so --force does not help.
    run = Shell(dir.file("self"), "CLI extract vantrel.gba -d . --force");
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(SameBytes(ReadFile(dir.file("self/vantrel.gba")), image));
    fs::copy_file(dir.file("in.gba"), dir.file("self/in.gba"));
    run = Shell(dir.file("self"), "CLI extract in.gba -d ../self --emulator ./vantrel.gba --force");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("It is one of the files extracted from."), std::string::npos) << run.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir.file("self/vantrel.gba")), image));
    fs::create_directory(dir.file("self/out"));
    // A hard link has no path in common with the image, yet it is the same file. Comparing names,
    // even resolved ones, would not find this.
    fs::create_hard_link(dir.file("self/in.gba"), dir.file("self/out/One.ngp"));
    run = Shell(dir.file("self"), "CLI extract in.gba -d out --force");
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(SameBytes(ReadFile(dir.file("self/in.gba")), image));
    EXPECT_EQ(run.out, "");
}

#ifndef _WIN32
// One link leads to an existing file and the other to a name that does not exist. Without --force
// both count as files in the way; with it the links themselves are replaced by regular files and
// their targets stay as they were.
TEST_F(ExtractTest, LinksInTheFolderAreNeverWrittenThrough) {
    const std::string rom = Random(100);
    Build("in.gba", {{"One", 0, 0, rom}}, false, false, false, false, 1000);
    dir.write("outside/victim", "keep");
    fs::create_directory(dir.file("here"));
    fs::create_symlink("../outside/victim", dir.file("here/One.ngp"));
    fs::create_symlink("../outside/made", dir.file("here/NGP.ini"));

    Outcome run = Shell(dir.str(), "CLI extract in.gba -d here");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("here/One.ngp is there already"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir.file("here/vantrel.gba"))) << "refused before writing";

    run = Shell(dir.str(), "CLI extract in.gba -d here --force");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ReadFile(dir.file("outside/victim")), "keep");
    // Asks about the name itself without following links, so that even a broken link left there
    // would be noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.file("outside/made"))));
    for (const char* name : {"here/One.ngp", "here/NGP.ini"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.file(name)))) << name;
    }
    EXPECT_EQ(ReadFile(dir.file("here/One.ngp")), rom);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("here")), fs::directory_iterator()), 3)
        << "vantrel.gba, One.ngp and NGP.ini, no temporary left";
}
#endif

// Alters single header bytes of a sound image so that it still reads but holds things a build
// would not write. Extraction has to succeed with one warning per kind, however many entries it
// concerns.
TEST_F(ExtractTest, WhatARebuildCannotCarryIsWarnedOncePerKind) {
    // Two BIOS entries, then ROMs of 100 bytes: entries every 164 bytes.
    std::vector<Rom> roms;
    for (const char* title : {"A", "B", "C", "D", "E", "F"}) {
        roms.push_back({title, 0, 0, Random(100)});
    }
    roms[5].data = roms[4].data;  // the same game under two titles, twice over
    roms.push_back({"G", 0, 0, roms[4].data});
    std::string image = Build("in.gba", roms, false, true, true, false, 1000);
    // Steps from one header to the next through the length at byte 4, since the BIOS files have
    // random lengths. Copying the bytes straight into an integer relies on a little-endian
    // machine.
    const auto next = [&](std::size_t entry) {
        std::uint32_t length = 0;
        std::memcpy(&length, image.data() + entry + 4, 4);  // little-endian, as here
        return entry + 64 + length;
    };
    const std::size_t bios1 = 1000;
    const std::size_t bios2 = next(bios1);
    const std::size_t first = next(bios2);
    // Refers straight into the image string, so the string must not change its size while these
    // are used. An entry is 64 + 100 = 164 bytes long, which holds because all ROMs here have 100.
    const auto at = [&](std::size_t entry, std::size_t byte) -> char& {
        return image[first + entry * 164 + byte];
    };
    at(0, 10) = 1;                                  // reserved, beside the flags
    at(1, 20) = 7;                                  // reserved, after the marker
    at(2, 16) = 2;                                  // a marker other than 0 or 1
    std::fill_n(&at(3, 32), 32, 'X');               // a title without its NUL
    at(4, 40) = 'z';                                // after the title's NUL
    // Swaps one byte of the flags between the two headers, so the first BIOS now looks like the
    // one for the other console and the order is one that a build does not produce.
    std::swap(image[bios1 + 8], image[bios2 + 8]);  // the GG BIOS first
    dir.write("odd.gba", image);

    const Outcome run = Shell(dir.str(), "CLI extract odd.gba");
    EXPECT_EQ(run.code, 0) << run.err;
    const std::string expected[] = {
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, split for width
        "Warning: 2 entries hold the same data as an earlier one (the first: the entries at "
        "offsets ",
        "Warning: 2 entries with non-zero bytes where a build writes 0",
        "Warning: 1 entry with a BIOS marker (header offset 16) other than",
        "Warning: 1 entry marked as BIOS where a build cannot put a BIOS back",
        "Warning: 1 entry with a title of 32 bytes and no NUL",
        "Warning: 1 entry with bytes after the NUL that ends its title",
    };
    for (const std::string& line : expected) {
        // The line break put in front lets the first line be matched like the rest, so each
        // expected text has to stand at the start of a line.
        EXPECT_NE(("\n" + run.err).find("\n" + line), run.err.npos) << line << "\nin:\n" << run.err;
    }
    // As many lines as expected texts means that nothing else was reported and no kind came twice.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), std::size(expected)) << run.err;
}

TEST_F(ExtractTest, ADamagedImageGivesWhatIsSoundAndTheOffset) {
    const std::vector<Rom> roms = {
        {"First", 0, 0, Random(400)}, {"Second", 0, 0, Random(400)}, {"Third", 0, 0, Random(400)}};
    const std::string image = Build("in.gba", roms, false, false, false, false, 1000);
    // Two entries of 464 bytes behind 1000 put the third at 1928. The cut at 2028 leaves its
    // header whole but just 36 of its 400 data bytes, so the length runs past the end.
    const std::size_t third = 1000 + 2 * (64 + 400);
    dir.write("cut.gba", image.substr(0, third + 100));
    for (const char* options : {"", " --emulator emulator.bin"}) {
        SCOPED_TRACE(options);
        dir.write("emulator.bin", image.substr(0, 1000));
        const std::string into = options[0] ? "known" : "guessed";
        const Outcome run = Shell(dir.str(), "CLI extract cut.gba -d " + into + options);
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.err.find("offset " + std::to_string(third) + " "), std::string::npos)
            << run.err;
        EXPECT_EQ(ReadFile(dir.file(into + "/Second.ngp")), roms[1].data);
        EXPECT_FALSE(fs::exists(dir.file(into + "/Third.ngp")));
        // The settings file lists the two games that were saved, so the folder can still be built
        // from.
        EXPECT_EQ(test::ReadProfileString("romlist", "count", "", 16, dir.file(into + "/NGP.ini")),
                  "2");
    }
}

// The settings in NGP.ini are kept by CRC, so two titles for the same data cannot both be
// remembered. Both files are still written and the exit code is 0. The second entry starts at 1000
// + 64 + 300 = 1364.
TEST_F(ExtractTest, TheSameGameWithTwoTitlesIsAWarning) {
    const std::string data = Random(300);
    Build("in.gba", {{"One", 0, 0, data}, {"Two", 0, 0, data}}, false, false, false, false, 1000);
    const Outcome run = Shell(dir.str(), "CLI extract in.gba");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("Warning: the entries at offsets 1000 (0x3E8) and 1364 (0x554) hold "
                           "the same data"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::exists(dir.file("in/One.ngp")));
    EXPECT_TRUE(fs::exists(dir.file("in/Two.ngp")));
}

TEST_F(ExtractTest, FileNamesFromTitlesAreSafeOnWindowsAndLinux) {
    // A character that cannot be used becomes one underscore, however many bytes it has. Device
    // names get theirs at the end of the part before the first dot, so lpt1.txt turns into
    // lpt1_.txt, while COM10 is no device and stays. Blanks and dots at the ends are dropped, and
    // a name that repeats but for its case gets a number.
    const std::pair<const char*, const char*> cases[] = {
        {"Space Race", "Space Race.ngp"},
        {"space race", "space race (2).ngp"},  // unique ignoring case
        {"a/b\\c:d*e?\"f\"<g>|\x01", "a_b_c_d_e__f__g___.ngp"},
        {"", "untitled.ngp"},
        {"  blanks and dots.. ", "blanks and dots.ngp"},
        {"CON", "CON_.ngp"},
        {"lpt1.txt", "lpt1_.txt.ngp"},
        {"COM10", "COM10.ngp"},
        {"Pok\xC3\xA9mon \xE3\x83\x93", "Pok\xC3\xA9mon \xE3\x83\x93.ngp"},
        {"caf\xE9 \xC3", "caf_ _.ngp"},  // not UTF-8
        {"NGP", "NGP.ngp"},
        {"COM0", "COM0_.ngp"},
        {"lpt0.x", "lpt0_.x.ngp"},
        {"COM\xC2\xB9", "COM\xC2\xB9_.ngp"},
        {"LPT\xC2\xB3", "LPT\xC2\xB3_.ngp"},
        {"CONIN$", "CONIN$_.ngp"},
        {"conout$", "conout$_.ngp"},
        {"AUX .txt", "AUX _.txt.ngp"},
        {"evil\xE2\x80\xAEgpn.exe", "evil_gpn.exe.ngp"},  // U+202E turns the name around
        {"c1\xC2\x85\xC2\x9B"
         "end",
         "c1__end.ngp"},
        {"\xE2\x81\xA6iso\xE2\x80\x8F", "_iso_.ngp"},
    };
    std::vector<Rom> roms;
    for (const auto& [title, name] : cases) {
        // Random data differs from ROM to ROM, so the titles are not caught up in the handling of
        // games with the same content.
        roms.push_back({title, 0, 0, Random(64)});
    }
    Build("in.gba", roms, false, false, false, false, 100);
    ASSERT_EQ(Shell(dir.str(), "CLI extract in.gba -d names").code, 0);
    for (const auto& [title, name] : cases) {
        EXPECT_TRUE(fs::exists(PathFromUtf8(dir.file(std::string("names/") + name))))
            << title << " -> " << name;
    }
}

}  // namespace
}  // namespace vantrel
