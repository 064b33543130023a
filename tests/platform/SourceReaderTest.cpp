/*
 * Reads a source of known bytes through SourceReader's buffer and compares the result with those
 * bytes. One test varies the piece size and seeks about in a memory source; the other reads a file
 * with a simulated bad block. Together they keep apart two cases that both return 0 from Read: the
 * end, where error() is clear, and a failure, where it is set for good.
 */
#include "platform/SourceReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "FaultyFile.h"
#include "TempDir.h"

namespace vantrel {
namespace {

// i * 7 alone would repeat every 256 bytes, so data taken from the wrong buffer could look right.
// Adding i / 251 shifts the pattern: byte 0 is 0, but byte 256 is 1.
std::vector<unsigned char> Counting(std::size_t size) {
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
    }
    return bytes;
}

// Reads in pieces of every size that straddle the buffer, with seeks back and ahead, must
// give exactly the source's bytes, and 0 once at the end.
TEST(SourceReaderTest, PiecesOfAnySizeAndSeeksGiveTheSourcesBytes) {
    // The extra 123 bytes make the last filling of the buffer a partial one.
    const std::size_t size = 3 * SourceReader::kBufferSize + 123;
    const auto bytes = Counting(size);
    const auto source = MemorySource(bytes);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, SourceReader::kBufferSize - 1,
                                    SourceReader::kBufferSize, SourceReader::kBufferSize + 5}) {
        SCOPED_TRACE(piece);
        SourceReader reader(*source);
        std::vector<unsigned char> read;
        std::vector<unsigned char> chunk(piece);
        while (const std::size_t got = reader.Read(chunk.data(), chunk.size())) {
            read.insert(read.end(), chunk.begin(), chunk.begin() + static_cast<long>(got));
        }
        EXPECT_EQ(read, bytes);
        EXPECT_EQ(reader.Tell(), static_cast<std::int64_t>(size));
        EXPECT_FALSE(reader.error());

        // Reading has stopped at the end, so the first seek goes back. size - 3 leaves 3 bytes of
        // the 4 asked for, and kBufferSize - 2 makes the four bytes cross a buffer boundary.
        for (const std::int64_t at :
             {std::int64_t{5}, std::int64_t{size - 3}, std::int64_t{SourceReader::kBufferSize - 2},
              std::int64_t{0}}) {
            ASSERT_TRUE(reader.Seek(at));
            unsigned char four[4] = {};
            const std::size_t want = std::min<std::size_t>(4, size - static_cast<std::size_t>(at));
            ASSERT_EQ(reader.Read(four, 4), want) << at;
            EXPECT_TRUE(std::equal(four, four + want, bytes.begin() + at)) << at;
        }
    }
    SourceReader reader(*source);
    EXPECT_FALSE(reader.Seek(-1));
    // A place past the end can be sought, unlike a negative one.
    ASSERT_TRUE(reader.Seek(static_cast<std::int64_t>(size) + 10));
    unsigned char byte = 0;
    EXPECT_EQ(reader.Read(&byte, 1), 0u) << "past the end reads as the end";
    EXPECT_FALSE(reader.error());
}

// A failing disk is never taken for the end: the reader keeps the reason, and every
// read after it fails too.
TEST(SourceReaderTest, AReadErrorStaysWithItsReason) {
    const test::TempDir dir;
    const auto bytes = Counting(2 * SourceReader::kBufferSize);
    const std::string path = dir.write("picture", std::string(bytes.begin(), bytes.end()));
    const auto source =
        OpenSourceWithReadFaults(path, {std::int64_t{SourceReader::kBufferSize} + 10, {}, {}});
    ASSERT_TRUE(source);
    SourceReader reader(**source);
    std::vector<unsigned char> first(SourceReader::kBufferSize);
    ASSERT_TRUE(reader.ReadAll(first.data(), first.size())) << "the bytes before the bad block";
    unsigned char byte = 0;
    EXPECT_EQ(reader.Read(&byte, 1), 0u);
    EXPECT_EQ(reader.error(), std::errc::io_error);
    // The seek itself succeeds, yet bytes that were read without trouble before the fault are no
    // longer given out.
    ASSERT_TRUE(reader.Seek(0));
    EXPECT_EQ(reader.Read(&byte, 1), 0u) << "the error stays";
    EXPECT_EQ(reader.error(), std::errc::io_error);
}

}  // namespace
}  // namespace vantrel
