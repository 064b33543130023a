// Lists larger than a cartridge: the plan, and one image per cartridge.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "BuildProcedureTest.h"
#include "FaultyFile.h"
#include "image/CartridgeLimit.h"
#include "image/CartridgeSplit.h"
#include "platform/File.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

// Each row gives game sizes in list order, and the expected parts hold indexes into that list, not
// sizes. A game too large for a cartridge of its own goes to tooLarge and appears in no part.
TEST(CartridgePlanTest, GamesFillCartridgesInListOrder) {
    struct Case {
        const char* name;
        std::int64_t fixed;
        std::vector<std::int64_t> games;
        std::int64_t size;
        std::vector<std::vector<std::size_t>> parts;
        std::vector<std::size_t> tooLarge;
    };
    // In the first row 10 + 45 + 45 = 100, so a part may fill the cartridge to the last byte, and
    // the third 45 opens another. In the second, 10 + 60 + 50 = 120 is over, so game 1 opens part
    // two; game 2 follows it there, though 10 + 60 + 20 = 90 would have fitted the first. In the
    // third, 10 + 91 = 101 can never fit, and games 0 and 2 still share one part.
    const std::vector<Case> cases = {
        {"exact fit", 10, {45, 45, 45}, 100, {{0, 1}, {2}}, {}},
        // A small game after a large one waits its turn rather than filling the gap.
        {"never moved ahead", 10, {60, 50, 20}, 100, {{0}, {1, 2}}, {}},
        {"too large alone", 10, {20, 91, 20}, 100, {{0, 2}}, {1}},
        {"nothing fits", 100, {1}, 100, {}, {0}},
        {"no games", 10, {}, 100, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CartridgePlan plan = PlanCartridges(c.fixed, c.games, c.size);
        EXPECT_EQ(plan.parts, c.parts);
        EXPECT_EQ(plan.tooLarge, c.tooLarge);
        // The loop below indexes partSizes by part, so a shorter vector has to end the test here.
        ASSERT_EQ(plan.partSizes.size(), plan.parts.size());
        for (std::size_t part = 0; part < plan.parts.size(); ++part) {
            // Every cartridge carries the fixed bytes again, so they are counted once for each
            // part and not once for the plan.
            std::int64_t bytes = c.fixed;
            for (const std::size_t game : plan.parts[part]) {
                bytes += c.games[game];
            }
            EXPECT_EQ(plan.partSizes[part], bytes);
            EXPECT_LE(bytes, c.size);
        }
    }
    // The number goes before the extension of the last name in the path. A dot in a folder's name
    // starts no extension, and neither does the leading dot of ".hidden".
    EXPECT_EQ(PartPath("/a.b/NGP.GBA", 2), "/a.b/NGP-2.GBA");
    EXPECT_EQ(PartPath("/a.b/NGP", 1), "/a.b/NGP-1");
    EXPECT_EQ(PartPath("/a/.hidden", 3), "/a/.hidden-3");
    // The percentage is rounded down. Of 33,554,432 bytes, a hundredth in whole bytes is 335,544,
    // and 41 of those are 13,757,304, just short of 41%, so the text says 40%.
    EXPECT_EQ(FillText(kCartridgeLimit / 100 * 41), "40% of 32 MiB");
    EXPECT_EQ(FillText(1000, 4000), "25% of 4,000 bytes");
}

class SplitBuildTest : public BuildProcedureTest {
  protected:
    // Three cartridges' worth of games, four to a cartridge.
    SplitBuildTest() {
        // Each game gets a letter of its own, 'a' to 'l', so the data of one can't pass for
        // another's.
        for (int game = 0; game < 12; ++game) {
            const std::string name = "Game" + std::to_string(game) + ".ngp";
            games.push_back(AddRom(name, kGameLength, static_cast<char>('a' + game)));
        }
        // The images are named after this path: CART-1.GBA, CART-2.GBA and CART-3.GBA.
        inputs.outputPath = dir.file("CART.GBA");
    }

    // Four games take 4 * 8,358,608 = 33,434,432 bytes, which leaves 120,000 of the 32 MiB for the
    // emulator, the splash and the entry headers. A fifth game can't fit, so a change to this
    // length can change the number of images.
    static constexpr std::size_t kGameLength = 8 * 1024 * 1024 - 30000;
    std::vector<std::string> games;
};

TEST_F(SplitBuildTest, EachImageHoldsItsGamesInOrderAndPassesTheReader) {
    inputs.splashPath = dir.write("splash.raw", std::string(kSplashSize, 'S'));
    // With the splash alone this game would fill the cartridge exactly, so the emulator's bytes
    // push it over. It is left out and the build still succeeds.
    AddRom("Huge.ngp", kCartridgeLimit - kSplashSize, 'h');
    const SplitResult result = RunSplitBuild(inputs, kCartridgeLimit, false);
    ASSERT_TRUE(result.success);
    EXPECT_TRUE(result.messages.empty());
    ASSERT_EQ(result.leftOut.size(), 1u);
    EXPECT_EQ(result.leftOut[0].path, dir.file("Huge.ngp"));
    ASSERT_EQ(result.parts.size(), 3u);
    // Runs on across the images, so a game that is lost, repeated or out of order shifts the
    // titles and fails.
    std::size_t next = 0;
    for (std::size_t part = 0; part < result.parts.size(); ++part) {
        const WrittenPart& written = result.parts[part];
        EXPECT_EQ(written.path, dir.file("CART-" + std::to_string(part + 1) + ".GBA"));
        EXPECT_EQ(written.bytes, static_cast<std::int64_t>(fs::file_size(written.path)));
        EXPECT_LE(written.bytes, kCartridgeLimit);
        EXPECT_EQ(ReadFile(written.path).substr(0, 1004), Padded(emulator));
        // The entries start after the emulator, padded to 1004 bytes, and the splash.
        const auto entries = EntriesFrom(written.path, 1004 + kSplashSize);
        ASSERT_EQ(entries.size(), 4u);
        for (const ParsedEntry& entry : entries) {
            ASSERT_LT(next, games.size());
            EXPECT_EQ(entry.header.title, "Game" + std::to_string(next));
            EXPECT_EQ(entry.data, Padded(games[next]));
            // The pointer difference is the entry's place within this image, and rows turns it
            // back into the row of the whole list: entry 0 of the second image is row 4.
            EXPECT_EQ(written.rows[&entry - entries.data()], next);
            ++next;
        }
    }
    EXPECT_EQ(next, games.size());
    EXPECT_EQ(FindPartOfSet(result.parts[1].path), (PartOfSet{2, 3}));
    // Only a run of names from 1 on makes a set.
    EXPECT_EQ(FindPartOfSet(inputs.outputPath), std::nullopt);
    // There is no CART-4.GBA, so the run from 1 stops at 3 and this file is outside it.
    dir.write("CART-5.GBA", "not of the set");
    EXPECT_EQ(FindPartOfSet(dir.file("CART-5.GBA")), std::nullopt);
    // The number matches a part's, but the leading zero is not how parts are named.
    dir.write("CART-01.GBA", "not of the set");
    EXPECT_EQ(FindPartOfSet(dir.file("CART-01.GBA")), std::nullopt);
    fs::remove(dir.file("CART-5.GBA"));
    fs::remove(dir.file("CART-01.GBA"));

    // A dry run plans the same images and writes nothing.
    fs::remove(result.parts[0].path);
    // The first part was just removed, so a dry run that wrote it would bring its name back and
    // show up in the comparison.
    const auto before = Names();
    const SplitResult dry = RunSplitBuild(inputs, kCartridgeLimit, true);
    ASSERT_TRUE(dry.success);
    ASSERT_EQ(dry.parts.size(), result.parts.size());
    for (std::size_t part = 0; part < dry.parts.size(); ++part) {
        EXPECT_EQ(dry.parts[part], result.parts[part]);
    }
    EXPECT_EQ(Names(), before);
}

TEST_F(SplitBuildTest, AFailureInTheThirdImageReplacesNoPart) {
    if (!HaveFaultyStreams(inputs.emulatorPath)) {
        GTEST_SKIP() << "no faulty streams on this C library";
    }
    for (int part = 1; part <= 3; ++part) {
        dir.write("CART-" + std::to_string(part) + ".GBA", "earlier part " + std::to_string(part));
    }
    const auto before = Names();
    // Opened once to measure, then once for each image: the fourth open is the third image.
    int opens = 0;
    inputs.openFile = [&](const std::string& path) {
        // The path is compared first, so opening a ROM doesn't advance the count.
        if (path == inputs.emulatorPath && ++opens == 4) {
            return OpenWithReadFaults(path, {100, std::nullopt, {}});
        }
        return OpenForReading(path);
    };
    const SplitResult result = RunSplitBuild(inputs, kCartridgeLimit, false);
    EXPECT_FALSE(result.success);
    // One open to measure and three for images: the build got as far as the third image and didn't
    // try again.
    EXPECT_EQ(opens, 4);
    EXPECT_TRUE(result.parts.empty());
    ASSERT_EQ(result.messages.size(), 1u);
    // rfind with position 0 matches only at the start, which leaves the reason after the path
    // open.
    EXPECT_EQ(result.messages[0].text.rfind("Can't read " + inputs.emulatorPath, 0), 0u);
    // The first two images were read without a fault, yet their targets must hold the earlier
    // bytes too.
    for (int part = 1; part <= 3; ++part) {
        EXPECT_EQ(ReadFile(dir.file("CART-" + std::to_string(part) + ".GBA")),
                  "earlier part " + std::to_string(part));
    }
    EXPECT_EQ(Names(), before) << "no temporary file left";
}

}  // namespace
}  // namespace vantrel::test
