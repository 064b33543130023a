// Looking for the first entry without the emulator image, on the file that made it slow:
// N entry headers of zero length followed by 4 stray bytes, so every header starts a
// chain that breaks at the very end. The scan tries a chain at every header; four times
// the headers should cost about four times as much, not sixteen.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "image/EntryHeader.h"
#include "image/ImageReader.h"

namespace vantrel {
namespace {

// Measures how the time of a layout scan grows with the number of entry headers in a file crafted
// to have no valid layout. CraftedImage writes that file into its own scratch folder and keeps it
// for as long as the object lives; ok() has to be checked before path() is used. main builds one
// image per size on first use, FindLayout opens and scans it in the timed loop, and
// SummaryReporter hands the finished runs to PrintScaling, which compares the largest size with
// the smallest.
class CraftedImage {
  public:
    explicit CraftedImage(std::int64_t headers) {
        const auto header = EntryHeader{}.Encode();
        std::vector<unsigned char> bytes;
        bytes.reserve(static_cast<std::size_t>(headers) * header.size() + 4);
        for (std::int64_t i = 0; i < headers; ++i) {
            bytes.insert(bytes.end(), header.begin(), header.end());
        }
        bytes.insert(bytes.end(), {'1', '2', '3', '4'});
        ok_ = folder_.write("crafted.gba", bytes);
    }
    bool ok() const { return ok_; }
    std::string path() const { return folder_.file("crafted.gba"); }

  private:
    ScratchFolder folder_{"vantrel-scan-bench-"};
    bool ok_ = false;
};

void FindLayout(benchmark::State& state, const CraftedImage& image) {
    for (auto _ : state) {
        // Opened anew on each pass, so the cost of opening is part of the measured time.
        auto reader = ImageReader::Open(image.path());
        if (!reader) {
            state.SkipWithError("cannot open the image");
            return;
        }
        const LayoutResult result = reader->FindLayout();
        // Finding a layout would mean the scan had not met the failing case this measures, so the
        // run is reported as an error and stays out of the summary.
        if (result.layout) {
            state.SkipWithError("the crafted image was taken for a sound one");
            return;
        }
        benchmark::DoNotOptimize(result.damage.offset);
    }
    // One item is one header, so a scan that grows linearly shows about the same items per second
    // at both sizes.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void PrintScaling(const RunsByName& runs, std::ostream& out) {
    std::map<std::int64_t, double> byHeaders;
    for (const auto& [name, run] : runs) {
        // Keyed by number, so the first and last entries are the smallest and largest sizes, which
        // text order would not promise.
        byHeaders[std::stoll(run.run_name.args)] = run.GetAdjustedRealTime();
    }
    // A filter or a failed run can leave fewer than two sizes, and a zero time cannot be divided
    // by.
    if (byHeaders.size() < 2 || byHeaders.begin()->second <= 0) {
        return;
    }
    const auto& [small, smallTime] = *byHeaders.begin();
    const auto& [large, largeTime] = *byHeaders.rbegin();
    // With 10 ms at 100000 headers and 41 ms at 400000, this prints 4.1x the time for 4x the
    // headers.
    out << "N=" << large << " / N=" << small << ": " << largeTime / smallTime << "x the time for "
        << static_cast<double>(large) / static_cast<double>(small) << "x the headers\n";
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    using namespace vantrel;
    ReadBenchmarkFlags(argc, argv);

    std::map<std::int64_t, std::unique_ptr<CraftedImage>> images;
    benchmark::RegisterBenchmark("FindLayoutOfCraftedImage",
                                 [&](benchmark::State& state) {
                                     // The library may call this function several times per size
                                     // while it settles the iteration count. The map keeps the
                                     // image between calls, and it is built before the timed loop
                                     // begins.
                                     auto& image = images[state.range(0)];
                                     if (!image) {
                                         image = std::make_unique<CraftedImage>(state.range(0));
                                     }
                                     if (!image->ok()) {
                                         state.SkipWithError("cannot write the image");
                                         return;
                                     }
                                     FindLayout(state, *image);
                                 })
        ->Args({100'000})
        ->Args({400'000})
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);

    SummaryReporter reporter(PrintScaling);
    return RunBenchmarks(&reporter);
}
