// Text, frames, controls and boxes are drawn whole, at every scale.
#include "QtBuilderTest.h"

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace vantrel {
namespace {

using test::Builder;
using test::Drop;
using test::WriteRom;

// Why a control's text would be cut short, or empty when it fits.
QString Clipped(QWidget* widget) {
    // Compares the text's width with the room the widget leaves for it, and the font's height with
    // the widget's. A label offers its whole width, a button only what the style leaves. Other
    // widgets count as fitting.
    const QFontMetrics metrics(widget->font());
    QString text;
    int room = widget->width();
    int needed = 0;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        text = label->text();
        needed = metrics.horizontalAdvance(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        text = button->text();
        QStyleOptionButton option;
        // Takes the rectangle, state and font metrics from the live button, so the style measures
        // this button and not a default one.
        option.initFrom(button);
        option.text = text;
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        // Check boxes and radio buttons lose room to their indicator, so each kind asks the style
        // for its own contents area.
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        if (qobject_cast<QCheckBox*>(button)) {
            contents = QStyle::SE_CheckBoxContents;
        } else if (qobject_cast<QRadioButton*>(button)) {
            contents = QStyle::SE_RadioButtonContents;
        }
        room = button->style()->subElementRect(contents, &option, button).width();
        needed = metrics.horizontalAdvance(text);
        if (contents == QStyle::SE_PushButtonContents && !button->icon().isNull()) {
            // The icon shares the contents area with the text: 40 pixels of text and an icon of 16
            // need 56.
            needed += button->iconSize().width();
        }
    } else {
        return {};
    }
    if (needed > room || metrics.height() > widget->height()) {
        return QStringLiteral("\"%1\" needs %2 x %3 in %4 x %5")
            .arg(text)
            .arg(needed)
            .arg(metrics.height())
            .arg(room)
            .arg(widget->height());
    }
    return {};
}

}  // namespace

void QtBuilderTest::japaneseAndAccentedTextIsDrawnWhole() {
    Builder b;
    const std::string name = "\u65e5\u672c\u306e\u30b2\u30fc\u30e0 (J).ngp";
    QVERIFY(Drop(b.List()->viewport(),
                 {QUrl::fromLocalFile(QString::fromStdString(WriteRom(b.folder.dir, name)))}));
    b.ClickRow(2);
    b.Click(kIdTogglePanel);
    auto* label = b.Get<QLabel>(kIdFileName);
    QCOMPARE(label->text(), QString::fromStdString(name));
    // Glyphs the label's font lacks come from another font, which may be taller. A laid out line
    // includes that height, while the metrics of the label's font alone would not.
    QTextLayout layout(label->text(), label->font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    QVERIFY2(label->contentsRect().height() >= std::ceil(line.height()),
             qPrintable(QStringLiteral("%1 high for a line of %2")
                            .arg(label->contentsRect().height())
                            .arg(line.height())));
    // A label made high enough for the text must not reach into its neighbours.
    for (const int other : {kIdEntrySize, kIdTotal, kIdBios2, kIdBiosGames}) {
        QVERIFY2(!label->geometry().intersects(b.host.widget(other)->geometry()),
                 qPrintable(QString::number(other)));
    }
}

void QtBuilderTest::controlsNeitherOverlapNorClip() {
    Builder b;
    const DialogTemplate tmpl = MakeBuilderTemplate();
    // The narrow state comes first because the window opens that way; the second pass opens the
    // panel once.
    for (const bool expanded : {false, true}) {
        if (expanded) {
            b.Click(kIdTogglePanel);
        }
        // Taken anew in each pass, since the toggle changes the window's width.
        const QRect client(QPoint(0, 0), b.host.window()->size());
        for (std::size_t i = 0; i < tmpl.controls.size(); ++i) {
            const ControlTemplate& c = tmpl.controls[i];
            // Widgets are found by their index in the template, because the host makes them in
            // that order; the id serves only for the message.
            QWidget* widget = b.host.widgetAt(i);
            const QString name =
                QStringLiteral("%1 (%2)").arg(c.id).arg(QString::fromStdString(c.text));
            // While the window is narrow, the controls of the right column lie outside it on
            // purpose, so they are held to the window only once it is expanded.
            if (expanded || c.x < kRightColumnX) {
                QVERIFY2(client.contains(widget->geometry()), qPrintable(name + " lies outside"));
            }
            const QString clipped = Clipped(widget);
            QVERIFY2(clipped.isEmpty(), qPrintable(name + ": " + clipped));
            // Group boxes surround other controls, so their overlaps are expected; their own place
            // and title have been checked above.
            if (c.kind == ControlKind::kGroupBox) {
                continue;
            }
            // Starting after i tests each pair once: four controls make six pairs.
            for (std::size_t j = i + 1; j < tmpl.controls.size(); ++j) {
                if (tmpl.controls[j].kind != ControlKind::kGroupBox) {
                    QVERIFY2(
                        !widget->geometry().intersects(b.host.widgetAt(j)->geometry()),
                        qPrintable(name + " overlaps " + QString::number(tmpl.controls[j].id)));
                }
            }
        }
    }
    // The right column really is beyond the narrow window before the toggle.
    b.Click(kIdTogglePanel);
    // The loop ended with the panel open, so the click above has closed it again.
    QVERIFY(b.host.widget(kIdTitle)->geometry().left() >= b.Width());
}

void QtBuilderTest::longNamesAndChosenFilesShowInFull() {
    Builder b;
    const std::string name = "A_Very_Long_File_Name_For_A_Game_(Europe)_(Rev_2).ngp";
    const std::string path = WriteRom(b.folder.dir, name);
    QVERIFY(Drop(b.List()->viewport(), {QUrl::fromLocalFile(QString::fromStdString(path))}));
    b.ClickRow(2);
    b.Click(kIdTogglePanel);
    auto* label = b.Get<QLabel>(kIdFileName);
    const QString full = QString::fromStdString(name);
    QVERIFY(label->text() != full);
    QVERIFY(label->text().contains(QChar(0x2026)));
    // The name is shortened in the middle, so "A_V" at the front and "ngp" at the end both stay
    // readable. The tooltip holds the full path.
    QVERIFY(label->text().startsWith(full.left(3)) && label->text().endsWith(full.right(3)));
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
    QCOMPARE(label->toolTip(), QString::fromStdString(path));

    const std::string splash = b.folder.dir.write("title.raw", std::string(76800, 's'));
    b.host.SetChooserHook([&](const ChooserRequest&, QFileDialog&) {
        return std::optional<ChooserAnswer>(ChooserAnswer{{splash}, 1});
    });
    // The first click turns the option on and takes its file from the hook; the second turns it
    // off, which must clear the tooltip too.
    b.Click(kIdSplash);
    QCOMPARE(b.Get<QCheckBox>(kIdSplash)->toolTip(), QString::fromStdString(splash));
    b.Click(kIdSplash);
    QVERIFY(b.Get<QCheckBox>(kIdSplash)->toolTip().isEmpty());

    // The add and remove pictures grow with the font, as their buttons do.
    auto* add = b.Get<QPushButton>(kIdAddFiles);
    QCOMPARE(add->iconSize().width(), b.host.ScaleReferencePixels(16));
    // An icon is not enlarged beyond its pictures, so the sizes agree only if one was made for
    // this scale.
    QCOMPARE(add->icon().actualSize(add->iconSize()), add->iconSize());
    QVERIFY(!(b.host.window()->windowFlags() & Qt::WindowMaximizeButtonHint));
}

void QtBuilderTest::framesAreWholeAtEveryScale() {
    // Run with QT_SCALE_FACTOR set (see CMakeLists.txt): 1, 1.25, 1.5, 1.75 and 2.
    Builder b;
    b.Click(kIdTogglePanel);
    // The grabbed image is in device pixels while widget geometry is in logical ones; the ratio
    // converts between them.
    const QImage image = b.host.window()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QColor background = b.host.window()->palette().color(QPalette::Window);
    // A frame pixel is nearly grey, with neighbouring channels less than 24 apart, and more than
    // 16 darker than the window. On a background of 240 a grey of 200 counts and one of 230 does
    // not. Points outside the image count as no frame.
    const auto isFrame = [&](QPoint at) {
        if (!image.rect().contains(at)) {
            return false;
        }
        const QColor c = image.pixelColor(at);
        const bool grey = std::abs(c.red() - c.green()) < 24 && std::abs(c.green() - c.blue()) < 24;
        return grey && qGray(c.rgb()) < qGray(background.rgb()) - 16;
    };
    const DialogTemplate tmpl = MakeBuilderTemplate();
    for (std::size_t i = 0; i < tmpl.controls.size(); ++i) {
        const ControlTemplate& c = tmpl.controls[i];
        // A picture is outlined round its picture (QtSplashViewsTest).
        if ((!(c.style & kStyleBorder) && c.kind != ControlKind::kGroupBox &&
             c.kind != ControlKind::kPushButton) ||
            c.kind == ControlKind::kPicture) {
            continue;
        }
        const QRect place = b.host.widgetAt(i)->geometry();
        // At a ratio of 1.25 a control from 10 to 60 covers 12.5 to 75. Its left edge is rounded
        // down to 12, and its last pixel is 75 - 1 = 74.
        const QRectF device(QPointF(place.topLeft()) * ratio, QSizeF(place.size()) * ratio);
        // Each side has a frame pixel among its outermost device pixels.
        const int reach = static_cast<int>(std::ceil(ratio)) + 2;
        const int midX = static_cast<int>(device.center().x());
        const int midY = static_cast<int>(device.center().y());
        const int left = static_cast<int>(std::floor(device.left()));
        const int top = static_cast<int>(std::floor(device.top()));
        const int right = static_cast<int>(std::ceil(device.right())) - 1;
        const int bottom = static_cast<int>(std::ceil(device.bottom())) - 1;
        // A group box's frame runs below its title, round the lower part.
        const int sideY = c.kind == ControlKind::kGroupBox
                              ? static_cast<int>(device.top() + device.height() * 0.75)
                              : midY;
        const struct {
            const char* side;
            QPoint from;
            QPoint step;
        } sides[] = {
            {"left", {left, sideY}, {1, 0}},
            {"right", {right, sideY}, {-1, 0}},
            {"top", {midX, top}, {0, 1}},
            {"bottom", {midX, bottom}, {0, -1}},
        };
        for (const auto& side : sides) {
            if (c.kind == ControlKind::kGroupBox && std::string(side.side) == "top") {
                continue;  // under the title, the line may sit lower
            }
            bool found = false;
            // Walks inwards from the edge along one line and stops at the first frame pixel, so a
            // frame lying deeper than the reach counts as missing.
            for (int k = 0; k <= reach && !found; ++k) {
                found = isFrame(side.from + side.step * k);
            }
            QVERIFY2(found, qPrintable(QStringLiteral("control %1: no %2 frame at scale %3")
                                           .arg(c.id)
                                           .arg(side.side)
                                           .arg(ratio)));
        }
    }
}

void QtBuilderTest::choosersAndTheDoneBoxFitTheScreen() {
    // Run again at QT_SCALE_FACTOR=2 (see CMakeLists.txt), where the screen is small.
    Builder b;
    const std::optional<WindowRect> area = b.host.AvailableArea();
    QVERIFY(area);
    const QRect screen(area->left, area->top, area->width, area->height);
    QRect chooserPlace;
    b.host.SetChooserHook([&](const ChooserRequest&, QFileDialog& chooser) {
        chooserPlace = chooser.geometry();
        // An empty answer cancels the save, so the test needs only the chooser's geometry and
        // nothing is built.
        return std::optional<ChooserAnswer>();
    });
    b.Click(kIdSave);
    // The rectangle starts out empty, so this also fails when the hook was not called.
    QVERIFY2(!chooserPlace.isEmpty() && screen.contains(chooserPlace),
             qPrintable(QStringLiteral("chooser %1x%2 on %3x%4")
                            .arg(chooserPlace.width())
                            .arg(chooserPlace.height())
                            .arg(screen.width())
                            .arg(screen.height())));

    // The longest "Done!" box the builder shows.
    std::string text = "Done!\nLeft out, as they no longer open:";
    // One line for each file the builder would name, with the long folder path in front, makes the
    // box both tall and wide.
    for (std::size_t i = 0; i < kMaxLeftOutShown; ++i) {
        text += "\n" + b.folder.dir.file("roms/A game of a long name (Europe) " +
                                         std::to_string(i) + ".ngp");
    }
    text += "\n... and 185 more";
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        seen = true;
        const QRect available = box->screen()->availableGeometry();
        // The frame includes the title bar, so the whole window has to fit and not just its
        // contents.
        QVERIFY2(available.contains(box->frameGeometry()),
                 qPrintable(QStringLiteral("box %1x%2 on %3x%4")
                                .arg(box->frameGeometry().width())
                                .arg(box->frameGeometry().height())
                                .arg(available.width())
                                .arg(available.height())));
        box->button(QMessageBox::Ok)->click();
    });
    b.host.ShowMessageBox({text, "Vantrel", MessageBoxIcon::kNone});
    QVERIFY(seen);

    // A long question keeps the lines laid out for the screen: Qt wraps them no more.
    const std::string question =
        "The image is 35,452,736 bytes, more than the 33,554,432 bytes (32 MiB) the console "
        "can address: what lies beyond cannot be reached.\nWrite it anyway?";
    // Reset, or the first box would satisfy the check for the second.
    seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        seen = true;
        // Qt gives the text label of a message box this object name; the label is not reachable
        // through a public accessor.
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        QTest::qWait(50);  // layout requests come and go
        QVERIFY(!label->wordWrap());
        const QRect available = box->screen()->availableGeometry();
        QVERIFY(available.contains(box->frameGeometry()));
        // Two thirds of the screen in whole numbers, with under one pixel of slack from rounding:
        // on a screen 800 wide the limit is 1603, so 534 passes (1602) and 535 does not (1605).
        QVERIFY(box->width() * 3 <= available.width() * 2 + 3);
        const QFontMetrics metrics(label->font());
        // With wrapping off, a line wider than the label would be cut, so each is measured on its
        // own.
        for (const QString& line : label->text().split(u'\n')) {
            QVERIFY2(metrics.horizontalAdvance(line) <= label->contentsRect().width(),
                     qPrintable(line));
        }
        // Line breaks may only take the place of spaces. With both turned into spaces the texts
        // must match, which shows that no word was lost or split.
        QCOMPARE(label->text().replace(u'\n', u' '),
                 QString::fromStdString(question).replace(u'\n', u' '));
        // Answers the question, so AskYesNo returns false below.
        box->button(QMessageBox::No)->click();
    });
    QVERIFY(!b.host.AskYesNo(
        {question, "Vantrel", MessageBoxIcon::kWarning, MessageBoxButtons::kYesNo}));
    QVERIFY(seen);
}

}  // namespace vantrel
