// What reading a settings file costs in memory, as a ratio to its size, for files that hold
// nothing but what makes a reader's tables grow: blank lines, CR-only breaks, section
// headers, one huge line, keys by the million. The bound is 4x the size plus 16 MiB; "within"
// says whether a case keeps to it. Ordinary keys are the baseline. Each case reads the file
// and looks one key up, as reading the settings does.
//
// Every allocation of the program is counted (operator new below), so the peak is the
// whole cost: the file's bytes, the line table, the section tables.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include "TempDir.h"
#include "formats/profile/ProfileFile.h"

namespace {

// The counter's own state, as operator new can reach nothing else.
std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

void* Counted(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    const std::size_t live = liveBytes += malloc_usable_size(block);
    std::size_t peak = peakBytes.load();
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
    return block;
}

void Uncounted(void* block) {
    if (block != nullptr) {
        liveBytes -= malloc_usable_size(block);
        std::free(block);
    }
}

}  // namespace

void* operator new(std::size_t size) {
    return Counted(size);
}
void* operator new[](std::size_t size) {
    return Counted(size);
}
void operator delete(void* block) noexcept {
    Uncounted(block);
}
void operator delete[](void* block) noexcept {
    Uncounted(block);
}
void operator delete(void* block, std::size_t) noexcept {
    Uncounted(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    Uncounted(block);
}

namespace vantrel {
namespace {

constexpr std::size_t kFileSize = std::size_t{32} << 20;
constexpr double kBoundRatio = 4.0;
constexpr double kBoundAllowance = 16.0 * (1 << 20);

std::string Repeated(std::string_view unit) {
    std::string text;
    text.reserve(kFileSize + unit.size());
    while (text.size() + unit.size() <= kFileSize) {
        text.append(unit);
    }
    return text;
}

// Headers whose names all differ: each one a section of its own.
std::string DistinctHeaders() {
    std::string text;
    text.reserve(kFileSize + 16);
    for (std::size_t i = 0; text.size() < kFileSize; ++i) {
        text.append("[").append(std::to_string(i)).append("]\n");
    }
    return text;
}

// The same with the shortest names that can all differ: three bytes each.
std::string DistinctShortHeaders() {
    std::string letters;
    for (int c = 0x30; c <= 0xFF; ++c) {
        if (c != ']') {
            letters.push_back(static_cast<char>(c));
        }
    }
    const std::size_t n = letters.size();
    std::string text;
    text.reserve(kFileSize + 16);
    for (std::size_t i = 0; text.size() < kFileSize; ++i) {
        const char name[] = {'[', letters[i % n], letters[i / n % n], letters[i / n / n % n], ']',
                             '\n'};
        text.append(name, sizeof name);
    }
    return text;
}

std::string Keys() {
    std::string text = "[romlist]\n";
    text.reserve(kFileSize + 64);
    for (std::size_t i = 0; text.size() < kFileSize; ++i) {
        text.append(std::to_string(i))
            .append("=/home/player/games/Title ")
            .append(std::to_string(i))
            .append(".ngp\n");
    }
    return text;
}

// Read, then one lookup in section `section`, which builds that section's key table.
void Measure(benchmark::State& state, const std::string& text, std::string_view section = "s") {
    const test::TempDir folder("vantrel-bench-");
    const std::string path = folder.write("NGP.ini", text);
    double peak = 0;
    for (auto _ : state) {
        const std::size_t before = liveBytes.load();
        peakBytes = before;
        ProfileRead read = ProfileFile::Read(path);
        if (!read.file) {
            state.SkipWithError(read.reason.c_str());
            break;
        }
        benchmark::DoNotOptimize(read.file->Find(section, "0"));
        peak = static_cast<double>(peakBytes.load() - before);
    }
    const auto size = static_cast<double>(text.size());
    state.counters["size_MiB"] = size / (1 << 20);
    state.counters["peak_MiB"] = peak / (1 << 20);
    state.counters["ratio"] = peak / size;
    state.counters["within"] = peak <= kBoundRatio * size + kBoundAllowance ? 1 : 0;
}

void BM_OrdinaryKeys(benchmark::State& state) {
    Measure(state, Keys(), "romlist");
}
void BM_BlankLinesLf(benchmark::State& state) {
    Measure(state, Repeated("\n"));
}
void BM_BlankLinesCrLf(benchmark::State& state) {
    Measure(state, Repeated("\r\n"));
}
void BM_CrOnly(benchmark::State& state) {
    Measure(state, Repeated("\r"));
}
void BM_SameHeaderRepeated(benchmark::State& state) {
    Measure(state, Repeated("[a]\n"));
}
void BM_DistinctHeaders(benchmark::State& state) {
    Measure(state, DistinctHeaders());
}
void BM_DistinctShortHeaders(benchmark::State& state) {
    Measure(state, DistinctShortHeaders());
}
void BM_ShortKeys(benchmark::State& state) {
    Measure(state, "[s]\n" + Repeated("k=\n"));
}
void BM_DistinctShortKeys(benchmark::State& state) {
    std::string text = "[s]\n";
    text.reserve(kFileSize + 16);
    for (std::size_t i = 0; text.size() < kFileSize; ++i) {
        text.append(std::to_string(i)).append("=\n");
    }
    Measure(state, text);
}
void BM_OneHugeLine(benchmark::State& state) {
    Measure(state, Repeated("x"));
}

BENCHMARK(BM_OrdinaryKeys)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlankLinesLf)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlankLinesCrLf)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrOnly)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SameHeaderRepeated)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistinctHeaders)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistinctShortHeaders)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShortKeys)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistinctShortKeys)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneHugeLine)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel

BENCHMARK_MAIN();
