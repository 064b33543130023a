// The splash preview in the Qt window, read back from what the window draws: at half
// size, pixel for pixel, where it fits the column; the whole screen beside it while the
// pointer rests on it; reached with Tab and opened with Space. Run at QT_SCALE_FACTOR 1
// and 2 (see CMakeLists.txt).

#include <QApplication>
#include <QHelpEvent>
#include <QtTest>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "SplashScreens.h"
#include "TempDir.h"
#include "app/qt/PictureWidget.h"
#include "app/qt/QtHost.h"
#include "image/SplashPicture.h"
#include "ui/BuilderDlg.h"
#include "ui/ControlIds.h"

namespace vantrel {
namespace {

QColor At(const RgbPicture& picture, int x, int y) {
    const auto* rgb = picture.rgb.data() + static_cast<std::size_t>(y * picture.width + x) * 3;
    return QColor(rgb[0], rgb[1], rgb[2]);
}

// Every device pixel of the picture drawn at `place` (logical) in `drawn` is the colour of
// the picture's pixel it stands for; the first that is not, or nothing.
std::optional<QString> Mismatch(const QImage& drawn, const QRect& place,
                                const RgbPicture& picture) {
    const qreal ratio = drawn.devicePixelRatio();
    if (place.size() != QSize(picture.width, picture.height)) {
        return QStringLiteral("drawn at %1x%2").arg(place.width()).arg(place.height());
    }
    const QRect device(QPoint(qRound(place.left() * ratio), qRound(place.top() * ratio)),
                       QSize(qRound(place.width() * ratio), qRound(place.height() * ratio)));
    for (int y = device.top(); y <= device.bottom(); ++y) {
        for (int x = device.left(); x <= device.right(); ++x) {
            const int px = static_cast<int>((x - device.left()) / ratio);
            const int py = static_cast<int>((y - device.top()) / ratio);
            if (drawn.pixelColor(x, y) != At(picture, px, py)) {
                return QStringLiteral("device pixel %1,%2").arg(x).arg(y);
            }
        }
    }
    return std::nullopt;
}

// The builder on a settings file that names a splash screen, its column shown.
struct Builder {
    Builder() : saved(std::filesystem::current_path()) {
        std::filesystem::current_path(dir.path());
        dir.write("s.raw", test::ScatteredRawScreen());
        dir.write("NGP.ini", "[config]\nsplashfile=s.raw\n");
        dialog = std::make_unique<CBuilderDlg>("vantrel-builder");
        dialog->Create(host);
        host.Show();
        static_cast<void>(QTest::qWaitForWindowActive(host.window()));
        QTest::mouseClick(host.widget(kIdTogglePanel), Qt::LeftButton);
    }
    ~Builder() {
        dialog.reset();
        std::filesystem::current_path(saved);
    }
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    PictureWidget& Preview() const {
        return *static_cast<PictureWidget*>(host.widget(kIdSplashPreview));
    }

    test::TempDir dir;
    std::filesystem::path saved;
    QtHost host;
    std::unique_ptr<CBuilderDlg> dialog;
};

}  // namespace

class QtSplashViewsTest : public QObject {
    Q_OBJECT

