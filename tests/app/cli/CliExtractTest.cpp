// vantrel-cli extract: the files a rebuild gives the same image from.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "CliTest.h"
#include "ProfileReads.h"
#include "romlist/EntryFlags.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

// Images built with RunBuild from random lists, as the window would build them.
class ExtractTest : public CliTest {
  protected:
    // One game for an image. Tests fill it by position, as in {"One", 1, 2, data}, so the order of
    // the fields matters. Build copies title, flags and follow over whatever CreateRomEntry chose
    // for the file.
    struct Rom {
        std::string title;
        std::int32_t flags = 0;
        std::int32_t follow = 0;
        std::string data;
    };
    // Builds `image` in a folder of its own and returns its bytes.
    std::string Build(const std::string& image, const std::vector<Rom>& roms, bool splash,
                      bool bios1, bool bios2, bool biosGames, std::size_t emulatorLength) {
        // The inputs go into a folder apart from dir, so an extraction run in dir finds the image
        // there but none of these source ROMs.
        const TempDir sources;
        BuildInputs inputs;
        inputs.outputPath = dir.file(image);
        inputs.emulatorPath = sources.write("vantrel.gba", Random(emulatorLength));
        if (splash) {
            std::string pixels = Random(kSplashSize);
            // Each pixel is two bytes, low byte first, and a GBA colour uses 15 of the 16 bits.
            // The top bit is cleared because extraction turns the splash into splash.png, where a
            // colour has no place for that bit, and the rebuilt image must still match byte for
            // byte.
            for (std::size_t i = 1; i < pixels.size(); i += 2) {
                pixels[i] = static_cast<char>(pixels[i] & 0x7F);
            }
            inputs.splashPath = sources.write("splash.raw", pixels);
        }
        // Lengths of 1000 to 1099 here and 500 to 599 below are mostly not multiples of 4, while
        // the data length of an entry has to be one, so these also exercise the padding.
        inputs.bios1Path = bios1 ? sources.write("sms.bin", Random(1000 + random() % 100)) : "";
        inputs.bios2Path = bios2 ? sources.write("gg.bin", Random(500 + random() % 100)) : "";
        inputs.biosGames = biosGames;
        // inputs.entries keeps pointers to these elements. A deque does not move its elements on
        // push_back; a vector could, and would leave the earlier pointers dangling.
        std::deque<RomEntry> entries;
        const auto sourceFolder = std::make_shared<const std::string>(sources.str());
        RememberedSettings none;
        for (std::size_t i = 0; i < roms.size(); ++i) {
            const std::string name = "rom" + std::to_string(i) + ".ngp";
            sources.write(name, roms[i].data);
            auto entry = CreateRomEntry(sourceFolder, name, none);
            EXPECT_TRUE(entry);
            // Set after CreateRomEntry, so the image can carry titles that no file name could
            // give, such as an empty one or one with slashes.
            entry->title = roms[i].title;
            entry->flags = roms[i].flags;
            entry->followValue = roms[i].follow;
            entries.push_back(std::move(*entry));
            inputs.entries.push_back(&entries.back());
        }
        // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void and
        // this one returns the bytes.
        EXPECT_TRUE(RunBuild(inputs).success);
        return ReadFile(inputs.outputPath);
    }
    // Takes one number from the generator per byte, so changing the size of one request changes
    // all the random data drawn after it in the same test.
    std::string Random(std::size_t size) {
        std::string bytes(size, '\0');
        for (char& c : bytes) {
            c = static_cast<char>(random());
        }
        return bytes;
    }
    // The seed is fixed and googletest makes a new fixture for each test, so the data of a test
    // does not depend on which tests ran before it.
    std::mt19937 random{2026};
};

