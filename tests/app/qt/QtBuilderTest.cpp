// The builder's dialog in the Qt window, driven with clicks, keys and drops, from a
// settings file in a fresh folder that is the current directory.

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ProfileReads.h"
#include "TempDir.h"
#include "app/qt/QtHost.h"
#include "platform/ProfileFile.h"
#include "ui/BuilderApp.h"
#include "ui/BuilderDlg.h"
#include "ui/BuilderTemplate.h"
#include "ui/ControlIds.h"

namespace vantrel {
namespace {

using test::ReadProfileInt;
using test::ReadProfileString;
using test::WriteProfileString;

constexpr char kAppName[] = "vantrel-builder";

// A ROM of its own bytes; the builder only reads and copies it.
std::string WriteRom(const test::TempDir& dir, const std::string& name) {
    std::string bytes(16, 'h');
    bytes += name;
    bytes.resize(4096, 'r');
    return dir.write(name, bytes);
}

// A folder with two remembered ROMs and the emulator image, as the current directory.
class Folder {
  public:
    Folder() : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir.path());
        const std::string alpha = WriteRom(dir, "Alpha_(J).ngp");
        const std::string beta = WriteRom(dir, "Beta.ws");
        dir.write("vantrel.gba", std::string(1024, 'e'));
        dir.write("NGP.ini",
                  "[config]\nsavelist=1\n[romlist]\ncount=2\n0=" + alpha + "\n1=" + beta + "\n");
    }
    ~Folder() { std::filesystem::current_path(saved_); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string Ini() const { return test::ReadFile(dir.file("NGP.ini")); }

    test::TempDir dir;

  private:
    std::filesystem::path saved_;
};

// The builder's dialog, started and shown.
struct Builder {
    Builder() : dialog(std::make_unique<CBuilderDlg>(kAppName)) {
        dialog->Create(host);
        host.Show();
        static_cast<void>(QTest::qWaitForWindowActive(host.window()));
    }
    ~Builder() { dialog.reset(); }
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    template <typename T>
    T* Get(int id) const {
        return qobject_cast<T*>(host.widget(id));
    }
    QListWidget* List() const { return Get<QListWidget>(kIdRomList); }
    QStringList Rows() const {
        QStringList rows;
        for (int i = 0; i < List()->count(); ++i) {
            rows.push_back(List()->item(i)->text());
        }
        return rows;
    }
    void Click(int id) const { QTest::mouseClick(host.widget(id), Qt::LeftButton); }
    void ClickRow(int row) const {
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                          List()->visualItemRect(List()->item(row)).center());
    }
    int Width() const { return host.window()->width(); }

    Folder folder;
    QtHost host;
    std::unique_ptr<CBuilderDlg> dialog;
};

bool Drop(QWidget* target, const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return enter.isAccepted() && drop.isAccepted();
}

// A double click as a mouse makes it; QTest's own sends the second press alone.
void DoubleClick(QWidget* target, QPoint at) {
    QTest::mousePress(target, Qt::LeftButton, {}, at);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    QTest::mouseDClick(target, Qt::LeftButton, {}, at);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
}

void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, key, modifiers);
}

