// Recording the ROM list at the end of a build against the least it could cost: writing the
// same final file once, through the same atomic replace and fsync.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "platform/File.h"
#include "settings/GamesSection.h"
#include "settings/Settings.h"

namespace vantrel {
namespace {

constexpr int kRows = 1000;

// About 60 characters, like a ROM in a games folder. The dialog already holds its paths, so
// they are made before timing starts.
std::vector<std::string> RomPaths(int list) {
    std::vector<std::string> paths;
    for (int row = 0; row < kRows; ++row) {
        char path[96];
        std::snprintf(path, sizeof path,
                      "/home/player/games/handheld/collection-%c/Title %04d (E).gba", 'a' + list,
                      row);
        paths.emplace_back(path);
    }
    return paths;
}

// What the dialog does once a build has finished.
bool RecordList(Settings& settings, const std::vector<std::string>& paths) {
    bool ok = settings.BeginBatch() && settings.SaveRomListCount(static_cast<int>(paths.size()));
    for (std::size_t row = 0; row < paths.size(); ++row) {
        ok = settings.SaveRomListPath(static_cast<int>(row), paths[row]) && ok;
    }
    return settings.CommitBatch() && ok;
}

// A settings file as the program leaves it, holding list `list`.
std::string PrepareFile(const ScratchFolder& folder, int list) {
    Settings settings(folder.file("NGP.ini"));
    settings.SaveConfig(true, false, "/home/player/splash.bmp", "/home/player/bios/sms.rom",
                        "/home/player/bios/gg.rom");
    settings.SaveLastDir("/home/player/games/handheld");
    RecordList(settings, RomPaths(list));
    return settings.filePath();
}

void BM_RecordRomList(benchmark::State& state) {
    const ScratchFolder folder;
    Settings settings(PrepareFile(folder, 1));
    // Alternate two lists so every round really replaces 1,000 values.
    const std::vector<std::string> lists[] = {RomPaths(0), RomPaths(1)};
    int list = 0;
    for (auto _ : state) {
        if (!RecordList(settings, lists[list])) {
            state.SkipWithError("recording the list failed");
            break;
        }
        list ^= 1;
    }
}

void BM_WriteFinalFileOnce(benchmark::State& state) {
    const ScratchFolder folder;
    const std::string path = PrepareFile(folder, 0);
    std::ifstream in(path, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    state.counters["bytes"] = static_cast<double>(content.size());
    for (auto _ : state) {
        auto file = AtomicFile::Create(path);
        if (!file || !WriteAll(file->get(), content.data(), content.size()) || !file->Commit()) {
            state.SkipWithError("writing the file failed");
            break;
        }
    }
}

// A build's games, 1,000 of them, recorded into a games section in memory: `held` games
// already in it (none, or the most it keeps), so the ratio of the two is what a full
// section costs each build.
std::vector<std::pair<std::uint32_t, RomSettings>> Games(std::uint32_t first, std::size_t count) {
    std::vector<std::pair<std::uint32_t, RomSettings>> games;
    for (std::uint32_t crc = first; crc < first + count; ++crc) {
        games.push_back({crc, {"Title " + std::to_string(crc), 0, 0}});
    }
    return games;
}

void BM_RecordGames(benchmark::State& state) {
    Settings settings("NGP.ini");
    settings.BeginBatchOn({});
    settings.SaveGames(Games(0x100000, static_cast<std::size_t>(state.range(0))));
    const std::string held = settings.BatchText();
    const auto list = Games(0x200000, 1000);
    for (auto _ : state) {
        settings.BeginBatchOn(held);
        if (!settings.SaveGames(list)) {
            state.SkipWithError("recording the games failed");
            break;
        }
        benchmark::DoNotOptimize(settings.BatchText());
    }
}

// Wall time: most of both is waiting for the disk.
BENCHMARK(BM_RecordRomList)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteFinalFileOnce)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordGames)->Arg(0)->Arg(kMaxRememberedGames)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantrel

BENCHMARK_MAIN();
