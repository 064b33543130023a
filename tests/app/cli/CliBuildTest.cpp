// vantrel-cli build: the image the dialog writes, its messages and its exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "CliTest.h"
#include "platform/Path.h"
#include "platform/SystemError.h"
#include "platform/Utf8.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

// Runs each command line and compares its image byte for byte with the one Reference makes from
// the same ROMs in the expected order.
TEST_F(CliTest, BuildWritesWhatTheDialogWrites) {
    // The first command also names missing.ngp, which is not in this list: a ROM that does not
    // open must leave no trace in the image.
    const std::string all =
        Reference({"Beta_Game_(J).ngp", "Alpha.gg"}, "splash.raw", "bios.sms", true);
    // The summary is only the start of the output line; the byte count is added from the size of
    // the expected image.
    struct Case {
        const char* command;
        const char* output;
        std::string expected;
        const char* summary;
    };
    // The splash and the BIOS count as entries beside the two ROMs, hence 4. The second case
    // passes Beta before Alpha and expects them sorted, and it has no -o, so the image is NGP.GBA.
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
    // The first command is run once more for its error output, which the loop shows only on
    // failure.
    EXPECT_NE(Shell(dir.str(), cases[0].command).err.find("missing.ngp"), std::string::npos)
        << "a ROM that does not open is named";
}

TEST_F(CliTest, NamesOutsideAsciiReachTheFilesAndTheOutput) {
    dir.write("\u00dcber Spiel.ngp", 2500, 'u');
    dir.write("\u65e5\u672c\u306e\u30b2\u30fc\u30e0 (J).ngp", 1800, 'j');
    const std::string expected =
        Reference({"\u00dcber Spiel.ngp", "\u65e5\u672c\u306e\u30b2\u30fc\u30e0 (J).ngp"});
    // Guards the reference itself: it must be larger than both ROMs together, 4,300 bytes, or a
    // match with it would prove little.
    ASSERT_GT(expected.size(), 2500u + 1800u);
    const Outcome run = Shell(dir.str(),
                              "CLI build -o '\u00e4 Bild.gba' '\u00dcber Spiel.ngp' "
                              "'\u65e5\u672c\u306e\u30b2\u30fc\u30e0 (J).ngp'");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The name is UTF-8, which a path built from a plain string would not take as such on Windows.
    EXPECT_TRUE(SameBytes(ReadFile(PathFromUtf8(dir.file("\u00e4 Bild.gba"))), expected));
    EXPECT_EQ(run.out,
              "Wrote \u00e4 Bild.gba: 2 entries, " + std::to_string(expected.size()) + " bytes\n");
}

// Paths from the command line and from NGP.ini are printed escaped, as titles are, so they
// cannot drive the terminal; a NUL in a row ends it, as Windows reads it, and is named.
TEST_F(CliTest, OutsideTextIsPrintedEscaped) {
#ifdef _WIN32
    const std::string output = "out.gba";  // Windows names hold no control characters
#else
    const std::string output = "out\x1B.gba";
#endif
    // The file with the escape character and the line break does not exist, so its name has to
    // appear in a message, while Alpha.gg still makes the build succeed.
    const Outcome run =
        Shell(dir.str(), "CLI build -o '" + output + "' 'evil\x1B[2J\n.ngp' Alpha.gg");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("Left out ROM evil\\u{001B}[2J\\u{000A}.ngp ("), std::string::npos)
        << run.err;
    // Searching backwards from position 0 can match only at the start, so this tests what the
    // output begins with.
    EXPECT_EQ(run.out.rfind("Wrote " + PrintableText(output) + ": 1 entry, ", 0), 0u) << run.out;

    // The last piece is given its length, 16, because a string made from the bare literal would
    // stop at the NUL: 9 characters of "/Alpha.gg", the NUL, 5 of "/tail" and the line break.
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
    // "1 entry" must follow the first ": " directly, which also rules out a count such as 11. Row
    // 0 is missing and row 1 ends at its NUL, so only Alpha.gg is left. If neither text were
    // found, npos + 2 would wrap to 1 and the check would still fail.
    EXPECT_EQ(ini.out.find("1 entry"), ini.out.find(": ") + 2) << ini.out;
    // No raw escape character may reach either stream in either run.
    for (const std::string* text : {&run.out, &run.err, &ini.out, &ini.err}) {
        EXPECT_EQ(text->find('\x1B'), std::string::npos) << *text;
    }
}