// Runs the full circle twelve times: build an image, extract it, build again from the extracted
// NGP.ini, then compare every byte. Anything extraction loses from a title, flag, follow value or
// padding shows up as a difference.
TEST_F(ExtractTest, ExtractThenBuildGivesTheSameBytes) {
    // Picked for what can go wrong on the way through file names and an ini file: device names,
    // separators, ini syntax, an empty title, outer blanks and bytes that are not UTF-8. "Space
    // Race" is listed twice to make two ROMs with one title more likely.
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
            // Each flag is switched on independently with even odds, so combinations occur too;
            // bits outside this list stay 0.
            for (const std::int32_t bit : bits) {
                rom.flags |= random() % 2 ? bit : 0;
            }
            // Half of the values are 0 and the others span all 32 bits, so negative numbers have
            // to survive the ini file as well.
            rom.follow = static_cast<std::int32_t>(random() % 2 ? random() : 0);
            // One tiny ROM at most: all of them have CRC 0 and would share their settings.
            rom.data = Random(i == 0 && round % 3 == 0 ? random() % 17 : 17 + random() % 3000);
            roms.push_back(std::move(rom));
        }
        const std::string out = "out" + std::to_string(round);
        const std::string image = Build(out + ".gba", roms, random() % 2, random() % 2,
                                        random() % 2, random() % 2, 1 + random() % 5000);
        // Without -d the files go into a folder named after the image, so out0.gba ends up in
        // out0, where the rebuild then runs.
        const Outcome extracted = Shell(dir.str(), "CLI extract " + out + ".gba");
        ASSERT_EQ(extracted.code, 0) << extracted.err;
        // A clean exit is not enough: a warning would mean that extraction found something a
        // rebuild cannot carry.
        EXPECT_TRUE(extracted.err.empty()) << extracted.err;
        // No -o is given, so the image gets the default name NGP.GBA, next to the NGP.ini it was
        // built from.
        const Outcome rebuilt = Shell(dir.file(out), "CLI build --ini NGP.ini");
        ASSERT_EQ(rebuilt.code, 0) << rebuilt.err;
        EXPECT_TRUE(SameBytes(ReadFile(dir.file(out + "/NGP.GBA")), image));
    }
}

// An emulator of 1001 bytes is padded before the splash screen starts. Given the emulator file,
// extraction must write back exactly 1001 bytes and not the padded length.
TEST_F(ExtractTest, TheEmulatorKeepsItsLengthAndTheFolderCanMove) {
    const std::string image =
        Build("in.gba", {{"One", 1, 2, Random(100)}}, true, true, false, true, 1001);
    // An image starts with the emulator, unchanged, so its first 1001 bytes serve as the file for
    // --emulator.
    const std::string emulator = image.substr(0, 1001);
    dir.write("vantrel.gba", emulator);
    const Outcome run = Shell(dir.str(), "CLI extract in.gba -d first --emulator vantrel.gba");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ReadFile(dir.file("first/vantrel.gba")), emulator);
    EXPECT_TRUE(fs::exists(dir.file("first/splash.png")));
    // Building after the rename works only if NGP.ini names its files relative to its own folder;
    // a path into "first" would no longer resolve.
    fs::rename(dir.file("first"), dir.file("moved"));
    ASSERT_EQ(Shell(dir.file("moved"), "CLI build --ini NGP.ini -o again.gba").code, 0);
    EXPECT_TRUE(SameBytes(ReadFile(dir.file("moved/again.gba")), image));
}

