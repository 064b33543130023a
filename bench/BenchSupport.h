// What every benchmark program here needs around its benchmarks: a scratch folder with
// files in it, the same random contents run after run, and a main that can print a
// summary line under the usual table.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "TempDir.h"
#include "platform/File.h"
#include "settings/Settings.h"

namespace vantrel {

// Seeded, so every run measures the same bytes.
inline std::vector<unsigned char> RandomBytes(std::size_t size, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<unsigned char> bytes(size);
    for (auto& b : bytes) {
        b = static_cast<unsigned char>(rng());
    }
    return bytes;
}

// A scratch folder that writes the benchmarks' byte vectors.
class ScratchFolder : public test::TempDir {
  public:
    explicit ScratchFolder(std::string_view prefix = "vantrel-bench-") : TempDir(prefix) {}

    // False when the file could not be written whole.
    bool write(std::string_view name, std::span<const unsigned char> bytes) const {
        return WriteAt(path() / name, bytes);
    }
};

// The folder a benchmarked dialog starts in, so its settings file lands in scratch space;
// the old current directory comes back before the folder goes.
class WorkFolder {
  public:
    WorkFolder() : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder_.path());
    }
    ~WorkFolder() {
        std::error_code ec;
        std::filesystem::current_path(saved_, ec);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    // Every run starts as the first: here, and with no settings left by the last.
    void Reset() const {
        std::error_code ec;
        std::filesystem::current_path(folder_.path(), ec);
        std::filesystem::remove(folder_.path() / kSettingsFileName, ec);
    }

  private:
    std::filesystem::path saved_;
    ScratchFolder folder_{"vantrel-work-"};
};

// Called before anything is written, so --help (which exits here) leaves nothing behind;
// an unknown flag ends the program the same way.
inline void ReadBenchmarkFlags(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        std::exit(1);
    }
}

// Runs what main registered; without a reporter, the one the flags ask for.
inline int RunBenchmarks(benchmark::BenchmarkReporter* reporter = nullptr) {
    benchmark::RunSpecifiedBenchmarks(reporter);
    benchmark::Shutdown();
    return 0;
}

// The last successful run of each benchmark, by its full name.
using RunsByName = std::map<std::string, benchmark::BenchmarkReporter::Run>;

// The usual table, then whatever `summarize` makes of the runs once all have finished.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    using Summarize = std::function<void(const RunsByName&, std::ostream&)>;

    explicit SummaryReporter(Summarize summarize)
        : ConsoleReporter(OO_Tabular), summarize_(std::move(summarize)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                runs_.insert_or_assign(run.benchmark_name(), run);
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        summarize_(runs_, GetOutputStream());
    }

  private:
    Summarize summarize_;
    RunsByName runs_;
};

}  // namespace vantrel
