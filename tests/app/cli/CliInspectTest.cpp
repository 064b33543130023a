// vantrel-cli inspect: the listing, damage with its offset, the splash saved as a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "CliTest.h"
#include "platform/Utf8.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

// Gives every test an image with all the parts a listing can show: emulator, splash screen, SMS
// BIOS, two ROMs and the empty entry. The bytes are kept in image, so tests can damage a copy or
// check that the file was left alone.
class InspectTest : public CliTest {
  protected:
    // The backslashes keep the shell from treating the parentheses in the file name as syntax. The
    // check is an EXPECT because a fatal assertion cannot be used in a constructor.
    InspectTest() {
        const Outcome run = Shell(dir.str(),
                                  "CLI build -o out.gba --splash splash.raw --sms-bios bios.sms "
                                  "--bios-games Beta_Game_\\(J\\).ngp Alpha.gg");
        EXPECT_EQ(run.code, 0) << run.err;
        image = ReadFile(dir.file("out.gba"));
    }
    // The offsets of the entries, as the build laid them out.
    static constexpr std::size_t kFirst = 1004 + kSplashSize;
    // Each entry is a 64-byte header plus its data. From kFirst at 77804 this gives 79916 here,
    // then 83980 and 87048 for the next two. The empty entry at 87048 holds 16384 bytes, so the
    // image ends at 103496.
    static constexpr std::size_t kSecond = kFirst + 64 + 2048;
    static constexpr std::size_t kThird = kSecond + 64 + 4000;
    static constexpr std::size_t kFourth = kThird + 64 + 3004;

    // One line of the listing; the CRC is left out of the match when not given.
    static std::string Row(int index, std::size_t offset, const char* kind, unsigned length,
                           const std::uint32_t* crc, const char* title, const char* options) {
        char line[160];
        std::snprintf(line, sizeof line, "%3d  0x%08zX  %-5s%10u  ", index, offset, kind, length);
        std::string row = line;
        // Without a CRC the row stops after the length. The title and options passed in are then
        // ignored, so such a row checks only index, offset, kind and length.
        if (!crc) {
            return row;
        }
        std::snprintf(line, sizeof line, "0x%08X  %6d  %-33s  %s\n", *crc, 0, title, options);
        return row + line;
    }
    std::string image;
};

TEST_F(InspectTest, ListsEveryEntry) {
    RememberedSettings memory;
    // Supplies the CRC expected for the Beta row, worked out from the source file rather than read
    // from the listing under test. That makes it the one row compared in full.
    const auto beta = CreateRomEntry(folder, "Beta_Game_(J).ngp", memory);
    ASSERT_TRUE(beta);
    // The listing must be the same whether the end of the emulator is found by the program or
    // known from the emulator file.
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
    // Returns a changed copy and leaves image as it is. Bytes inside the image are overwritten in
    // place, so later offsets keep their values; at the very end they are appended.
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
    // Each case breaks one rule only. The length 0x0FFFFFF0 is still a multiple of 4 but far too
    // large, and 0x0BBD turns 3004 into 3005. Eight extra bytes are too few for a header, so they
    // count as left over. Cutting off 4 bytes is reported at the start of the last entry, 87048,
    // not at the place of the cut.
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
        // The offset must be followed by a space, so a longer number starting with the same digits
        // does not pass.
        EXPECT_NE(run.err.find("offset " + std::to_string(c.offset) + " "), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(c.problem), std::string::npos) << run.err;
    }
}

// The picture is turned back into raw pixels by the splash command and compared with the original
// splash.raw, so neither direction may alter a colour.
TEST_F(InspectTest, SavesTheSplashAsAPictureThatBuildsBackTheSameBytes) {
    Outcome run = Shell(dir.str(), "CLI inspect out.gba --splash-png shown.png");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("splash screen saved as shown.png"), std::string::npos);
    run = Shell(dir.str(), "CLI splash shown.png -o back.raw");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir.file("back.raw")), ReadFile(dir.file("splash.raw"))));

    // An image without a splash screen: asking for the picture is an error, and no empty or
    // partial file may be left behind.
    ASSERT_EQ(Shell(dir.str(), "CLI build -o plain.gba Alpha.gg").code, 0);
    run = Shell(dir.str(), "CLI inspect plain.gba --emulator vantrel.gba --splash-png no.png");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("no splash screen"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir.file("no.png")));

    // Never onto a file it reads, however it is named.
    const std::string emulator = ReadFile(dir.file("vantrel.gba"));
    // Leaves the folder and comes back in by its name, so it reaches the same out.gba through a
    // path that looks different.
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
        // Compares the whole error output, which has to repeat the path as it was typed and not a
        // resolved form.
        EXPECT_EQ(run.err, c.message);
    }
    EXPECT_EQ(ReadFile(dir.file("out.gba")), image);
    EXPECT_EQ(ReadFile(dir.file("vantrel.gba")), emulator);
}

