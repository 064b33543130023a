// The builder's list in the Qt window (offscreen) against the headless dialog doing the
// same: a drop of many files, and every row removed one by one from the middle. The
// model's work is the same on both sides, so the ratio is what drawing the rows costs;
// ten times the rows should cost about ten times as much on either side. And the start
// with 10,000 remembered rows, against the start with 10 plus reading the first bytes of
// the 10,000 files, which a start cannot do without.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "BenchSupport.h"
#include "HeadlessHost.h"
#include "app/qt/QtHost.h"
#include "ui/BuilderDlg.h"
#include "ui/ControlIds.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

constexpr char kAppName[] = "vantrel-builder";
constexpr std::size_t kRomSize = 64;
constexpr int kDropCount = 10000;
constexpr int kRemoveCounts[] = {1000, 10000};
constexpr int kStartCounts[] = {10, 10000};

// N small ROMs of their own contents, and the same as the URLs a desktop would drop.
struct RomFiles {
    explicit RomFiles(int count) {
        for (int i = 0; i < count; ++i) {
            const std::string name = "g" + std::to_string(100000 + i) + ".NGP";
            std::vector<unsigned char> bytes(kRomSize, 'r');
            const std::string index = std::to_string(i);
            std::copy(index.begin(), index.end(), bytes.begin() + 16);
            if (!folder.write(name, bytes)) {
                return;
            }
            paths.push_back(folder.file(name));
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(paths.back())));
        }
        ok = true;
    }

    ScratchFolder folder{"vantrel-qt-list-bench-"};
    std::vector<std::string> paths;
    QList<QUrl> urls;
    bool ok = false;
};

enum class Side { kHeadless, kQt };

// One dialog on one side, started as the program starts it.
class Session {
  public:
    explicit Session(Side side) : side_(side), dialog_(std::make_unique<CBuilderDlg>(kAppName)) {
        if (side_ == Side::kQt) {
            dialog_->Create(qt_);
            qt_.Show();
            Settle();
        } else {
            dialog_->Create(headless_);
        }
    }
    ~Session() {
        dialog_.reset();
        Settle();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // As the user drops: a drop event on the list in Qt, the dialog's call headless.
    bool Drop(const RomFiles& roms) {
        if (side_ == Side::kHeadless) {
            return dialog_->UserDropFiles(kIdRomList, roms.paths);
        }
        QWidget* target = static_cast<QListWidget*>(qt_.widget(kIdRomList))->viewport();
        QMimeData mime;
        mime.setUrls(roms.urls);
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        Settle();
        return drop.isAccepted();
    }

    // Clicks "Remove" until the list is empty, from the middle row on.
    void RemoveAllFromTheMiddle() {
        dialog_->UserSelectRow(kIdRomList, Count() / 2);
        while (Count() > 0) {
            dialog_->UserClick(kIdRemove);
        }
        Settle();
    }

    int Count() const { return dialog_->Item<ListBox>(kIdRomList).GetCount(); }
    // The rows the window shows, which must follow the model.
    int Shown() const {
        return side_ == Side::kQt ? static_cast<QListWidget*>(qt_.widget(kIdRomList))->count()
                                  : Count();
    }

  private:
    // Whatever the window put off is part of the work: the list lays out one batch of
    // rows per pass of the event loop.
    void Settle() const {
        if (side_ != Side::kQt) {
            return;
        }
        const auto* view = static_cast<QListWidget*>(qt_.widget(kIdRomList));
        const int passes = view ? view->count() / std::max(1, view->batchSize()) + 2 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            QApplication::processEvents();
        }
    }

    Side side_;
    HeadlessHost headless_;
    QtHost qt_;
    std::unique_ptr<CBuilderDlg> dialog_;
};

