// Renders the builder's window, collapsed and expanded, for the documentation:
// vantrel-screenshots COLLAPSED.png EXPANDED.png
// It starts the real dialog on a settings file of its own, in a folder of its own,
// with a few made-up ROM files in the list.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QPixmap>
#include <QPushButton>

#include "app/qt/QtHost.h"
#include "platform/Path.h"
#include "ui/BuilderDlg.h"
#include "ui/ControlIds.h"

namespace {

namespace fs = std::filesystem;

struct SampleRom {
    const char* name;
    std::size_t size;
};

constexpr SampleRom kRoms[] = {
    {"Space_Race_(J).ngp", 2 * 1024 * 1024},
    {"Puzzle_Garden.ngp", 512 * 1024},
    {"Coin Hunt (E).ws", 1024 * 1024},
    {"Tiny_Tennis.ngp", 256 * 1024},
};

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A folder with the ROMs and an NGP.ini that remembers them.
fs::path MakeSampleFolder() {
    std::random_device seed;
    fs::path folder = fs::temp_directory_path() / ("vantrel-screenshots-" + std::to_string(seed()));
    fs::create_directories(folder / "roms");
    std::string ini =
        "[config]\nsavelist=1\n[romlist]\ncount=" + std::to_string(std::size(kRoms)) + "\n";
    int row = 0;
    for (const SampleRom& rom : kRoms) {
        const fs::path path = folder / "roms" / rom.name;
        WriteFile(path, std::string(rom.size, '\x5a'));
        ini += std::to_string(row++) + "=" + path.string() + "\n";
    }
    WriteFile(folder / "NGP.ini", ini);
    return folder;
}

bool Grab(QWidget& window, const char* path) {
    QApplication::processEvents();
    if (!window.grab().save(QString::fromLocal8Bit(path), "PNG")) {
        std::fprintf(stderr, "can't write %s\n", path);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: vantrel-screenshots COLLAPSED.png EXPANDED.png\n");
        return 2;
    }
    // The output names may be relative to where we were started.
    const std::string collapsed = vantrel::FullPathName(argv[1]);
    const std::string expanded = vantrel::FullPathName(argv[2]);
    const std::string started = vantrel::CurrentDirectory();
    const fs::path folder = MakeSampleFolder();
    vantrel::ChangeCurrentDirectory(folder.string());

    bool ok = false;
    {
        vantrel::QtHost host;
        vantrel::CBuilderDlg dialog("vantrel-builder");
        dialog.Create(host);
        host.Show();
        ok = Grab(*host.window(), collapsed.c_str());
        if (auto* toggle = qobject_cast<QPushButton*>(host.widget(vantrel::kIdTogglePanel))) {
            toggle->click();
        }
        ok = Grab(*host.window(), expanded.c_str()) && ok;
        // Escape ends the dialog without writing the settings back.
        dialog.UserPressEscape();
    }

    vantrel::ChangeCurrentDirectory(started);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return ok ? 0 : 1;
}
