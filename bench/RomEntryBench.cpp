// Making a list entry for a ROM against the least it could cost: reading the same
// page-cached file once with read() and a 128 KiB buffer, as cat does, at two sizes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "BenchSupport.h"
#include "romlist/RememberedSettings.h"
#include "romlist/RomEntry.h"

namespace vantrel {
namespace {

constexpr std::size_t kBaselineBlock = 128 * 1024;

struct RomFile {
    const char* name;
    std::size_t size;
};
constexpr RomFile kFiles[] = {{"File4MiB", 4u << 20}, {"File64MiB", 64u << 20}};

// Reads to the end with plain read(); the number of bytes read, or 0 on an error.
std::size_t ReadToEnd(const std::string& path, unsigned char* buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    std::size_t total = 0;
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, kBaselineBlock)) > 0) {
        total += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return got < 0 ? 0 : total;
}

void SetThroughput(benchmark::State& state, std::size_t size) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(size));
}

void CreateRomEntryBench(benchmark::State& state, const std::string& romFolder,
                         const RomFile& rom) {
    const auto folder = std::make_shared<const std::string>(romFolder);
    const RememberedSettings memory;
    for (auto _ : state) {
        auto entry = CreateRomEntry(folder, rom.name, memory);
        if (!entry) {
            state.SkipWithError("CreateRomEntry refused the file");
            return;
        }
        benchmark::DoNotOptimize(entry->crc);
    }
    SetThroughput(state, rom.size);
}

void ReadBaselineBench(benchmark::State& state, const std::string& path, const RomFile& rom) {
    // Allocated once: the baseline is the reading alone.
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kBaselineBlock);
    for (auto _ : state) {
        if (ReadToEnd(path, buffer.get()) != rom.size) {
            state.SkipWithError("short read of the temporary file");
            return;
        }
        benchmark::ClobberMemory();
    }
    SetThroughput(state, rom.size);
}

double BytesPerSecond(const benchmark::BenchmarkReporter::Run& run) {
    const auto found = run.counters.find("bytes_per_second");
    return found != run.counters.end() ? found->second.value : 0;
}

// How the entry's throughput compares with the plain read, size by size.
void PrintRatio(const RunsByName& runs, std::ostream& out) {
    for (const RomFile& rom : kFiles) {
        const auto entry = runs.find(std::string(rom.name) + "/CreateRomEntry");
        const auto baseline = runs.find(std::string(rom.name) + "/ReadBaseline");
        if (entry != runs.end() && baseline != runs.end() && BytesPerSecond(baseline->second) > 0) {
            out << rom.name << ": CreateRomEntry / read() throughput: "
                << BytesPerSecond(entry->second) / BytesPerSecond(baseline->second) << "\n";
        }
    }
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    using namespace vantrel;
    ReadBenchmarkFlags(argc, argv);

    const ScratchFolder folder("vantrel-entry-bench-");
    const std::string romFolder = folder.path().string();
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kBaselineBlock);
    for (const RomFile& rom : kFiles) {
        const std::string path = folder.file(rom.name);
        if (!folder.write(rom.name, RandomBytes(rom.size, 7))) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        // Read once so both benchmarks start from the page cache.
        benchmark::DoNotOptimize(ReadToEnd(path, buffer.get()));
        // Side by side, so both see the same state of the machine.
        const std::string name(rom.name);
        benchmark::RegisterBenchmark((name + "/CreateRomEntry").c_str(),
                                     [&romFolder, &rom](benchmark::State& state) {
                                         CreateRomEntryBench(state, romFolder, rom);
                                     });
        benchmark::RegisterBenchmark(
            (name + "/ReadBaseline").c_str(),
            [path, &rom](benchmark::State& state) { ReadBaselineBench(state, path, rom); });
    }

    SummaryReporter reporter(PrintRatio);
    return RunBenchmarks(&reporter);
}
