// Renders the builder's window, collapsed and expanded, for the documentation:
// vantrel-screenshots COLLAPSED.png EXPANDED.png [HOVER.png [BOX.png]]
// It starts the real dialog on a settings file of its own, in a folder of its own,
// with a few made-up ROM files in the list and a made-up splash screen. HOVER.png is
// the expanded window with the pointer resting on the splash preview, BOX.png the box a
// click on the preview opens.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "app/qt/PictureWidget.h"
#include "app/qt/QtHost.h"
#include "image/SplashPicture.h"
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

// A raw splash screen: an evening sky over hills, a sun and a band of tiles, with
// edges one pixel thin, so the preview's halving shows.
std::string SampleSplash() {
    std::string raw;
    const auto put = [&raw](int r, int g, int b) {
        const int pixel = (r >> 3) | (g >> 3) << 5 | (b >> 3) << 10;
        raw.push_back(static_cast<char>(pixel & 0xFF));
        raw.push_back(static_cast<char>(pixel >> 8));
    };
    for (int y = 0; y < vantrel::kSplashHeight; ++y) {
        for (int x = 0; x < vantrel::kSplashWidth; ++x) {
            const int dx = x - 176;
            const int dy = y - 52;
            const int hill = 112 + (x % 80 < 40 ? x % 40 : 40 - x % 40) / 2;
            if (dx * dx + dy * dy < 22 * 22) {
                put(255, 232, 96);
            } else if (y > 132 && y < 148) {
                const bool tile = (x / 8 + y / 8) % 2 == 0;
                put(tile ? 64 : 232, tile ? 48 : 224, tile ? 160 : 240);
            } else if (y >= hill) {
                put(32, 96 + (y - hill), 48);
            } else {
                put(40 + y, 56 + y / 2, 160 - y / 2);
            }
        }
    }
    return raw;
}

// A folder with the ROMs, a splash screen and an NGP.ini that remembers them.
fs::path MakeSampleFolder() {
    std::random_device seed;
    fs::path folder = fs::temp_directory_path() / ("vantrel-screenshots-" + std::to_string(seed()));
    fs::create_directories(folder / "roms");
    WriteFile(folder / "splash.raw", SampleSplash());
    std::string ini = "[config]\nsavelist=1\nsplashfile=splash.raw\n[romlist]\ncount=" +
                      std::to_string(std::size(kRoms)) + "\n";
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

// The window with the view the pointer's rest on the preview brings up, as the screen
// shows the two together, on the window's face colour around them.
bool GrabHover(vantrel::QtHost& host, const char* path) {
    auto* preview = static_cast<vantrel::PictureWidget*>(host.widget(vantrel::kIdSplashPreview));
    const QPoint at = preview->rect().center();
    QHelpEvent rest(QEvent::ToolTip, at, preview->mapToGlobal(at));
    QApplication::sendEvent(preview, &rest);
    QApplication::processEvents();
    QWidget* view = preview->hoverView();
    if (!view) {
        std::fprintf(stderr, "no view of the splash screen\n");
        return false;
    }
    QWidget& window = *host.window();
    const QRect both = window.geometry().united(view->geometry());
    const QPixmap shown = window.grab();
    QPixmap canvas(both.size() * shown.devicePixelRatio());
    canvas.setDevicePixelRatio(shown.devicePixelRatio());
    canvas.fill(window.palette().color(QPalette::Window));
    QPainter painter(&canvas);
    painter.drawPixmap(window.geometry().topLeft() - both.topLeft(), shown);
    painter.drawPixmap(view->geometry().topLeft() - both.topLeft(), view->grab());
    painter.end();
    if (!canvas.save(QString::fromLocal8Bit(path), "PNG")) {
        std::fprintf(stderr, "can't write %s\n", path);
        return false;
    }
    return true;
}

// The box a click on the preview shows, as it opens.
bool GrabBox(vantrel::QtHost& host, const char* path) {
    bool ok = false;
    host.SetPictureBoxHook([&](const vantrel::PictureBoxRequest&, QDialog& box) {
        box.show();
        ok = Grab(box, path);
    });
    QWidget* preview = host.widget(vantrel::kIdSplashPreview);
    const QPointF at = QRectF(preview->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, preview->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, preview->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(preview, &press);
    QApplication::sendEvent(preview, &release);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3 || argc > 5) {
        std::fprintf(
            stderr,
            "usage: vantrel-screenshots COLLAPSED.png EXPANDED.png [HOVER.png [BOX.png]]\n");
        return 2;
    }
    // The output names may be relative to where we were started.
    const std::string collapsed = vantrel::FullPathName(argv[1]);
    const std::string expanded = vantrel::FullPathName(argv[2]);
    const std::string hover = argc >= 4 ? vantrel::FullPathName(argv[3]) : std::string();
    const std::string box = argc == 5 ? vantrel::FullPathName(argv[4]) : std::string();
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
        if (!hover.empty()) {
            ok = GrabHover(host, hover.c_str()) && ok;
        }
        if (!box.empty()) {
            ok = GrabBox(host, box.c_str()) && ok;
        }
        // Escape ends the dialog without writing the settings back.
        dialog.UserPressEscape();
    }

    vantrel::ChangeCurrentDirectory(started);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return ok ? 0 : 1;
}