void DropBench(benchmark::State& state, Side side, const RomFiles& roms, const WorkFolder& work) {
    for (auto _ : state) {
        state.PauseTiming();
        work.Reset();
        auto session = std::make_unique<Session>(side);
        state.ResumeTiming();
        if (!session->Drop(roms) || session->Count() != static_cast<int>(roms.paths.size()) ||
            session->Shown() != session->Count()) {
            state.SkipWithError("the drop did not add every file");
            return;
        }
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
}

void RemoveBench(benchmark::State& state, Side side, const RomFiles& roms, const WorkFolder& work) {
    for (auto _ : state) {
        state.PauseTiming();
        work.Reset();
        auto session = std::make_unique<Session>(side);
        if (!session->Drop(roms)) {
            state.SkipWithError("the drop was refused");
            return;
        }
        state.ResumeTiming();
        session->RemoveAllFromTheMiddle();
        if (session->Shown() != 0) {
            state.SkipWithError("rows were left after removing every one");
            return;
        }
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
}

// A settings file in the work folder that remembers the first `count` of the files.
bool RememberList(const RomFiles& roms, int count) {
    std::string text = "[config]\nsavelist=1\n[romlist]\ncount=" + std::to_string(count) + "\n";
    for (int row = 0; row < count; ++row) {
        text += std::to_string(row) + "=" + roms.paths[static_cast<std::size_t>(row)] + "\n";
    }
    const FilePtr file(std::fopen(std::string(kSettingsFileName).c_str(), "wb"));
    return file && WriteAll(file.get(), text.data(), text.size()) && std::fflush(file.get()) == 0;
}

void StartBench(benchmark::State& state, Side side, const RomFiles& roms, int count,
                const WorkFolder& work) {
    for (auto _ : state) {
        state.PauseTiming();
        work.Reset();
        if (!RememberList(roms, count)) {
            state.SkipWithError("cannot write the settings file");
            return;
        }
        state.ResumeTiming();
        auto session = std::make_unique<Session>(side);
        if (session->Count() != count || session->Shown() != count) {
            state.SkipWithError("the remembered rows did not all come back");
            return;
        }
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
}

// What no start can skip: opening each remembered file and reading its first bytes.
void ReadFirstBytesBench(benchmark::State& state, const RomFiles& roms) {
    unsigned char bytes[kRomSize];
    for (auto _ : state) {
        std::size_t read = 0;
        for (const std::string& path : roms.paths) {
            const FilePtr file(std::fopen(path.c_str(), "rb"));
            read += file ? std::fread(bytes, 1, sizeof bytes, file.get()) : 0;
        }
        if (read != roms.paths.size() * kRomSize) {
            state.SkipWithError("cannot read the ROM files");
            return;
        }
    }
}

// Runs are named after their function and their settings; this takes the function's.
double Time(const RunsByName& runs, const std::string& name) {
    for (const auto& [full, run] : runs) {
        if (run.run_name.function_name == name) {
            return run.GetAdjustedRealTime();
        }
    }
    return 0;
}

void PrintRatios(const RunsByName& runs, std::ostream& out) {
    const std::string drop = "Drop" + std::to_string(kDropCount);
    if (const double headless = Time(runs, drop + "/Headless"); headless > 0) {
        out << drop << ": Qt / headless: " << Time(runs, drop + "/Qt") / headless << "\n";
    }
    const std::string small = "RemoveMiddle" + std::to_string(kRemoveCounts[0]);
    const std::string large = "RemoveMiddle" + std::to_string(kRemoveCounts[1]);
    for (const char* side : {"/Headless", "/Qt"}) {
        if (const double base = Time(runs, small + side); base > 0) {
            out << "RemoveMiddle" << side << ": N=" << kRemoveCounts[1]
                << " / N=" << kRemoveCounts[0] << ": " << Time(runs, large + side) / base << "\n";
        }
    }
    const std::string few = "Start" + std::to_string(kStartCounts[0]);
    const std::string many = "Start" + std::to_string(kStartCounts[1]);
    const double read = Time(runs, "ReadFirstBytes" + std::to_string(kStartCounts[1]));
    for (const char* side : {"/Headless", "/Qt"}) {
        if (const double base = Time(runs, few + side) + read; base > read && read > 0) {
            out << many << side << " / (" << few << side
                << " + reading the files): " << Time(runs, many + side) / base
                << " (target at most 1.5)\n";
        }
    }
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    using namespace vantrel;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ReadBenchmarkFlags(argc, argv);
    QApplication app(argc, argv);

    const WorkFolder work;
    std::map<int, std::unique_ptr<RomFiles>> sets;
    for (const int count : {kDropCount, kRemoveCounts[0], kRemoveCounts[1]}) {
        auto& set = sets[count];
        if (!set) {
            set = std::make_unique<RomFiles>(count);
            if (!set->ok) {
                std::fprintf(stderr, "cannot write the ROM files\n");
                return 1;
            }
        }
    }
    const auto side = [](Side s) { return s == Side::kQt ? "/Qt" : "/Headless"; };
    for (const Side s : {Side::kHeadless, Side::kQt}) {
        const RomFiles& roms = *sets[kDropCount];
        benchmark::RegisterBenchmark(
            ("Drop" + std::to_string(kDropCount) + side(s)).c_str(),
            [s, &roms, &work](benchmark::State& state) { DropBench(state, s, roms, work); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    for (const int count : kRemoveCounts) {
        for (const Side s : {Side::kHeadless, Side::kQt}) {
            const RomFiles& roms = *sets[count];
            benchmark::RegisterBenchmark(
                ("RemoveMiddle" + std::to_string(count) + side(s)).c_str(),
                [s, &roms, &work](benchmark::State& state) { RemoveBench(state, s, roms, work); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        }
    }

    const RomFiles& remembered = *sets[kStartCounts[1]];
    benchmark::RegisterBenchmark(
        ("ReadFirstBytes" + std::to_string(kStartCounts[1])).c_str(),
        [&remembered](benchmark::State& state) { ReadFirstBytesBench(state, remembered); })
        ->Unit(benchmark::kMillisecond);
    for (const int count : kStartCounts) {
        for (const Side s : {Side::kHeadless, Side::kQt}) {
            benchmark::RegisterBenchmark(("Start" + std::to_string(count) + side(s)).c_str(),
                                         [s, &remembered, count, &work](benchmark::State& state) {
                                             StartBench(state, s, remembered, count, work);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(count > 100 ? 10 : 50);
        }
    }

    SummaryReporter reporter(PrintRatios);
    return RunBenchmarks(&reporter);
}