// Why a control's text would be cut short, or empty when it fits.
QString Clipped(QWidget* widget) {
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
        option.initFrom(button);
        option.text = text;
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        if (qobject_cast<QCheckBox*>(button)) {
            contents = QStyle::SE_CheckBoxContents;
        } else if (qobject_cast<QRadioButton*>(button)) {
            contents = QStyle::SE_RadioButtonContents;
        }
        room = button->style()->subElementRect(contents, &option, button).width();
        needed = metrics.horizontalAdvance(text);
        if (contents == QStyle::SE_PushButtonContents && !button->icon().isNull()) {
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

class QtBuilderTest : public QObject {
    Q_OBJECT

  private slots:
    void opensNarrowAndCentredOnTheRememberedList();
    void columnToggles();
    void filesDropOnTheListOnly();
    void titleChangesWhenTheFocusLeaves();
    void buildAnswersThroughTheHooksAndCloses();
    void escapeLeavesTheSettingsAndCloseSavesThem();
    void controlsNeitherOverlapNorClip();
};

void QtBuilderTest::opensNarrowAndCentredOnTheRememberedList() {
    Builder b;
    QWidget* window = b.host.window();
    QCOMPARE(window->windowTitle(), QStringLiteral("Vantrel"));
    QVERIFY(!window->windowIcon().isNull());
    QCOMPARE(b.Rows(), QStringList({"Alpha", "Beta"}));
    QCOMPARE(b.List()->currentRow(), 0);
    QCOMPARE(b.Get<QPushButton>(kIdTogglePanel)->text(), QStringLiteral("More >>"));
    QVERIFY(!b.Get<QPushButton>(kIdAddFiles)->icon().isNull());

    const int full = (MakeBuilderTemplate().width * b.host.baseUnits().x + 2) / 4;
    QCOMPARE(b.Width(), full - b.host.ScaleReferencePixels(kPanelWidth));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(std::abs(window->geometry().center().x() - screen.center().x()) <= 1);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(b.List()));
    QCOMPARE(b.dialog->focus(), kIdRomList);
}

void QtBuilderTest::columnToggles() {
    Builder b;
    const QRect narrow = b.host.window()->geometry();
    const int panel = b.host.ScaleReferencePixels(kPanelWidth);

    b.Click(kIdTogglePanel);
    QCOMPARE(b.host.window()->geometry(),
             QRect(narrow.left(), narrow.top(), narrow.width() + panel, narrow.height()));
    QCOMPARE(b.Get<QPushButton>(kIdTogglePanel)->text(), QStringLiteral("<< Hide"));

    // A double click on a game toggles too.
    DoubleClick(b.List()->viewport(), b.List()->visualItemRect(b.List()->item(1)).center());
    QCOMPARE(b.host.window()->geometry(), narrow);
    QVERIFY(!b.dialog->panelExpanded());
    QCOMPARE(b.List()->currentRow(), 1);
}

void QtBuilderTest::filesDropOnTheListOnly() {
    Builder b;
    const QUrl gamma =
        QUrl::fromLocalFile(QString::fromStdString(WriteRom(b.folder.dir, "Gamma.ngp")));
    const QUrl delta =
        QUrl::fromLocalFile(QString::fromStdString(WriteRom(b.folder.dir, "Delta.ngp")));
    QWidget* viewport = b.List()->viewport();

    QVERIFY(!Drop(b.host.widget(kIdTitle), {gamma}));
    QVERIFY(!Drop(b.host.widget(kIdSave), {gamma}));
    QVERIFY(!Drop(viewport, {gamma, QUrl("ftp://example.com/Delta.ngp")}));
    QCOMPARE(b.Rows(), QStringList({"Alpha", "Beta"}));

    QVERIFY(Drop(viewport, {gamma, delta}));
    QCOMPARE(b.Rows(), QStringList({"Alpha", "Beta", "Gamma", "Delta"}));
    QCOMPARE(b.dialog->Item<ListBox>(kIdRomList).GetCount(), 4);
}

void QtBuilderTest::titleChangesWhenTheFocusLeaves() {
    Builder b;
    b.Click(kIdTogglePanel);
    auto* title = b.Get<QLineEdit>(kIdTitle);
    QCOMPARE(title->text(), QStringLiteral("Alpha"));

    b.Click(kIdTitle);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(title));
    PressKey(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(title, QStringLiteral("Zed Quest"));
    QCOMPARE(b.dialog->GetDlgItem(kIdTitle)->Text(), std::string("Zed Quest"));

    // Enter neither stores the title nor builds nor closes.
    PressKey(Qt::Key_Return);
    QCOMPARE(b.Rows(), QStringList({"Alpha", "Beta"}));
    QCOMPARE(title->text(), QStringLiteral("Zed Quest"));
    QVERIFY(b.host.window()->isVisible());

    // Leaving the field stores it in the row.
    b.ClickRow(0);
    QCOMPARE(b.Rows(), QStringList({"Zed Quest", "Beta"}));
    QCOMPARE(b.List()->currentRow(), 0);
    QCOMPARE(b.dialog->focus(), kIdRomList);
}

void QtBuilderTest::buildAnswersThroughTheHooksAndCloses() {
    Builder b;
    const std::string output = b.folder.dir.file("out.gba");
    std::vector<ChooserRequest> choosers;
    QStringList filters;
    b.host.SetChooserHook([&](const ChooserRequest& request, QFileDialog& chooser) {
        choosers.push_back(request);
        filters = chooser.nameFilters();
        return std::optional<ChooserAnswer>(ChooserAnswer{{output}, 1});
    });
    std::vector<MessageBoxRequest> boxes;
    b.host.SetMessageBoxHook([&](const MessageBoxRequest& box) { boxes.push_back(box); });

    b.Click(kIdSave);
    QCOMPARE(choosers.size(), std::size_t{1});
    QVERIFY(choosers.front().save);
    QCOMPARE(choosers.front().fileName, std::string("NGP.GBA"));
    QCOMPARE(filters, QStringList({"*.GBA (*.GBA *.gba)", "*.* (*)"}));
    QCOMPARE(boxes.size(), std::size_t{1});
    QCOMPARE(boxes.front().text, std::string("Done!"));
    QCOMPARE(boxes.front().caption, std::string("Vantrel"));

    // The close comes once the click is done, and saves the settings first.
    QTRY_VERIFY(b.dialog->ended());
    QVERIFY(!b.host.window()->isVisible());
    QVERIFY(std::filesystem::file_size(output) > 1024);
    const std::string ini = b.folder.dir.file("NGP.ini");
    QCOMPARE(ReadProfileString("romlist", "count", "", 64, ini), std::string("2"));
    QCOMPARE(ReadProfileString("romlist", "1", "", 512, ini), b.folder.dir.file("Beta.ws"));
    QCOMPARE(ReadProfileString("config", "biosgames", "<none>", 64, ini), std::string("0"));
}

void QtBuilderTest::escapeLeavesTheSettingsAndCloseSavesThem() {
    // The program's own path: the application runs the dialog in the host's loop.
    struct Case {
        const char* what;
        bool escape;
        bool saved;
    };
    for (const Case c : {Case{"escape", true, false}, Case{"close box", false, true}}) {
        Folder folder;
        const std::string before = folder.Ini();
        QtHost host;
        QTimer::singleShot(0, [&host, c] {
            if (c.escape) {
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus ? focus : host.window(), Qt::Key_Escape);
            } else {
                host.window()->close();
            }
        });
        CBuilderApp app(kAppName, host);
        QVERIFY2(!app.InitInstance(), c.what);
        QVERIFY2(!host.window()->isVisible(), c.what);
        QVERIFY2((folder.Ini() != before) == c.saved, c.what);
    }
}

void QtBuilderTest::controlsNeitherOverlapNorClip() {
    Builder b;
    const DialogTemplate tmpl = MakeBuilderTemplate();
    for (const bool expanded : {false, true}) {
        if (expanded) {
            b.Click(kIdTogglePanel);
        }
        const QRect client(QPoint(0, 0), b.host.window()->size());
        for (std::size_t i = 0; i < tmpl.controls.size(); ++i) {
            const ControlTemplate& c = tmpl.controls[i];
            QWidget* widget = b.host.widgetAt(i);
            const QString name =
                QStringLiteral("%1 (%2)").arg(c.id).arg(QString::fromStdString(c.text));
            if (expanded || c.x < kRightColumnX) {
                QVERIFY2(client.contains(widget->geometry()), qPrintable(name + " lies outside"));
            }
            const QString clipped = Clipped(widget);
            QVERIFY2(clipped.isEmpty(), qPrintable(name + ": " + clipped));
            if (c.kind == ControlKind::kGroupBox) {
                continue;
            }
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
    QVERIFY(b.host.widget(kIdTitle)->geometry().left() >= b.Width());
}

}  // namespace vantrel

QTEST_MAIN(vantrel::QtBuilderTest)
#include "QtBuilderTest.moc"
