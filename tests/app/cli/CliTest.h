/*
 * Lets tests of the command line program compare its output with an image built in the same
 * process. The fixture fills a temporary folder with an emulator image, a splash, a BIOS and two
 * ROMs before a test body runs. Shell starts the program in a folder and returns its outcome,
 * while Reference calls RunBuild directly on files of the fixture's folder. SameBytes then
 * compares two images held as strings.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "RunProgram.h"
#include "TempDir.h"
#include "image/BuildProcedure.h"
#include "image/ImageWriter.h"
#include "romlist/RememberedSettings.h"
#include "romlist/RomEntry.h"

namespace vantrel::test {

// Runs `command` in `folder`, split into words as a shell would but run without one;
// "CLI" in it stands for the program.
inline Outcome Shell(const std::string& folder, const std::string& command) {
    std::vector<std::string> words = SplitWords(command);
    for (std::string& word : words) {
        for (std::size_t at = 0; (at = word.find("CLI", at)) != std::string::npos;) {
            word.replace(at, 3, VANTREL_CLI);
            // Steps past the inserted path: if that path itself held "CLI", searching it again
            // would never end.
            at += std::string_view(VANTREL_CLI).size();
        }
    }
    return RunProgram(folder, words);
}

// Images are too long to print: say where they part.
inline ::testing::AssertionResult SameBytes(const std::string& actual,
                                            const std::string& expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    // With both ends given, the search stops at the shorter string, so an image cut off after 100
    // matching bytes reports a difference at 100.
    const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    return ::testing::AssertionFailure()
           << actual.size() << " bytes against " << expected.size() << ", first difference at "
           << (diff.first - actual.begin());
}

class CliTest : public ::testing::Test {
  protected:
    CliTest() {
        dir.write("vantrel.gba", 1001, 'E');
        std::string splash(kSplashSize, '\0');
        for (std::size_t i = 0; i < splash.size(); ++i) {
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
        // The build inputs point at these entries. A deque keeps their addresses when it grows at
        // the end; a vector could move them and leave the pointers dangling.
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
            // A ROM that yields no entry is skipped, and the image holds the others.
            if (entry) {
                entries.push_back(std::move(*entry));
                inputs.entries.push_back(&entries.back());
            }
        }
        EXPECT_TRUE(RunBuild(inputs).success);
        std::string image = ReadFile(inputs.outputPath);
        std::filesystem::remove(inputs.outputPath);
        return image;
    }

    TempDir dir;
    // Must stay below dir, whose path it reads while the members are initialised.
    std::shared_ptr<const std::string> folder = std::make_shared<const std::string>(dir.str());
};

}  // namespace vantrel::test
