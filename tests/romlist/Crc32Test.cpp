/*
 * Checks the CRC-32 function and the ROM checksum built on it against a slow bitwise reference,
 * known values and, where it is built in, zlib. The parameterised tests run against each listed
 * code path through one fixture method, which calls either the public function or a named path.
 * Random inputs come from fixed seeds, so a failure repeats with the same bytes. The later tests
 * write files to a temporary folder and compare the checksum taken from disk with the reference
 * over the bytes after the header.
 */
#include "formats/checksum/Crc32.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "FaultyFile.h"
#include "TempDir.h"
#include "platform/DirectFile.h"
#include "romlist/RomCrc.h"

#ifdef VANTREL_HAVE_ZLIB
#include <zlib.h>
#endif

namespace vantrel {
namespace {

using test::TempDir;

// Bit by bit from the definition, slow enough to be obviously right.
std::uint32_t ReferenceCrc(std::uint32_t crc, const unsigned char* data, std::size_t size) {
    // The value is inverted on entry and again on exit, so one call's result can be the next
    // call's start: the two inversions between them cancel. With size 0 they cancel as well, and
    // crc comes back unchanged.
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
            // polynomial goes in only for a 1 bit. From crc = 1 the step gives 0xEDB88320, from
            // crc = 2 it gives 1.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

std::uint32_t ReferenceCrc(std::string_view bytes) {
    return ReferenceCrc(0, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The standard fixes the output of mt19937, so a seed gives the same bytes on every platform. Each
// byte is the low eight bits of one draw.
std::vector<unsigned char> RandomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<unsigned char> bytes(size);
    for (auto& b : bytes) {
        b = static_cast<unsigned char>(rng());
    }
    return bytes;
}

std::string RandomString(std::size_t size, std::uint32_t seed) {
    const auto bytes = RandomBytes(size, seed);
    return std::string(bytes.begin(), bytes.end());
}

// A copy of bytes that starts `offset` bytes into its own allocation and ends exactly at
// its end, so the sanitizers catch any read past the last byte.
struct PlacedBuffer {
    // With size 5 and offset 3 the storage is 8 bytes long and data points at index 3, so data[5]
    // is already outside the allocation.
    PlacedBuffer(const unsigned char* bytes, std::size_t size, std::size_t offset)
        : storage(offset + size) {
        std::copy(bytes, bytes + size, storage.begin() + static_cast<std::ptrdiff_t>(offset));
        data = storage.data() + offset;
    }
    std::vector<unsigned char> storage;
    const unsigned char* data = nullptr;
};

using detail::CrcPath;

// The name becomes part of the generated test name, so it has to be unique and made of letters and
// digits.
struct Implementation {
    const char* name;
    std::optional<CrcPath> path;  // none: Crc32 as callers get it
};

class Crc32Impl : public ::testing::TestWithParam<Implementation> {
  protected:
    void SetUp() override {
        const auto& path = GetParam().path;
        // Skipping in SetUp keeps the test body from running, so instructions this processor lacks
        // are not executed. The dispatched entry names no path and is not skipped here.
        if (path && !detail::CrcPathAvailable(*path)) {
            GTEST_SKIP() << "this machine cannot run the " << GetParam().name << " path";
        }
    }
    // Keeps no state between calls: the running value goes in and out through the caller, which
    // lets the chaining tests cut a buffer wherever they like.
    std::uint32_t Crc(std::uint32_t crc, const void* data, std::size_t size) const {
        const auto& path = GetParam().path;
        return path ? detail::Crc32Via(*path, crc, data, size) : Crc32(crc, data, size);
    }
};

INSTANTIATE_TEST_SUITE_P(Paths, Crc32Impl,
                         ::testing::Values(Implementation{"Dispatched", std::nullopt},
                                           Implementation{"Portable", CrcPath::Portable},
                                           Implementation{"Clmul128", CrcPath::Clmul128},
                                           Implementation{"Vpclmul256", CrcPath::Vpclmul256},
                                           Implementation{"Vpclmul512", CrcPath::Vpclmul512}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Several times the widest path's 256-byte stride, so every length from here down meets
// each path's main loop, its shorter loops and the table tail in every combination.
constexpr std::size_t kAllLengthsUpTo = 1100;

TEST_P(Crc32Impl, GivesKnownValues) {
    std::string counting;
    // Counts from 0x00 to 0xFF four times over, so the input holds every byte value, NUL included.
    for (int i = 0; i < 1024; ++i) {
        counting.push_back(static_cast<char>(i & 0xFF));
    }
    const struct {
        std::string bytes;
        std::uint32_t crc;
    } cases[] = {
        {"", 0},
        {"a", 0xE8B7BE43},
        {"abc", 0x352441C2},
        {"123456789", 0xCBF43926},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
        {std::string(32, '\0'), 0x190A55AD},
        {std::string(32, '\xFF'), 0xFF6CAB0B},
        {counting, 0xB70B4C26},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Crc(0, c.bytes.data(), c.bytes.size()), c.crc) << "size " << c.bytes.size();
    }
    // No bytes leaves any running value alone, and must not touch the pointer.
    EXPECT_EQ(Crc(0, nullptr, 0), 0u);
    // A start other than 0 tells handing back the running value apart from simply returning 0 for
    // empty input.
    EXPECT_EQ(Crc(0xDEADBEEF, nullptr, 0), 0xDEADBEEFu);
}

TEST_P(Crc32Impl, MatchesTheReferenceAtEveryShortLengthAndAlignment) {
    const auto source = RandomBytes(kAllLengthsUpTo, 1);
    const std::size_t offsets[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 31, 63};
    std::uint32_t expected = 0;  // of the first `size` bytes
    for (std::size_t size = 0; size <= source.size(); ++size) {
        for (const std::size_t offset : offsets) {
            const PlacedBuffer buffer(source.data(), size, offset);
            ASSERT_EQ(Crc(0, buffer.data, size), expected)
                << "size " << size << " offset " << offset;
        }
        // Extends the reference by one byte for the next round instead of computing each prefix
        // anew. The check stops it at 1100, where source has no further byte.
        if (size < source.size()) {
            expected = ReferenceCrc(expected, source.data() + size, 1);
        }
    }
}

TEST_P(Crc32Impl, MatchesTheReferenceOnLargeBuffers) {
    // 4096 + 255 is sixteen strides of 256 bytes plus the longest tail they can leave, while 65536
    // divides evenly and leaves none.
    const std::size_t sizes[] = {4096 + 63, 4096 + 255, 8192 + 127,
                                 65536,     65536 + 15, (1u << 20) + 7};
    const std::size_t offsets[] = {0, 1, 7, 8, 13};
    for (const std::size_t size : sizes) {
        const auto source = RandomBytes(size, static_cast<std::uint32_t>(size));
        const std::uint32_t expected = ReferenceCrc(0, source.data(), size);
        for (const std::size_t offset : offsets) {
            const PlacedBuffer buffer(source.data(), size, offset);
            EXPECT_EQ(Crc(0, buffer.data, size), expected)
                << "size " << size << " offset " << offset;
        }
    }
}

TEST_P(Crc32Impl, ChainsAcrossAnySplit) {
    const auto bytes = RandomBytes(kAllLengthsUpTo, 2);
    const unsigned char* p = bytes.data();
    const std::uint32_t whole = ReferenceCrc(0, p, bytes.size());
    // Both ends count. At split 0 the first call is empty and has to give 0; at split 1100 the
    // second is empty and its pointer is one past the end.
    for (std::size_t split = 0; split <= bytes.size(); ++split) {
        const std::uint32_t first = Crc(0, p, split);
        ASSERT_EQ(Crc(first, p + split, bytes.size() - split), whole) << "split " << split;
    }
    // Three pieces with the middle long enough for the folding paths, cut at odd places.
    const std::size_t cuts[][2] = {{1, 1099},  {15, 80},   {63, 128},  {64, 640},
                                   {100, 101}, {255, 767}, {256, 512}, {511, 1023}};
    // Each pair is the start and end of the middle piece: {15, 80} cuts the 1100 bytes into 15, 65
    // and 1020.
    for (const auto& cut : cuts) {
        std::uint32_t crc = Crc(0, p, cut[0]);
        crc = Crc(crc, p + cut[0], cut[1] - cut[0]);
        crc = Crc(crc, p + cut[1], bytes.size() - cut[1]);
        EXPECT_EQ(crc, whole) << "cuts " << cut[0] << ", " << cut[1];
    }
}

TEST_P(Crc32Impl, ContinuesFromAnyRunningValue) {
    std::mt19937 rng(3);
    const auto bytes = RandomBytes(5000, 4);
    for (const std::size_t size :
         {1u, 16u, 63u, 64u, 65u, 127u, 128u, 200u, 255u, 256u, 257u, 1000u, 5000u}) {
        // From a start of 0 the register begins as all ones each time, so a path that mixed the
        // running value in wrongly could still pass. Random starts rule that out.
        for (int i = 0; i < 8; ++i) {
            const std::uint32_t start = static_cast<std::uint32_t>(rng());
            EXPECT_EQ(Crc(start, bytes.data(), size), ReferenceCrc(start, bytes.data(), size))
                << "size " << size << " start " << start;
        }
    }
}

#ifdef VANTREL_HAVE_ZLIB
TEST_P(Crc32Impl, MatchesZlib) {
    std::mt19937 rng(5);
    const auto bytes = RandomBytes(200000, 6);
    for (int i = 0; i < 400; ++i) {
        // Mostly short pieces, where the paths switch over, with some long ones.
        const std::size_t size = i % 4 == 0 ? rng() % 150000 : rng() % 1200;
        // The furthest read ends at 31 + 149999 = 150030, inside the 200000 bytes.
        const std::size_t offset = rng() % 32;
        const std::uint32_t start = i % 2 == 0 ? 0 : static_cast<std::uint32_t>(rng());
        const unsigned char* p = bytes.data() + offset;
        // zlib also takes the previous result as its start and inverts internally, so the values
        // compare directly. Its return type can be wider than 32 bits, hence the cast.
        const auto expected = static_cast<std::uint32_t>(
            crc32(start, reinterpret_cast<const Bytef*>(p), static_cast<uInt>(size)));
        ASSERT_EQ(Crc(start, p, size), expected)
            << "size " << size << " offset " << offset << " start " << start;
    }
}
#endif

std::uint32_t RomCrcOf(const std::string& path) {
    const auto direct = ReadOnlyFile::Open(path);
    // ASSERT_TRUE needs a function returning void, so a failure is recorded here and 0 returned.
    // As 0 is also the checksum of a file with nothing after its header, only the recorded failure
    // marks an error.
    EXPECT_TRUE(direct) << path;
    if (!direct) {
        return 0;
    }
    const auto crc = ComputeRomCrc(*direct, *direct->Length());
    EXPECT_TRUE(crc) << path;
    return crc.value_or(0);
}

TEST(ComputeRomCrc, CoversEverythingAfterTheFirst16Bytes) {
    const TempDir dir;
    const std::string header(16, 'H');
    // Sizes straddle the boundaries a reader might use.
    const std::size_t bigSizes[] = {4096 + 16, 65536 - 1, 65536 + 16, 262144 - 1, 262144,
                                    262144 + 1, 262144 + 16, 262144 + 17, 2 * 262144 + 5,
                                    (1u << 20) + 7 + 16,
                                    // and the size from which large files are mapped
                                    (2u << 20) - 1, 2u << 20, (3u << 20) + 3};
    struct RomCase {
        std::string what;
        std::string bytes;
        std::optional<std::uint32_t> known;  // otherwise the reference over bytes[16..]
    };
    // Inputs shorter than 16 bytes must carry a known value, because substr(16) throws on them.
    // The "header and abc" row expects the checksum of "abc" alone.
    std::vector<RomCase> cases = {
        {"empty", "", 0},
        {"one byte", "x", 0},
        {"15 bytes", std::string(15, 'x'), 0},
        {"header only", header, 0},
        {"header and abc", header + "abc", 0x352441C2},
        {"17 bytes", header + "\x7F", std::nullopt},
    };
    for (const std::size_t size : bigSizes) {
        cases.push_back({std::to_string(size) + " bytes",
                         RandomString(size, static_cast<std::uint32_t>(size)), std::nullopt});
    }

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const RomCase& c = cases[i];
        const std::string path = dir.write("rom" + std::to_string(i) + ".bin", c.bytes);
        const std::uint32_t expected =
            c.known ? *c.known : ReferenceCrc(std::string_view(c.bytes).substr(16));
        EXPECT_EQ(RomCrcOf(path), expected) << c.what;
    }
}

TEST(ComputeRomCrc, IgnoresTheHeaderButNotTheByteAfterIt) {
    const TempDir dir;
    const std::string body = RandomString(5000, 7);
    const std::string a = dir.write("a.bin", std::string(16, 'A') + body);
    const std::string b = dir.write("b.bin", RandomString(16, 8) + body);
    std::string changed = std::string(16, 'A') + body;
    // Flips one bit of the first byte that counts. A CRC changes with any single-bit change, so
    // the inequality below cannot fail by chance.
    changed[16] = static_cast<char>(changed[16] ^ 1);
    const std::string c = dir.write("c.bin", changed);

    EXPECT_EQ(RomCrcOf(a), RomCrcOf(b));
    EXPECT_EQ(RomCrcOf(a), ReferenceCrc(body));
    EXPECT_NE(RomCrcOf(c), RomCrcOf(a));
}

TEST(ComputeRomCrc, AReadErrorGivesNoCrc) {
    const TempDir dir;
    const std::string path = dir.write("rom.bin", RandomString(1000, 10));
    const auto file = OpenSourceWithReadFaults(path, {100, std::nullopt, {}});
    ASSERT_TRUE(file);
    EXPECT_FALSE(ComputeRomCrc(**file, 1000));
    // The file holds 1000 bytes but 2000 are asked for; the result has to be empty, not the
    // checksum of the part that was there.
    EXPECT_FALSE(ComputeRomCrc(**file, 2000)) << "a file shorter than measured";
}

}  // namespace
}  // namespace vantrel