TEST_F(ExtractTest, ExistingFilesStayUnlessForced) {
    const std::string image =
        Build("in.gba", {{"One", 0, 0, Random(100)}}, false, false, false, false, 1000);
    ASSERT_EQ(Shell(dir.str(), "CLI extract in.gba -d here").code, 0);
    // The 7 bytes of "changed" differ in length from the 100-byte ROM, so the size alone later
    // tells whether --force replaced the file.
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
    // The input has the very name under which extraction writes the emulator, so going ahead would
    // overwrite the image while it is the source.
    fs::copy_file(dir.file("in.gba"), dir.file("self/vantrel.gba"));
    run = Shell(dir.file("self"), "CLI extract vantrel.gba -d . --force");
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(SameBytes(ReadFile(dir.file("self/vantrel.gba")), image));
    fs::copy_file(dir.file("in.gba"), dir.file("self/in.gba"));
    // Now vantrel.gba is the file given as emulator, and both it and the folder are spelled in
    // another way than the output path. Comparing the path strings would miss that they are the
    // same file.
    run = Shell(dir.file("self"), "CLI extract in.gba -d ../self --emulator ./vantrel.gba --force");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("It is one of the files extracted from."), std::string::npos) << run.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir.file("self/vantrel.gba")), image));
    fs::create_directory(dir.file("self/out"));
    // A hard link is a second name for the same file, and no path normalising reveals it. Only the
    // identity of the file shows that writing out/One.ngp would destroy in.gba.
    fs::create_hard_link(dir.file("self/in.gba"), dir.file("self/out/One.ngp"));
    run = Shell(dir.file("self"), "CLI extract in.gba -d out --force");
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(SameBytes(ReadFile(dir.file("self/in.gba")), image));
    EXPECT_EQ(run.out, "");
}

#ifndef _WIN32
TEST_F(ExtractTest, LinksInTheFolderAreNeverWrittenThrough) {
    const std::string rom = Random(100);
    Build("in.gba", {{"One", 0, 0, rom}}, false, false, false, false, 1000);
    dir.write("outside/victim", "keep");
    fs::create_directory(dir.file("here"));
    fs::create_symlink("../outside/victim", dir.file("here/One.ngp"));
    // This link dangles: outside/made does not exist, and opening the link for writing would
    // create it. The link above covers the other case, a target that exists and would be
    // overwritten.
    fs::create_symlink("../outside/made", dir.file("here/NGP.ini"));

    Outcome run = Shell(dir.str(), "CLI extract in.gba -d here");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("here/One.ngp is there already"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir.file("here/vantrel.gba"))) << "refused before writing";

    // With --force the links themselves are replaced by regular files, and their targets are
    // neither changed nor created.
    run = Shell(dir.str(), "CLI extract in.gba -d here --force");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ReadFile(dir.file("outside/victim")), "keep");
    // symlink_status does not follow links, so even a dangling link at this path would count as
    // existing and fail the check.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.file("outside/made"))));
    for (const char* name : {"here/One.ngp", "here/NGP.ini"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.file(name)))) << name;
    }
    EXPECT_EQ(ReadFile(dir.file("here/One.ngp")), rom);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("here")), fs::directory_iterator()), 3)
        << "vantrel.gba, One.ngp and NGP.ini, no temporary left";
}
#endif

TEST_F(ExtractTest, WhatARebuildCannotCarryIsWarnedOncePerKind) {
    // Two BIOS entries, then ROMs of 100 bytes: entries every 164 bytes.
    std::vector<Rom> roms;
    for (const char* title : {"A", "B", "C", "D", "E", "F"}) {
        roms.push_back({title, 0, 0, Random(100)});
    }
    // F and G both repeat the data of E, which makes two entries with an earlier twin, the count
    // the first warning must give.
    roms[5].data = roms[4].data;  // the same game under two titles, twice over
    roms.push_back({"G", 0, 0, roms[4].data});
    std::string image = Build("in.gba", roms, false, true, true, false, 1000);
    // Steps to the next entry: a header of 64 bytes, then as many data bytes as the length at
    // header offset 4 says. Needed for the BIOS entries, whose lengths are random.
    const auto next = [&](std::size_t entry) {
        std::uint32_t length = 0;
        std::memcpy(&length, image.data() + entry + 4, 4);  // little-endian, as here
        return entry + 64 + length;
    };
    // The emulator length of 1000 is a multiple of 4 and there is no splash screen, so the first
    // entry follows without a gap.
    const std::size_t bios1 = 1000;
    const std::size_t bios2 = next(bios1);
    const std::size_t first = next(bios2);
    // Returns a reference into image, so assigning to at(...) patches the image itself. The fixed
    // step of 164 holds only for the ROMs, each a 64-byte header and 100 bytes of data.
    const auto at = [&](std::size_t entry, std::size_t byte) -> char& {
        return image[first + entry * 164 + byte];
    };
    at(0, 10) = 1;                                  // reserved, beside the flags
    at(1, 20) = 7;                                  // reserved, after the marker
    at(2, 16) = 2;                                  // a marker other than 0 or 1
    std::fill_n(&at(3, 32), 32, 'X');               // a title without its NUL
    // The title field starts at 32, so the title "E" has its NUL at 33 and byte 40 lies in the
    // unused rest.
    at(4, 40) = 'z';                                // after the title's NUL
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
        // The newline put before both strings makes each expected text match only at the start of
        // a line, the first line included.
        EXPECT_NE(("\n" + run.err).find("\n" + line), run.err.npos) << line << "\nin:\n" << run.err;
    }
    // One line per kind and nothing else: six newlines for six expected texts, though two of the
    // kinds concern two entries each.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), std::size(expected)) << run.err;
}

