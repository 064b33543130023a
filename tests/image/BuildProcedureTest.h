#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FaultyFile.h"
#include "TempDir.h"
#include "image/BuildProcedure.h"
#include "image/EntryHeader.h"
#include "image/ImageReader.h"
#include "image/ImageWriter.h"
#include "romlist/RememberedSettings.h"
#include "romlist/RomEntry.h"

namespace vantrel::test {

inline constexpr std::size_t kEmulatorLength = 1001;  // pads to 1004

struct ParsedEntry {
    EntryHeader header;
    std::string data;
};

// The entries from `start` on; fails the test unless they end exactly at the end.
inline std::vector<ParsedEntry> EntriesFrom(const std::string& path, std::int64_t start) {
    std::vector<ParsedEntry> parsed;
    auto image = ImageReader::Open(path);
    const auto entries = image ? image->ReadEntries(start) : std::nullopt;
    if (!entries) {
        ADD_FAILURE() << "no chain of entries from " << start << " to the end of " << path;
        return parsed;
    }
    for (const ImageEntry& entry : *entries) {
        std::string data(entry.header.dataLength, '\0');
        EXPECT_TRUE(image->Read(entry.dataOffset(), data.data(), data.size()));
        parsed.push_back({entry.header, std::move(data)});
    }
    return parsed;
}

inline std::string Padded(std::string bytes) {
    bytes.resize(static_cast<std::size_t>(RoundUp4(static_cast<std::int64_t>(bytes.size()))), '\0');
    return bytes;
}

// What a test expects of one entry: its title, flags, BIOS marker and data.
struct Expected {
    std::string title;
    int flags;
    int marker;
    std::string data;
};

inline void ExpectEntries(const std::vector<ParsedEntry>& actual,
                          const std::vector<Expected>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].header.title, expected[i].title) << i;
        EXPECT_EQ(actual[i].header.flags, expected[i].flags) << i;
        EXPECT_EQ(actual[i].header.biosMarker, expected[i].marker) << i;
        EXPECT_EQ(actual[i].data, Padded(expected[i].data)) << i;
    }
}

class BuildProcedureTest : public ::testing::Test {
  protected:
    BuildProcedureTest() {
        emulator = std::string(kEmulatorLength, 'E');
        dir.write("vantrel.gba", emulator);
        inputs.outputPath = dir.file("NGP.GBA");
        inputs.emulatorPath = dir.file("vantrel.gba");
    }

    // Writes a ROM file and adds its entry to the list, as the dialog would.
    std::string AddRom(const std::string& name, std::size_t size, char fill) {
        std::string bytes(size, fill);
        dir.write(name, bytes);
        auto entry = CreateRomEntry(folder, name, memory);
        EXPECT_TRUE(entry) << name;
        if (entry) {
            roms.push_back(std::move(*entry));
            inputs.entries.push_back(&roms.back());
        }
        return bytes;
    }

    // Every name in the folder: what a failed build must leave behind unchanged.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& item : std::filesystem::directory_iterator(dir.path())) {
            names.push_back(item.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string Image() const { return ReadFile(inputs.outputPath); }

    // Builds to each of `outputs` in turn: every one is refused for `why`, and the folder
    // keeps the names it had.
    void ExpectEachOutputRefused(const std::vector<std::string>& outputs, const std::string& why) {
        const auto before = Names();
        for (const std::string& output : outputs) {
            SCOPED_TRACE(output);
            inputs.outputPath = output;
            const BuildResult result = RunBuild(inputs);
            EXPECT_FALSE(result.success);
            std::string text = "Can't write to " + output + ".\n";
            text += why;
            EXPECT_EQ(result.messages,
                      (std::vector<BuildMessage>{{text, BuildMessageKind::kNotWritten}}));
            EXPECT_EQ(Names(), before);
        }
    }

    TempDir dir;
    std::shared_ptr<const std::string> folder = std::make_shared<const std::string>(dir.str());
    RememberedSettings memory;
    std::deque<RomEntry> roms;
    BuildInputs inputs;
    std::string emulator;
};

inline bool HaveFaultyStreams(const std::string& path) {
    return OpenWithReadFaults(path, {}) != nullptr;
}

}  // namespace vantrel::test
