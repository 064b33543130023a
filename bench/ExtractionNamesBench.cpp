// Naming the files of an extraction whose entries all carry one title, the case that made it
// quadratic: each name looked for a free suffix from 2 up again. Sixteen times the entries
// should cost about sixteen times as much.
#include <benchmark/benchmark.h>

#include "image/ExtractionNames.h"

namespace vantrel {
namespace {

void NameEntriesOfOneTitle(benchmark::State& state) {
    for (auto _ : state) {
        FileNamer names;
        for (std::int64_t i = 0; i < state.range(0); ++i) {
            benchmark::DoNotOptimize(names.Next(SafeFileStem("Same Title"), ".ngp"));
        }
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(NameEntriesOfOneTitle)->RangeMultiplier(4)->Range(1000, 16000)->Complexity();

}  // namespace
}  // namespace vantrel

BENCHMARK_MAIN();
