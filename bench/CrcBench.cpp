// Our CRC against zlib's, in memory and over a file as the list builder reads ROMs.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "formats/checksum/Crc32.h"
#include "platform/DirectFile.h"
#include "romlist/RomCrc.h"

namespace vantrel {
namespace {

// 16u << 20 is 16,777,216 bytes. The "16MiB" in the benchmark names is plain text, so it has to be
// changed along with this; kBlockSize must stay no larger, as the block is cut from the front of
// the data.
constexpr std::size_t kDataSize = 16u << 20;
// One block of the list builder's reads, for the CRC over a block in cache.
constexpr std::size_t kBlockSize = 256 * 1024;
constexpr char kRomName[] = "bench.bin";

// Indexed by detail::CrcPath.
constexpr std::pair<detail::CrcPath, const char*> kPaths[] = {
    {detail::CrcPath::Portable, "Portable"},
    {detail::CrcPath::Clmul128, "Clmul128"},
    {detail::CrcPath::Vpclmul256, "Vpclmul256"},
    {detail::CrcPath::Vpclmul512, "Vpclmul512"},
};

// ComputeRomCrc's reading with zlib's CRC, so that only the CRC differs.
std::uint32_t ZlibRomCrc(const ByteSource& file) {
    uLong crc = 0;
    // Holds crc by reference, so each chunk continues from the sum of the chunks before it; zlib
    // starts a new sum at 0.
    auto sum = [&crc](std::span<const unsigned char> bytes) {
        crc = crc32(crc, bytes.data(), static_cast<uInt>(bytes.size()));
    };
    ReadRange(file, kRomCrcSkip, static_cast<std::int64_t>(kDataSize), sum);
    return static_cast<std::uint32_t>(crc);
}

// The file is opened once, outside the timed loop, so an iteration costs only the reading and the
// CRC.
template <typename RomCrc>
void FileBench(benchmark::State& state, const std::string& path, RomCrc romCrc) {
    const auto file = ReadOnlyFile::Open(path);
    if (!file) {
        state.SkipWithError("cannot open the temporary file");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(romCrc(*file));
    }
    // The first kRomCrcSkip bytes of the file are not summed, so they are left out of the
    // throughput too.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kDataSize - kRomCrcSkip));
}

// The rate follows the size of the vector passed in, so one function serves both sizes: 64
// iterations over a 256 KiB block count as many bytes as one over 16 MiB.
template <typename Crc>
void MemoryBench(benchmark::State& state, const std::vector<unsigned char>& bytes, Crc crc) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(crc(bytes.data(), bytes.size()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    using namespace vantrel;
    ReadBenchmarkFlags(argc, argv);

    // The benchmarks registered below hold bytes, path and block by reference, so these must live
    // until RunBenchmarks returns.
    const std::vector<unsigned char> bytes = RandomBytes(kDataSize, 42);
    const ScratchFolder folder("vantrel-crc-bench-");
    const std::string path = folder.file(kRomName);
    if (!folder.write(kRomName, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    // Read once so both file benchmarks start from the page cache.
    if (const auto warm = ReadOnlyFile::Open(path)) {
        // A failed open is passed over here; FileBench opens the path again and reports it.
        benchmark::DoNotOptimize(ZlibRomCrc(*warm));
    }

    const std::vector<unsigned char> block(bytes.begin(),
                                           bytes.begin() + static_cast<std::ptrdiff_t>(kBlockSize));
    // The enum value is the index into kPaths, so a path added to one needs its row at the same
    // place in the other.
    benchmark::AddCustomContext("crc_path",
                                kPaths[static_cast<std::size_t>(detail::SelectedCrcPath())].second);
    benchmark::RegisterBenchmark("File16MiB/ComputeRomCrc", [&](benchmark::State& state) {
        FileBench(state, path, [](const ByteSource& file) {
            return ComputeRomCrc(file, static_cast<std::int64_t>(kDataSize)).value_or(0);
        });
    });
    benchmark::RegisterBenchmark("File16MiB/ZlibBaseline", [&](benchmark::State& state) {
        FileBench(state, path, ZlibRomCrc);
    });
    benchmark::RegisterBenchmark("Memory16MiB/Crc32", [&](benchmark::State& state) {
        MemoryBench(state, bytes,
                    [](const unsigned char* p, std::size_t n) { return Crc32(0, p, n); });
    });
    // Every path this machine has, over 16 MiB (from memory) and one block (from cache).
    for (const auto& [crcPath, name] : kPaths) {
        // A path that is not available gets no benchmark, so it is absent from the table instead
        // of showing an error.
        if (!detail::CrcPathAvailable(crcPath)) {
            continue;
        }
        const auto via = crcPath;
        const auto crc = [via](const unsigned char* p, std::size_t n) {
            return detail::Crc32Via(via, 0, p, n);
        };
        // crc is captured by value because it ends with this pass of the loop, long before the
        // benchmark runs.
        benchmark::RegisterBenchmark(
            ("Memory16MiB/" + std::string(name)).c_str(),
            [&, crc](benchmark::State& state) { MemoryBench(state, bytes, crc); });
        benchmark::RegisterBenchmark(
            ("Block256KiB/" + std::string(name)).c_str(),
            [&, crc](benchmark::State& state) { MemoryBench(state, block, crc); });
    }
    benchmark::RegisterBenchmark("Memory16MiB/ZlibCrc32", [&](benchmark::State& state) {
        MemoryBench(state, bytes, [](const unsigned char* p, std::size_t n) {
            return static_cast<std::uint32_t>(crc32(0, p, static_cast<uInt>(n)));
        });
    });

    // The registered lambdas run only in here, while main's locals still exist.
    return RunBenchmarks();
}
