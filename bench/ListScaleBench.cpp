// The whole list workflow through the headless dialog at two list sizes: add every
// file, sort, move a row, remove every row. Ten times the files should cost about ten
// times as much; the phase counters show which step grows faster when it does not.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "HeadlessHost.h"
#include "romlist/RomCrc.h"
#include "ui/BuilderDlg.h"
#include "ui/ControlIds.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRomSize = 64;
constexpr char kAppName[] = "vantrel-builder";
constexpr const char* kPhases[] = {"add_ms", "sort_ms", "move_ms", "remove_ms"};

// N small ROMs of their own contents in one folder, and the chooser answers that add
// them all in a shuffled order, each answer small enough for the add-files buffer.
class RomSet {
  public:
    explicit RomSet(int count) {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "g%05d.NGP", i);
            // The index sits past the bytes the CRC skips, so every ROM is a game of its own.
            std::vector<unsigned char> bytes(kRomSize, 'r');
            std::ranges::copy(std::to_string(i), bytes.data() + kRomCrcSkip);
            if (!folder_.write(name, bytes)) {
                return;
            }
            paths.push_back(folder_.file(name));
        }
        // Shuffled so the sort has work to do.
        std::shuffle(paths.begin(), paths.end(), std::mt19937(11));

        const std::size_t folderChars = folder_.path().string().size() + 1;
        std::size_t used = folderChars + 1;  // the folder's NUL and the list's final one
        batches_.emplace_back();
        for (auto& path : paths) {
            const std::size_t nameChars = path.size() - folderChars + 1;
            if (used + nameChars > kListBufferSize) {
                batches_.emplace_back();
                used = folderChars + 1;
            }
            used += nameChars;
            batches_.back().push_back(std::move(path));
        }
        ok_ = true;
    }

    bool ok() const { return ok_; }
    const std::vector<std::vector<std::string>>& batches() const { return batches_; }

  private:
    ScratchFolder folder_{"vantrel-list-bench-"};
    std::vector<std::vector<std::string>> batches_;
    bool ok_ = false;
};

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void ListWorkflow(benchmark::State& state, const RomSet& roms, const WorkFolder& work) {
    const int count = static_cast<int>(state.range(0));
    double phaseMs[std::size(kPhases)] = {};
    for (auto _ : state) {
        state.PauseTiming();
        work.Reset();
        state.ResumeTiming();

        HeadlessHost host;
        auto dlg = std::make_unique<CBuilderDlg>(kAppName);
        dlg->Create(host);
        const ListBox& list = dlg->Item<ListBox>(kIdRomList);

        auto start = Clock::now();
        for (const auto& batch : roms.batches()) {
            host.ChooseNext(batch);
            dlg->UserClick(kIdAddFiles);
        }
        auto end = Clock::now();
        phaseMs[0] += Milliseconds(end - start);
        if (list.GetCount() != count) {
            state.SkipWithError("not every file was added");
            return;
        }

        start = end;
        dlg->UserClick(kIdSort);
        end = Clock::now();
        phaseMs[1] += Milliseconds(end - start);

        start = end;
        dlg->UserSelectRow(kIdRomList, count / 2);
        dlg->UserUpDown(kIdMove, -1);
        end = Clock::now();
        phaseMs[2] += Milliseconds(end - start);

        start = end;
        for (int i = 0; i < count; ++i) {
            dlg->UserClick(kIdRemove);
        }
        end = Clock::now();
        phaseMs[3] += Milliseconds(end - start);
        if (list.GetCount() != 0) {
            state.SkipWithError("rows were left after removing every one");
            return;
        }
    }
    for (std::size_t i = 0; i < std::size(kPhases); ++i) {
        state.counters[kPhases[i]] =
            benchmark::Counter(phaseMs[i], benchmark::Counter::kAvgIterations);
    }
}

// How the largest list compares with the smallest, in total and phase by phase.
void PrintScaling(const RunsByName& runs, std::ostream& out) {
    std::map<std::int64_t, std::map<std::string, double>> byCount;
    for (const auto& [name, run] : runs) {
        auto& times = byCount[std::stoll(run.run_name.args)];
        times["total_ms"] = run.GetAdjustedRealTime();
        for (const char* phase : kPhases) {
            if (const auto found = run.counters.find(phase); found != run.counters.end()) {
                times[phase] = found->second.value;
            }
        }
    }
    if (byCount.size() < 2) {
        return;
    }
    const auto& [smallCount, small] = *byCount.begin();
    const auto& [largeCount, large] = *byCount.rbegin();
    out << "N=" << largeCount << " / N=" << smallCount << ":";
    for (const auto& [name, ms] : large) {
        if (const auto found = small.find(name); found != small.end() && found->second > 0) {
            out << " " << name << " " << ms / found->second << "x";
        }
    }
    out << "\n";
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    using namespace vantrel;
    ReadBenchmarkFlags(argc, argv);

    const WorkFolder work;
    // Made on first use, outside the timed region, and kept for every run of that size.
    std::map<std::int64_t, std::unique_ptr<RomSet>> romSets;
    benchmark::RegisterBenchmark(
        "ListWorkflow",
        [&](benchmark::State& state) {
            auto& roms = romSets[state.range(0)];
            if (!roms) {
                roms = std::make_unique<RomSet>(static_cast<int>(state.range(0)));
            }
            if (!roms->ok()) {
                state.SkipWithError("cannot write the ROM files");
                return;
            }
            ListWorkflow(state, *roms, work);
        })
        ->Args({1000})
        ->Args({10000})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);

    SummaryReporter reporter(PrintScaling);
    return RunBenchmarks(&reporter);
}