  private slots:
    void thePreviewIsTheHalvedScreenPixelForPixelWhereItFits();
    void theWholeScreenShowsBesideItWhileThePointerRests();
    void tabReachesItAndSpaceOpensTheWholeScreen();
};

void QtSplashViewsTest::thePreviewIsTheHalvedScreenPixelForPixelWhereItFits() {
    Builder b;
    PictureWidget& preview = b.Preview();
    const RgbPicture& half = b.dialog->splashPreview();
    QCOMPARE(half.width, 120);
    QCOMPARE(half.height, 80);
    QCOMPARE(half, HalvedPicture(b.dialog->splashScreen()));
    // 120 x 80 logical pixels at any scale, each a sharp block of the halved screen.
    const QImage drawn = preview.grab().toImage();
    const auto mismatch = Mismatch(drawn, preview.PictureRect(), half);
    QVERIFY2(!mismatch, qPrintable(mismatch.value_or(QString())));
    // Outlined one logical pixel round, in one colour.
    const qreal ratio = drawn.devicePixelRatio();
    const QRect frame = preview.PictureRect().adjusted(-1, -1, 1, 1);
    const QColor outline = drawn.pixelColor((QPointF(frame.topLeft()) * ratio).toPoint());
    for (const QPoint corner : {frame.topRight(), frame.bottomLeft(), frame.bottomRight()}) {
        QCOMPARE(drawn.pixelColor((QPointF(corner) * ratio).toPoint()), outline);
    }
    QVERIFY(qGray(outline.rgb()) < qGray(preview.palette().color(QPalette::Window).rgb()));

    // The picture lies within the window and over no other control but its group box.
    const QRect shown(preview.mapTo(b.host.window(), frame.topLeft()), frame.size());
    QVERIFY(b.host.window()->rect().contains(shown));
    for (const auto& control : b.dialog->controls()) {
        QWidget* other = b.host.widget(control->id());
        if (control->id() == kIdSplashPreview || control->kind() == ControlKind::kGroupBox ||
            !other || !other->isVisible()) {
            continue;
        }
        QVERIFY2(!other->geometry().intersects(shown),
                 qPrintable(QStringLiteral("control %1 under the preview").arg(control->id())));
    }
}

void QtSplashViewsTest::theWholeScreenShowsBesideItWhileThePointerRests() {
    Builder b;
    PictureWidget& preview = b.Preview();
    QVERIFY(!preview.hoverView());
    const QPoint at = preview.PictureRect().center();
    QHelpEvent rest(QEvent::ToolTip, at, preview.mapToGlobal(at));
    QApplication::sendEvent(&preview, &rest);
    PictureWidget* view = preview.hoverView();
    QVERIFY(view);
    const QImage drawn = view->grab().toImage();
    const auto mismatch = Mismatch(drawn, view->PictureRect(), b.dialog->splashScreen());
    QVERIFY2(!mismatch, qPrintable(mismatch.value_or(QString())));
    // Beside the preview, where the pointer is not, and on the screen.
    const QRect control(preview.mapToGlobal(QPoint(0, 0)), preview.size());
    QVERIFY(!view->geometry().intersects(control));
    QVERIFY(view->screen()->availableGeometry().contains(view->geometry()));
    QVERIFY(view->testAttribute(Qt::WA_ShowWithoutActivating));

    // Gone once the pointer leaves, or the window is no longer the active one.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&preview, &leave);
    QVERIFY(!preview.hoverView());
    QApplication::sendEvent(&preview, &rest);
    QVERIFY(preview.hoverView());
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&preview, &deactivate);
    QVERIFY(!preview.hoverView());
    // Unticked, the preview shows nothing and brings nothing up.
    QTest::mouseClick(b.host.widget(kIdSplash), Qt::LeftButton);
    QVERIFY(preview.image().isNull());
    QApplication::sendEvent(&preview, &rest);
    QVERIFY(!preview.hoverView());
}

void QtSplashViewsTest::tabReachesItAndSpaceOpensTheWholeScreen() {
    Builder b;
    PictureWidget& preview = b.Preview();
    const QImage idle = preview.grab().toImage();
    // "BIOS games" is off with no BIOS: from "GameGear BIOS", Tab goes to the preview.
    b.host.widget(kIdBios2)->setFocus();
    QTRY_COMPARE(b.dialog->focus(), kIdBios2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&preview));
    QCOMPARE(b.dialog->focus(), kIdSplashPreview);
    // The focus shows in the highlight colour round the picture.
    const QImage focused = preview.grab().toImage();
    QVERIFY(focused != idle);
    const QPoint ring = preview.PictureRect().topLeft() - QPoint(2, 2);
    QCOMPARE(focused.pixelColor((QPointF(ring) * focused.devicePixelRatio()).toPoint()),
             preview.palette().color(QPalette::Highlight));

    int boxes = 0;
    b.host.SetPictureBoxHook([&](const PictureBoxRequest& request, QDialog& box) {
        ++boxes;
        QCOMPARE(request.picture, b.dialog->splashScreen());
        QCOMPARE(static_cast<PictureBox&>(box).picture().PictureRect().size(), QSize(240, 160));
    });
    QTest::keyClick(&preview, Qt::Key_Space);
    QTest::keyClick(&preview, Qt::Key_Return);
    QCOMPARE(boxes, 2);
}

}  // namespace vantrel

QTEST_MAIN(vantrel::QtSplashViewsTest)
#include "QtSplashViewsTest.moc"
