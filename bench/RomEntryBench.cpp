// Making a list entry for a ROM against the least it could cost: reading the same
// page-cached file once through the same kind of stream.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "BenchSupport.h"
#include "platform/File.h"
#include "romlist/RememberedSettings.h"
#include "romlist/RomEntry.h"

namespace vantrel {
namespace {

constexpr std::size_t kFileSize = 4u << 20;
// The block size ComputeRomCrc reads with, so only the extra work differs.
constexpr std::size_t kBlockSize = 256 * 1024;
constexpr char kRomName[] = "bench.NGP";
constexpr char kEntryBench[] = "File4MiB/CreateRomEntry";
constexpr char kBaselineBench[] = "File4MiB/ReadBaseline";

// Reads to the end in whole blocks; the number of bytes read.
std::size_t ReadToEnd(const std::string& path, unsigned char* buffer) {
    const FilePtr file = OpenForReading(path);
    if (!file) {
        return 0;
    }
    std::size_t total = 0;
    std::size_t got = 0;
    do {
        got = std::fread(buffer, 1, kBlockSize, file.get());
        total += got;
    } while (got == kBlockSize);
    return total;
}

void SetThroughput(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kFileSize));
}

void CreateRomEntryBench(benchmark::State& state, const std::string& romFolder) {
    const auto folder = std::make_shared<const std::string>(romFolder);
    const RememberedSettings memory;
    for (auto _ : state) {
        auto entry = CreateRomEntry(folder, kRomName, memory);
        if (!entry) {
            state.SkipWithError("CreateRomEntry refused the file");
            return;
        }
        benchmark::DoNotOptimize(entry->crc);
    }
    SetThroughput(state);
}

void ReadBaselineBench(benchmark::State& state, const std::string& path) {
    // Allocated once: the baseline is the reading alone.
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kBlockSize);
    for (auto _ : state) {
        if (ReadToEnd(path, buffer.get()) != kFileSize) {
            state.SkipWithError("short read of the temporary file");
            return;
        }
        benchmark::ClobberMemory();
    }
    SetThroughput(state);
}

double BytesPerSecond(const benchmark::BenchmarkReporter::Run& run) {
    const auto found = run.counters.find("bytes_per_second");
    return found != run.counters.end() ? found->second.value : 0;
}

// How the entry's throughput compares with the plain read.
void PrintRatio(const RunsByName& runs, std::ostream& out) {
    const auto entry = runs.find(kEntryBench);
    const auto baseline = runs.find(kBaselineBench);
    if (entry != runs.end() && baseline != runs.end() && BytesPerSecond(baseline->second) > 0) {
        out << "CreateRomEntry / read baseline throughput: "
            << BytesPerSecond(entry->second) / BytesPerSecond(baseline->second) << "\n";
    }
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    using namespace vantrel;
    ReadBenchmarkFlags(argc, argv);

    const ScratchFolder folder("vantrel-entry-bench-");
    const std::string romFolder = folder.path().string();
    const std::string romPath = folder.file(kRomName);
    if (!folder.write(kRomName, RandomBytes(kFileSize, 7))) {
        std::fprintf(stderr, "cannot write %s\n", romPath.c_str());
        return 1;
    }
    // Read once so both benchmarks start from the page cache.
    {
        const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kBlockSize);
        benchmark::DoNotOptimize(ReadToEnd(romPath, buffer.get()));
    }

    benchmark::RegisterBenchmark(
        kEntryBench, [&](benchmark::State& state) { CreateRomEntryBench(state, romFolder); });
    benchmark::RegisterBenchmark(
        kBaselineBench, [&](benchmark::State& state) { ReadBaselineBench(state, romPath); });

    SummaryReporter reporter(PrintRatio);
    return RunBenchmarks(&reporter);
}