TEST_F(ExtractTest, ADamagedImageGivesWhatIsSoundAndTheOffset) {
    const std::vector<Rom> roms = {
        {"First", 0, 0, Random(400)}, {"Second", 0, 0, Random(400)}, {"Third", 0, 0, Random(400)}};
    const std::string image = Build("in.gba", roms, false, false, false, false, 1000);
    // The third entry starts at 1000 + 2 * 464 = 1928. The cut 100 bytes later leaves its header
    // whole but only 36 of its 400 data bytes.
    const std::size_t third = 1000 + 2 * (64 + 400);
    dir.write("cut.gba", image.substr(0, third + 100));
    // The result must be the same whether extraction has to find the end of the emulator itself or
    // is given the emulator file.
    for (const char* options : {"", " --emulator emulator.bin"}) {
        SCOPED_TRACE(options);
        dir.write("emulator.bin", image.substr(0, 1000));
        const std::string into = options[0] ? "known" : "guessed";
        const Outcome run = Shell(dir.str(), "CLI extract cut.gba -d " + into + options);
        EXPECT_EQ(run.code, 1);
        // The space after the number keeps 1928 from matching a longer offset that begins with the
        // same digits.
        EXPECT_NE(run.err.find("offset " + std::to_string(third) + " "), std::string::npos)
            << run.err;
        EXPECT_EQ(ReadFile(dir.file(into + "/Second.ngp")), roms[1].data);
        EXPECT_FALSE(fs::exists(dir.file(into + "/Third.ngp")));
        EXPECT_EQ(test::ReadProfileString("romlist", "count", "", 16, dir.file(into + "/NGP.ini")),
                  "2");
    }
}

// Shared data is reported but is no failure: the exit code stays 0 and both files are written. The
// second offset is 1000 + 64 + 300 = 1364.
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
    // Order matters, since "space race" gets its "(2)" only because "Space Race" comes first. A
    // device name takes its underscore before the first dot, as in lpt1_.txt, while COM10 is no
    // device and stays. A forbidden character or an invalid byte becomes one underscore each. The
    // "c1" title is split into two literals because the "e" of "end" would otherwise be read as
    // another digit of the hex escape.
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
        roms.push_back({title, 0, 0, Random(64)});
    }
    Build("in.gba", roms, false, false, false, false, 100);
    ASSERT_EQ(Shell(dir.str(), "CLI extract in.gba -d names").code, 0);
    for (const auto& [title, name] : cases) {
        // The names are UTF-8, but on Windows a path made from a plain char string is read in the
        // system's code page, hence the conversion.
        EXPECT_TRUE(fs::exists(PathFromUtf8(dir.file(std::string("names/") + name))))
            << title << " -> " << name;
    }
}

}  // namespace
}  // namespace vantrel::test
