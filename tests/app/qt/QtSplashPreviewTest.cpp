// The splash preview shows the raw colours and follows the file.
#include "QtBuilderTest.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vantrel {
namespace {

using test::Builder;

}  // namespace

namespace {

// A raw screen of four quarters, each one 15-bit colour; and the colours they show as.
struct Quarters {
    static constexpr std::uint16_t kPixels[4] = {0x001F, 0x03E0, 0x7C00, 0x4210};
    static constexpr QRgb kShown[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                                       qRgb(132, 132, 132)};
    static int At(int x, int y) { return (x < 120 ? 0 : 1) + (y < 80 ? 0 : 2); }
    static std::string Raw(int shift) {
        std::string raw;
        for (int y = 0; y < 160; ++y) {
            for (int x = 0; x < 240; ++x) {
                const std::uint16_t pixel = kPixels[(At(x, y) + shift) % 4];
                raw.push_back(static_cast<char>(pixel & 0xFF));
                raw.push_back(static_cast<char>(pixel >> 8));
            }
        }
        return raw;
    }
};

// The colour of each quarter where the widget drew its picture, read back from the screen.
QList<QRgb> QuarterColours(PictureWidget& widget) {
    const QImage drawn = widget.grab().toImage();
    const qreal ratio = drawn.devicePixelRatio();
    const QRect place = widget.PictureRect();
    QList<QRgb> colours;
    for (const QPointF at :
         {QPointF(0.25, 0.25), QPointF(0.75, 0.25), QPointF(0.25, 0.75), QPointF(0.75, 0.75)}) {
        const QPointF point(place.left() + place.width() * at.x(),
                            place.top() + place.height() * at.y());
        colours.push_back(drawn.pixel((point * ratio).toPoint()) & RGB_MASK);
    }
    return colours;
}

QList<QRgb> Expected(int shift) {
    QList<QRgb> colours;
    for (int quarter = 0; quarter < 4; ++quarter) {
        colours.push_back(Quarters::kShown[(quarter + shift) % 4] & RGB_MASK);
    }
    return colours;
}

}  // namespace

void QtBuilderTest::theSplashPreviewShowsTheRawColours() {
    Builder b;
    const std::string splash = b.folder.dir.write("s.raw", Quarters::Raw(0));
    b.host.SetChooserHook([&](const ChooserRequest&, QFileDialog&) {
        return std::optional(ChooserAnswer{{splash}, 1});
    });
    b.Click(kIdTogglePanel);
    auto* preview = static_cast<PictureWidget*>(b.host.widget(kIdSplashPreview));
    QVERIFY(preview && preview->isVisible());
    QVERIFY(preview->image().isNull());
    b.Click(kIdSplash);
    QCOMPARE(preview->image().size(), QSize(120, 80));
    QCOMPARE(QuarterColours(*preview), Expected(0));
    // Inside the options column, and about half the console's size at the desktop's scale.
    const QRect place = preview->PictureRect();
    QVERIFY(place.width() * 2 <= b.host.ScaleReferencePixels(240) + 2);
    QVERIFY(place.width() * 3 >= b.host.ScaleReferencePixels(240));
    QVERIFY(std::abs(place.width() * 2 - place.height() * 3) <= 3);

    // Changed while the window was in the background, shown once it is back.
    b.folder.dir.write("s.raw", Quarters::Raw(1));
    std::filesystem::last_write_time(
        splash, std::filesystem::last_write_time(splash) + std::chrono::seconds(10));
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QApplication::setActiveWindow(b.host.window());
    QTRY_COMPARE(QuarterColours(*preview), Expected(1));

    // A click shows the screen at full size, scaled as the desktop is.
    bool seen = false;
    b.host.SetPictureBoxHook([&](const PictureBoxRequest&, QDialog& box) {
        seen = true;
        PictureWidget& full = static_cast<PictureBox&>(box).picture();
        QCOMPARE(full.PictureRect().size(), QSize(240, 160));
        QCOMPARE(QuarterColours(full), Expected(1));
    });
    b.Click(kIdSplashPreview);
    QVERIFY(seen);
}

}  // namespace vantrel