// Uses CliTest directly because it needs an image with its own titles. These are set on the
// entries before RunBuild, since file names would not give them.
TEST_F(CliTest, InspectKeepsItsColumnsAndPrintsNoControls) {
    // Bytes, characters and terminal columns differ here: the three katakana take 9 bytes and 6
    // columns, and the combining accent takes 2 bytes and no column. The last title holds
    // characters that could disturb the terminal.
    const char* titles[] = {"Plain", "\xE3\x83\x91\xE3\x82\xBA\xE3\x83\xAB",  // パズル
                            "Cafe\xCC\x81 au lait",                           // combining
                            "x\xE2\x80\xAEy\xC2\x85z"};  // U+202E and the C1 control U+0085
    std::deque<RomEntry> entries;
    BuildInputs inputs;
    inputs.outputPath = dir.file("titles.gba");
    inputs.emulatorPath = dir.file("vantrel.gba");
    RememberedSettings memory;
    for (const char* title : titles) {
        // All four entries come from the same Game Gear file, so every row has "GameGear" in its
        // options, the word the column check below looks for.
        entries.push_back(*CreateRomEntry(folder, "Alpha.gg", memory));
        entries.back().title = title;
        inputs.entries.push_back(&entries.back());
    }
    ASSERT_TRUE(RunBuild(inputs).success);

    const Outcome run = Shell(dir.str(), "CLI inspect titles.gba");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.find("\xE2\x80\xAE"), std::string::npos);
    EXPECT_EQ(run.out.find("\xC2\x85"), std::string::npos);
    // The two characters must be spelled out as visible escapes, not silently dropped, so the
    // reader can still tell what the title holds.
    EXPECT_NE(run.out.find("\"x\\u{202E}y\\u{0085}z\""), std::string::npos) << run.out;
    // Every row's options start in the same terminal column as the heading's.
    std::istringstream lines(run.out);
    std::vector<std::size_t> columns;
    for (std::string line; std::getline(lines, line);) {
        // The heading is located by the word "options", a row by "GameGear". Lines with neither
        // are skipped.
        const std::size_t at =
            line.find(line.find("options") != std::string::npos ? "options" : "GameGear");
        if (at != std::string::npos) {
            // Measures the text before the options in terminal columns, because its length in
            // bytes differs between titles even when the rows line up.
            columns.push_back(DisplayWidth(std::string_view(line).substr(0, at)));
        }
    }
    // One heading and four rows. This is fatal so that columns[0] below is not read from an empty
    // vector.
    ASSERT_EQ(columns.size(), 5u) << run.out;
    EXPECT_EQ(std::count(columns.begin(), columns.end(), columns[0]), 5) << run.out;
}

TEST_F(InspectTest, MarksEntriesBeyondTheCartridgeLimit) {
    // Alpha.gg ends 12 bytes past the limit; the empty entry starts beyond it.
    const std::int64_t length = 32 * 1024 * 1024 - static_cast<std::int64_t>(kFourth - 1004) + 12;
    dir.write("big.gba", "");
    // Growing the empty file fills it with zeros, so no buffer of 32 MiB is needed in the test.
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
            // Keeps only the text from the last bracket on, so the marks can be compared without
            // the rest of the row.
            marks.push_back(line.substr(line.rfind('[')));
        }
    }
    // Comparing the whole list also checks the order and that the BIOS and Beta rows, which lie
    // within the limit, carry no mark.
    EXPECT_EQ(marks, (std::vector<std::string>{"[ends beyond 32 MiB]", "[beyond 32 MiB]"}))
        << run.out;
    EXPECT_NE(run.out.find("beyond reach: 2 entries"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace vantrel::test