// Exit code 2 stands for a command line that cannot be used. A settings file that does not exist
// counts as that, while a missing ROM or emulator image gives 1.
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
    // Only the first lines are compared, so more text may follow them.
    for (const auto& m : messages) {
        const Outcome run = Shell(dir.str(), m.command);
        EXPECT_EQ(run.code, 2) << m.command;
        EXPECT_EQ(run.err.rfind(m.firstLines, 0), 0u) << run.err;
    }
    EXPECT_EQ(Shell(dir.str(), "CLI build --help").code, 0);
    EXPECT_EQ(Shell(dir.str(), "CLI --version").out, std::string(VANTREL_VERSION) + "\n");
}

TEST_F(CliTest, BuildFailuresExitWithOne) {
    // Stands for a good image from an earlier build; the loop below checks after each failure that
    // it is unchanged.
    dir.write("out.gba", "an earlier image");
    struct Case {
        const char* command;
        const char* message;
    };
    // A vector rather than an array, because cases that depend on the platform or on texts made at
    // run time are added further down.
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
    // Pairs of the --ini path and the -o path, spelled differently but naming the same file, so
    // comparing the two as strings would not find the clash.
    const std::string settingsCases[][2] = {
        {"NGP.ini", "./NGP.ini"},
        {"../" + dir.path().filename().string() + "/NGP.ini", "NGP.ini"},
#ifdef _WIN32
        {"ngp.INI", "NGP.ini"},
#endif
    };
    // The cases keep bare pointers into these strings. A deque does not move its elements when it
    // grows at the end; a vector would, and the pointers would dangle.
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
        // The pointers are taken only now that both strings are complete, since appending can move
        // a string's characters. The command is the last but one, its message the last.
        cases.push_back({texts[texts.size() - 2].c_str(), texts.back().c_str()});
    }
    // MinGW's std::filesystem makes no links, and Windows has no file size limit.
    std::error_code linkError;
    // The error code overload does not throw, so where no link can be made the test goes on
    // without that case.
    fs::create_symlink(dir.file("Alpha.gg"), dir.file("link.gg"), linkError);
    const bool haveLink = !linkError;
    if (haveLink) {
        cases.push_back(
            {"CLI build -o link.gg --sms-bios Alpha.gg Beta_Game_\\(J\\).ngp",
             "Can't write to link.gg.\nIt is one of the files the image is built from.\n"});
    }
#ifndef _WIN32
    // Bash counts this limit in blocks of 1024 bytes, so writing fails past 4 KiB, before both
    // ROMs are in. Going over the limit raises SIGXFSZ, which by default ends the process; the
    // case demands a message and exit code 1 instead.
    cases.push_back(
        {"bash -c 'ulimit -f 4; exec CLI build -o out.gba Alpha.gg Beta_Game_\\(J\\).ngp'",
         "Can't write to out.gba.\n(File too large)\n"});
#endif
    const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& item : fs::directory_iterator(dir.path())) {
            found.push_back(item.path().filename().string());
        }
        // A directory is listed in no set order, so the names are sorted to make two listings
        // comparable.
        std::sort(found.begin(), found.end());
        return found;
    };
    // Taken after the last input is made, so a name that is new later was left by a failed build.
    const auto before = names();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const Outcome run = Shell(dir.str(), c.command);
        EXPECT_EQ(run.code, 1);
        // The whole error output is compared, so an extra line fails the test as well.
        EXPECT_EQ(run.err, c.message);
        EXPECT_TRUE(run.out.empty());
        EXPECT_EQ(ReadFile(dir.file("NGP.ini")), "[config]\n");
        EXPECT_EQ(ReadFile(dir.file("out.gba")), "an earlier image");
        EXPECT_TRUE(SameBytes(ReadFile(dir.file("Alpha.gg")), std::string(3001, 'a')));
        // The link must still be a link and not a file put in its place. Where none could be made,
        // both sides are false.
        EXPECT_EQ(fs::is_symlink(dir.file("link.gg")), haveLink);
        // Also catches a temporary file that a failed build did not remove.
        EXPECT_EQ(names(), before);
    }
}

