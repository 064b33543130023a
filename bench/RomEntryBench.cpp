// Making a list entry for a ROM against the least it could cost: reading the same
// page-cached file once through the same kind of stream.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/File.h"
#include "romlist/RememberedSettings.h"
#include "romlist/RomEntry.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFileSize = 4u << 20;
// The block size ComputeRomCrc reads with, so only the extra work differs.
constexpr std::size_t kBlockSize = 256 * 1024;
constexpr char kRomName[] = "bench.NGP";
constexpr char kEntryBench[] = "File4MiB/CreateRomEntry";
constexpr char kBaselineBench[] = "File4MiB/ReadBaseline";

// A folder in the temporary directory holding one ROM of random bytes, removed afterwards.
class RomFolder {
  public:
    RomFolder() {
        std::random_device seed;
        path_ = fs::temp_directory_path() /
                ("vantrel-entry-bench-" + std::to_string(seed()) + std::to_string(seed()));
        std::error_code ec;
        if (!fs::create_directories(path_, ec)) {
            return;
        }
        std::mt19937_64 rng(7);
        std::vector<unsigned char> bytes(kFileSize);
        for (auto& b : bytes) {
            b = static_cast<unsigned char>(rng());
        }
        FilePtr out(std::fopen(romPath().c_str(), "wb"));
        ok_ = out && WriteAll(out.get(), bytes.data(), bytes.size()) && std::fflush(out.get()) == 0;
    }
    ~RomFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    RomFolder(const RomFolder&) = delete;
    RomFolder& operator=(const RomFolder&) = delete;

    std::string folder() const { return path_.string(); }
    std::string romPath() const { return (path_ / kRomName).string(); }
    bool ok() const { return ok_; }

  private:
    fs::path path_;
    bool ok_ = false;
};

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

void CreateRomEntryBench(benchmark::State& state, const RomFolder& rom) {
    const auto folder = std::make_shared<const std::string>(rom.folder());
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

void ReadBaselineBench(benchmark::State& state, const RomFolder& rom) {
    // Allocated once: the baseline is the reading alone.
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kBlockSize);
    const std::string path = rom.romPath();
    for (auto _ : state) {
        if (ReadToEnd(path, buffer.get()) != kFileSize) {
            state.SkipWithError("short read of the temporary file");
            return;
        }
        benchmark::ClobberMemory();
    }
    SetThroughput(state);
}

// The usual table, then how the entry's throughput compares with the plain read.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto found = run.counters.find("bytes_per_second");
            if (!run.error_occurred && run.run_type == Run::RT_Iteration &&
                found != run.counters.end()) {
                throughput_[run.benchmark_name()] = found->second.value;
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto entry = throughput_.find(kEntryBench);
        const auto baseline = throughput_.find(kBaselineBench);
        if (entry != throughput_.end() && baseline != throughput_.end() && baseline->second > 0) {
            GetOutputStream() << "CreateRomEntry / read baseline throughput: "
                              << entry->second / baseline->second << "\n";
        }
    }

  private:
    std::map<std::string, double> throughput_;
};

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    using namespace vantrel;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }

    const RomFolder rom;
    if (!rom.ok()) {
        std::fprintf(stderr, "cannot write %s\n", rom.romPath().c_str());
        return 1;
    }
    // Read once so both benchmarks start from the page cache.
    {
        const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kBlockSize);
        benchmark::DoNotOptimize(ReadToEnd(rom.romPath(), buffer.get()));
    }

    benchmark::RegisterBenchmark(kEntryBench,
                                 [&](benchmark::State& state) { CreateRomEntryBench(state, rom); });
    benchmark::RegisterBenchmark(kBaselineBench,
                                 [&](benchmark::State& state) { ReadBaselineBench(state, rom); });

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
