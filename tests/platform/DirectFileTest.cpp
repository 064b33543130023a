/*
 * Checks reading a range of a file and appending a file's data to an output stream, with sizes
 * from empty to several MiB so that both the buffered and the mapped way are used. The ReadRange
 * tests gather or sum the pieces passed to a callback and compare the returned status. The
 * AppendFileDataTest fixture supplies the output path, a stream whose header is still buffered,
 * and a CopyBuffer that several copies share. Output is compared after the stream is closed,
 * because buffered bytes may reach the file only then.
 */
#include "platform/DirectFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "TempDir.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vantrel {
namespace {

using test::TempDir;

// Fills the string with the low byte of each draw, zeros included, so the data has to be handled
// by length and not as a C string. The same size and seed give the same bytes.
std::string RandomText(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string text(size, '\0');
    for (char& c : text) {
        c = static_cast<char>(rng());
    }
    return text;
}

// Small files go through the buffer, large ones are mapped.
constexpr std::size_t kSizes[] = {
    0, 1, 17, 64 * 1024 + 3, (2u << 20) - 1, 2u << 20, (3u << 20) + 5};

TEST(ReadRange, HandsOverExactlyTheMeasuredBytesInOrder) {
    const TempDir dir;
    // Includes an empty file, sizes that fill no round block, and 2 MiB both exactly and less one
    // byte.
    for (const std::size_t size : kSizes) {
        SCOPED_TRACE(size);
        const std::string bytes = RandomText(size, static_cast<unsigned>(size));
        const std::string path = dir.write("rom.bin", bytes);
        const auto file = ReadOnlyFile::Open(path);
        ASSERT_TRUE(file);
        ASSERT_EQ(file->Length(), static_cast<std::int64_t>(size));
        // Offset 16 is not a page boundary, where a mapping would have to begin, so the large
        // files also test an unaligned start. Size 17 leaves a single byte to hand over; sizes 0
        // and 1 start at 0.
        const std::int64_t from = size > 16 ? 16 : 0;

        // Bytes added after the file was measured are not the file's.
        {
            std::FILE* more = std::fopen(path.c_str(), "ab");
            ASSERT_TRUE(more);
            std::fputs("appended", more);
            std::fclose(more);
        }
        std::string seen;
        auto collect = [&seen](std::span<const unsigned char> piece) {
            seen.append(reinterpret_cast<const char*>(piece.data()), piece.size());
        };
        // The third argument is the end of the range, not a count: size - from bytes are expected.
        // Reading on to the file's present end would bring in "appended".
        EXPECT_EQ(ReadRange(*file, from, static_cast<std::int64_t>(size), collect),
                  ReadStatus::kComplete);
        EXPECT_TRUE(seen == bytes.substr(static_cast<std::size_t>(from)));
    }
}

TEST(ReadRange, AFileCutShortIsNeverTakenForItsEnd) {
    const TempDir dir;
    for (const std::size_t size : {std::size_t{100000}, std::size_t{3u << 20}}) {
        SCOPED_TRACE(size);
        const std::string path = dir.write("rom.bin", RandomText(size, 3));
        const auto file = ReadOnlyFile::Open(path);
        ASSERT_TRUE(file);
        const auto length = static_cast<std::int64_t>(size);

        // Cut while it is read, whether read or mapped.
        bool cut = false;
        std::uint64_t sum = 0;
        auto cutThenRead = [&](std::span<const unsigned char> piece) {
            // The cut waits for the first piece, so reading has already begun well when the file
            // shrinks to 10 bytes. The flag keeps later pieces and the second call from cutting
            // again.
            if (!cut) {
                std::filesystem::resize_file(path, 10);
                cut = true;
            }
            // Touching each byte matters for the mapped file: pages past the new end can no longer
            // be read, and ReadRange still has to return kEndedEarly instead of letting the
            // process die.
            for (const unsigned char b : piece) {
                sum += b;
            }
        };
        EXPECT_EQ(ReadRange(*file, 0, length, cutThenRead), ReadStatus::kEndedEarly);
        // Measured before it was cut: the rest is missing.
        EXPECT_EQ(ReadRange(*file, 0, length, cutThenRead), ReadStatus::kEndedEarly);
    }
}

#ifndef _WIN32
// A failed read must not pass for an early end. The 3 MiB file has a size that would be mapped,
// and must report the error even though mapping is impossible.
TEST(ReadRange, ReportsReadErrors) {
    const TempDir dir;
    for (const std::size_t size : {std::size_t{1000}, std::size_t{3u << 20}}) {
        SCOPED_TRACE(size);
        const std::string path = dir.write("rom.bin", RandomText(size, 4));
        // A descriptor open only for writing fails every read (and cannot be mapped).
        const ReadOnlyFile file = ReadOnlyFile::Adopt(::open(path.c_str(), O_WRONLY));
        auto ignore = [](std::span<const unsigned char>) {};
        EXPECT_EQ(ReadRange(file, 0, static_cast<std::int64_t>(size), ignore),
                  ReadStatus::kReadError);
    }
}
#endif

TEST(ReadOnlyFile, OpensOnlyRegularFiles) {
    const TempDir dir;
    // POSIX lets a directory be opened for reading, so a successful open is not enough to accept a
    // path.
    EXPECT_FALSE(ReadOnlyFile::Open(dir.str()));
    EXPECT_FALSE(ReadOnlyFile::Open(dir.file("missing")));
    EXPECT_TRUE(ReadOnlyFile::Open(dir.write("present", "x")));
#ifndef _WIN32
    // Refused without waiting for a writer.
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    // An ordinary open for reading blocks on a FIFO until a writer comes, so a mistake here would
    // hang the test rather than fail it.
    EXPECT_FALSE(ReadOnlyFile::Open(dir.file("pipe")));
#endif
}

class AppendFileDataTest : public ::testing::Test {
  protected:
    // The output stream with some bytes already in its buffer, as a header would be.
    FilePtr Output(const char* mode = "wb") {
        FilePtr out(std::fopen(outPath.c_str(), mode));
        if (out && mode[0] == 'w') {
            // These bytes wait in the stream's buffer. A copy that writes to the descriptor
            // directly has to flush them first, or they would end up behind the data.
            std::fputs("HEAD", out.get());
        }
        return out;
    }
    // Call this once the output stream is closed, or its last bytes may be missing.
    std::string Written() const { return test::ReadFile(outPath); }

