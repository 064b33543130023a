#include "image/MemberUnpacker.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "ArchiveMaker.h"
#include "TempDir.h"
#include "image/BuildProcedure.h"
#include "romlist/ArchiveEntries.h"
#include "romlist/RomEntry.h"

namespace vantrel {
namespace {

std::string Bytes(std::size_t size, std::uint32_t seed, bool packs) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 1664525 + 1013904223;
        data[i] = static_cast<char>(packs ? (i / 64 + seed % 3) : seed >> 24);
    }
    return data;
}

// However many threads unpack ahead, the writer among them, the image, the rows written
// and the messages are those of the build that unpacks each member when it is due:
// damaged members are left out in their place, whichever thread found them.
TEST(MemberUnpackerTest, AnyNumberOfThreadsGivesTheSameBuild) {
    test::TempDir dir;
    const auto folder = std::make_shared<const std::string>(dir.str());
    BuildInputs inputs;
    inputs.emulatorPath = dir.write("vantrel.gba", std::string(1001, 'E'));
    inputs.crcWhileCopying = true;  // rows measured from the directory, as vantrel-cli makes them
    std::vector<test::ZipMember> first, second;
    for (std::uint32_t i = 0; i < 24; ++i) {
        test::ZipMember member{"Game " + std::to_string(i) + ".ngp",
                               Bytes(3000 + 7919 * i, i, i % 3 != 0), i % 5 != 4};
        if (i % 7 == 3) {
            member.crc = 1234;
        }
        (i % 2 == 0 ? first : second).push_back(member);
    }
    dir.write("first.zip", test::MakeZip(first));
    dir.write("second.zip", test::MakeZip(second));
    dir.write("Plain.ngp", Bytes(5000, 99, true));
    const RememberedSettings memory;
    std::deque<RomEntry> rows;
    for (const char* name : {"first.zip", "Plain.ngp", "second.zip"}) {
        for (RomEntry& entry : CreateRomEntries(folder, name, memory, true).entries) {
            rows.push_back(std::move(entry));
        }
    }
    for (const RomEntry& row : rows) {
        inputs.entries.push_back(&row);
    }
    BuildResult due;
    std::string dueImage;
    for (const std::size_t threads :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, kMaxUnpackThreads}) {
        SCOPED_TRACE(threads);
        inputs.unpackThreads = threads;
        inputs.outputPath = dir.file("out" + std::to_string(threads) + ".gba");
        const BuildResult result = RunBuild(inputs);
        ASSERT_TRUE(result.success);
        const std::string image = test::ReadFile(inputs.outputPath);
        if (threads == 0) {
            due = result;
            dueImage = image;
            EXPECT_EQ(result.messages.size(), 3u) << "one for each damaged member";
            continue;
        }
        EXPECT_TRUE(image == dueImage);
        EXPECT_EQ(result.writtenRows, due.writtenRows);
        EXPECT_EQ(result.messages, due.messages);
    }
}

}  // namespace
}  // namespace vantrel