TEST_F(CliTest, AnImageBeyondTheCartridgeLimitIsWrittenWithAWarning) {
    dir.write("big.gba", "");
    // Grows the empty file to 33,554,432 bytes, exactly the limit, without building the contents
    // in memory. Whatever the game adds then goes over it: 33,557,500 is 3,068 more, for a ROM of
    // 3,001 bytes.
    fs::resize_file(dir.file("big.gba"), 32 * 1024 * 1024);
    const Outcome run = Shell(dir.str(), "CLI build -o out.gba --emulator big.gba Alpha.gg");
    // Too large an image is a warning only: the exit code stays 0 and the file is written in full.
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(
        run.err.rfind("Warning: The image is 33,557,500 bytes, more than the 33,554,432 bytes "
                      "(32 MiB)",
                      0),
        0u)
        << run.err;
    EXPECT_EQ(fs::file_size(dir.file("out.gba")), 33557500u);
}

// Compares a dry run, a dry run without splitting and a real split of the same ROMs; the dry run
// and the real one must report the same sizes.
TEST_F(CliTest, SplitWritesOneImagePerCartridgeAndADryRunWritesNothing) {
    // As large as a whole cartridge of the split below, so with anything beside it this ROM cannot
    // fit and is left out there.
    dir.write("Huge.ngp", 6000, 'h');
    const std::string roms = " Beta_Game_(J).ngp Huge.ngp Alpha.gg";
    const Outcome dry =
        Shell(dir.str(), "CLI build --split --split-size 6000 --dry-run -o out.gba" + roms);
    EXPECT_EQ(dry.code, 0) << dry.err;
    // The two images come to 5,068 and 4,072 bytes, too much for one cartridge of 6,000. The
    // percentages are cut, not rounded: 4,072 of 6,000 is 67.9 and shows as 67.
    EXPECT_EQ(dry.out,
              "Would write out-1.gba: 1 game, 5,068 bytes (84% of 6,000 bytes)\n"
              "Would write out-2.gba: 1 game, 4,072 bytes (67% of 6,000 bytes)\n"
              "2 cartridges\n");
    EXPECT_FALSE(fs::exists(dir.file("out-1.gba")));
    const Outcome whole = Shell(dir.str(), "CLI build --dry-run -o out.gba" + roms);
    // Without a split the large ROM is in, so there are 3 games; 14,200 bytes of 32 MiB are under
    // one percent and show as 0.
    EXPECT_EQ(whole.out, "Would write out.gba: 3 games, 14,200 bytes (0% of 32 MiB)\n");
    EXPECT_FALSE(fs::exists(dir.file("out.gba")));

    const Outcome run = Shell(dir.str(), "CLI build --split --split-size 6000 -o out.gba" + roms);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "out-1.gba: 1 game, 5,068 bytes\nout-2.gba: 1 game, 4,072 bytes\n");
    // A ROM too large for a cartridge is named and left out, and the exit code is still 0.
    EXPECT_NE(run.err.find("Huge.ngp (too large for a cartridge of 6,000 bytes).\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(fs::file_size(dir.file("out-2.gba")), 4072u);
    // Given the second image alone, inspect must still tell which part it is and of how many.
    const Outcome inspect = Shell(dir.str(), "CLI inspect out-2.gba");
    EXPECT_NE(inspect.out.find("\npart 2 of 2\n"), std::string::npos) << inspect.out;
    // A cartridge size of 0 is refused as a usage error, with code 2, not as a failed build.
    EXPECT_EQ(Shell(dir.str(), "CLI build --split --split-size 0" + roms).code, 2);
}

}  // namespace
}  // namespace vantrel::test