    // Must stay above `outPath`, whose initialiser uses it; members are initialised in order of
    // declaration.
    TempDir dir;
    std::string outPath = dir.file("out.bin");
    // Used for several copies within a test, so nothing left from one copy may affect the next.
    CopyBuffer buffer;
};

TEST_F(AppendFileDataTest, AppendsTheBytesAndLeavesTheStreamAfterThem) {
    for (const std::size_t size : kSizes) {
        SCOPED_TRACE(size);
        const std::string bytes = RandomText(size, static_cast<unsigned>(size) + 1);
        const auto in = ReadOnlyFile::Open(dir.write("rom.bin", bytes));
        ASSERT_TRUE(in);
        {
            const FilePtr out = Output();
            ASSERT_TRUE(out);
            std::string seen;
            auto collect = [&seen](std::span<const unsigned char> piece) {
                seen.append(reinterpret_cast<const char*>(piece.data()), piece.size());
            };
            // The sink must receive the same bytes in the same order as the output, whichever way
            // they are copied.
            const ByteSink sink(collect);
            const CopyResult result =
                AppendFileData(out.get(), *in, static_cast<std::int64_t>(size), buffer, &sink);
            EXPECT_EQ(result.status, CopyStatus::kComplete);
            EXPECT_EQ(result.copied, static_cast<std::int64_t>(size));
            EXPECT_TRUE(seen == bytes);
            // Goes through the stream again after the copy, so the stream's position must lie
            // behind the copied bytes; otherwise "TAIL" would land among them.
            std::fputs("TAIL", out.get());
        }
        EXPECT_TRUE(Written() == "HEAD" + bytes + "TAIL");
    }
}

TEST_F(AppendFileDataTest, CopiesOnlyTheLengthAskedForAndSaysWhenTheFileEndsFirst) {
    const std::string bytes = RandomText(5000, 9);
    const auto in = ReadOnlyFile::Open(dir.write("rom.bin", bytes));
    ASSERT_TRUE(in);
    {
        const FilePtr out = Output();
        // Each call reads the input from its start, not from where the last one stopped, so the
        // output holds the first 1000 bytes followed by the full 5000.
        const CopyResult part = AppendFileData(out.get(), *in, 1000, buffer);
        EXPECT_EQ(part.status, CopyStatus::kComplete);
        // Asking for 6000 of 5000 bytes still copies what there is, and `copied` reports that
        // amount.
        const CopyResult beyond = AppendFileData(out.get(), *in, 6000, buffer);
        EXPECT_EQ(beyond.status, CopyStatus::kEndedEarly);
        EXPECT_EQ(beyond.copied, 5000);
    }
    EXPECT_TRUE(Written() == "HEAD" + bytes.substr(0, 1000) + bytes);
}

TEST_F(AppendFileDataTest, CopiesPastTheWritebackStepIntoOneOutputAfterAnother) {
    // Two whole steps and five bytes, so the copy crosses the step twice and ends on a short
    // remainder. The second output reuses the buffer, so progress from the first must not carry
    // over.
    const std::string bytes =
        RandomText(static_cast<std::size_t>(CopyBuffer::kWritebackStep) * 2 + 5, 3);
    const auto in = ReadOnlyFile::Open(dir.write("rom.bin", bytes));
    ASSERT_TRUE(in);
    const auto length = static_cast<std::int64_t>(bytes.size());
    for (const std::string& path : {outPath, dir.file("second.bin")}) {
        {
            const FilePtr out(std::fopen(path.c_str(), "wb"));
            ASSERT_TRUE(out);
            EXPECT_EQ(AppendFileData(out.get(), *in, length, buffer).copied, length);
        }
        EXPECT_TRUE(test::ReadFile(path) == bytes);
    }
}

#ifndef _WIN32
// A copy of the same 3000 bytes fails once on the input side and once on the output side, and the
// status has to name the right one.
TEST_F(AppendFileDataTest, TellsReadErrorsFromWriteErrors) {
    const std::string path = dir.write("rom.bin", RandomText(3000, 5));
    {
        const ReadOnlyFile unreadable = ReadOnlyFile::Adopt(::open(path.c_str(), O_WRONLY));
        const FilePtr out = Output();
        EXPECT_EQ(AppendFileData(out.get(), unreadable, 3000, buffer).status,
                  CopyStatus::kReadError);
    }
    {
        const auto in = ReadOnlyFile::Open(path);
        ASSERT_TRUE(in);
        // A stream open only for reading takes no bytes.
        const FilePtr readOnly = Output("rb");
        // Mode "rb" needs an existing file, which the block above has left behind.
        ASSERT_TRUE(readOnly);
        EXPECT_EQ(AppendFileData(readOnly.get(), *in, 3000, buffer).status,
                  CopyStatus::kWriteError);
    }
}
#endif

}  // namespace
}  // namespace vantrel
