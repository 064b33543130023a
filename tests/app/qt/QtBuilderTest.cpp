// The builder's dialog in the Qt window, driven with clicks, keys and drops, from a
// settings file in a fresh folder that is the current directory.

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ArchiveMaker.h"
#include "ProfileReads.h"
#include "TempDir.h"
#include "app/qt/PictureWidget.h"
#include "app/qt/QtDialogs.h"
#include "app/qt/QtHost.h"
#include "app/qt/UpDownWidget.h"
#include "formats/profile/ProfileFile.h"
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
    void archivesAndFoldersDropOnTheList();
    void titleChangesWhenTheFocusLeaves();
    void buildAnswersThroughTheHooksAndCloses();
    void escapeLeavesTheSettingsAndCloseSavesThem();
    void controlsNeitherOverlapNorClip();
    void keyboardReachesWhatIsSeenAndNothingElse();
    void theViewShowsTheListBoxSelectionOnly();
    void longNamesAndChosenFilesShowInFull();
    void messageBoxesShowTheirCaption();
    void framesAreWholeAtEveryScale();
    void keyboardFocusShowsOnTheListAndTheArrows();
    void choosersAndTheDoneBoxFitTheScreen();
    void everyControlHasANameAndItsRole();
    void deleteRemovesTheSelectedGame();
    void japaneseAndAccentedTextIsDrawnWhole();
    void theSplashPreviewShowsTheRawColours();
};

void QtBuilderTest::japaneseAndAccentedTextIsDrawnWhole() {
    Builder b;
    const std::string name = "\u65e5\u672c\u306e\u30b2\u30fc\u30e0 (J).ngp";
    QVERIFY(Drop(b.List()->viewport(),
                 {QUrl::fromLocalFile(QString::fromStdString(WriteRom(b.folder.dir, name)))}));
    b.ClickRow(2);
    b.Click(kIdTogglePanel);
    auto* label = b.Get<QLabel>(kIdFileName);
    QCOMPARE(label->text(), QString::fromStdString(name));
    QTextLayout layout(label->text(), label->font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    QVERIFY2(label->contentsRect().height() >= std::ceil(line.height()),
             qPrintable(QStringLiteral("%1 high for a line of %2")
                            .arg(label->contentsRect().height())
                            .arg(line.height())));
    for (const int other : {kIdEntrySize, kIdTotal, kIdBios2, kIdBiosGames}) {
        QVERIFY2(!label->geometry().intersects(b.host.widget(other)->geometry()),
                 qPrintable(QString::number(other)));
    }
}

void QtBuilderTest::everyControlHasANameAndItsRole() {
    Builder b;
    b.Click(kIdTogglePanel);
    const auto read = [](QWidget* widget) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        return std::pair{face ? face->role() : QAccessible::NoRole,
                         face ? face->text(QAccessible::Name) : QString()};
    };
    const DialogTemplate tmpl = MakeBuilderTemplate();
    for (std::size_t i = 0; i < tmpl.controls.size(); ++i) {
        const ControlTemplate& c = tmpl.controls[i];
        if (c.kind == ControlKind::kStatic || c.kind == ControlKind::kGroupBox) {
            continue;
        }
        const auto [role, name] = read(b.host.widgetAt(i));
        QVERIFY2(!name.isEmpty(), qPrintable(QStringLiteral("control %1 has no name").arg(c.id)));
        if (c.kind == ControlKind::kRadioButton) {
            QVERIFY2(role == QAccessible::RadioButton,
                     qPrintable(QStringLiteral("%1 is no radio button").arg(name)));
        }
    }
    QCOMPARE(read(b.host.widget(kIdAddFiles)).second, QStringLiteral("Add files..."));
    QCOMPARE(read(b.host.widget(kIdRemove)).second, QStringLiteral("Remove"));
    QCOMPARE(read(b.host.widget(kIdRomList)).second, QStringLiteral("Games"));
    QCOMPARE(read(b.host.widget(kIdTitle)).second, QStringLiteral("Title"));
    QCOMPARE(read(b.host.widget(kIdSms)),
             std::pair(QAccessible::RadioButton, QStringLiteral("SMS")));
    auto* arrows = static_cast<UpDownWidget*>(b.host.widget(kIdMove));
    QCOMPARE(read(&arrows->upButton()).second, QStringLiteral("Move up"));
    QCOMPARE(read(&arrows->downButton()).second, QStringLiteral("Move down"));
    for (const int id : {kIdAddFiles, kIdRemove, kIdMove}) {
        QVERIFY2(!b.host.widget(id)->toolTip().isEmpty(), qPrintable(QString::number(id)));
    }
}

void QtBuilderTest::deleteRemovesTheSelectedGame() {
    Builder b;
    b.ClickRow(0);
    PressKey(Qt::Key_Delete);
    QCOMPARE(b.Rows(), QStringList({"Beta"}));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(b.List()));
    QCOMPARE(b.dialog->totalBytes(), b.dialog->EntryAt(0)->size);
}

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
    QWidget* window = b.host.window();
    const QRect screen = window->screen()->availableGeometry();
    const int panel = b.host.ScaleReferencePixels(kPanelWidth);
    // With room on its right the window widens to the right.
    window->move(screen.left() + 10, screen.top() + 20);
    QTRY_COMPARE(b.dialog->GetWindowRect().left, window->geometry().left());
    const QRect narrow = window->geometry();

    b.Click(kIdTogglePanel);
    QCOMPARE(window->geometry(),
             QRect(narrow.left(), narrow.top(), narrow.width() + panel, narrow.height()));
    QCOMPARE(b.Get<QPushButton>(kIdTogglePanel)->text(), QStringLiteral("<< Hide"));

    // A double click on a game toggles too.
    DoubleClick(b.List()->viewport(), b.List()->visualItemRect(b.List()->item(1)).center());
    QCOMPARE(window->geometry(), narrow);
    QVERIFY(!b.dialog->panelExpanded());
    QCOMPARE(b.List()->currentRow(), 1);

    // Near the right edge of the screen it moves left just enough to stay whole,
    // frame and all.
    window->move(screen.right() + 1 - window->frameGeometry().width() - 5, narrow.top());
    QTRY_COMPARE(window->frameGeometry().right(), screen.right() - 5);
    QTRY_COMPARE(b.dialog->GetWindowRect().left, window->geometry().left());
    b.Click(kIdTogglePanel);
    QCOMPARE(window->frameGeometry().right(), screen.right());
    QCOMPARE(window->width(), narrow.width() + panel);
    QCOMPARE(b.dialog->GetWindowRect().left, window->geometry().left());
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

void QtBuilderTest::archivesAndFoldersDropOnTheList() {
    Builder b;
    const auto url = [](const std::string& path) {
        return QUrl::fromLocalFile(QString::fromStdString(path));
    };
    const std::string zip = b.folder.dir.write(
        "Pair.zip", test::MakeZip({{"Two.ngp", std::string(40, 't')}, {"One.ws", "one"}}));
    b.folder.dir.write("games/Game 10.ngp", "ten");
    b.folder.dir.write("games/inner/Game 9.ngp.gz", test::MakeGzip("nine"));
    b.folder.dir.write("games/notes.txt", "not a ROM");
    QVERIFY(Drop(b.List()->viewport(), {url(zip), url(b.folder.dir.file("games"))}));
    QCOMPARE(b.Rows(), QStringList({"Alpha", "Beta", "Two", "One", "Game 10", "Game 9"}));
    QCOMPARE(b.dialog->Item<ListBox>(kIdRomList).GetCount(), 6);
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

void QtBuilderTest::keyboardReachesWhatIsSeenAndNothingElse() {
    Builder b;
    int choosers = 0;
    b.host.SetChooserHook([&choosers](const ChooserRequest&, QFileDialog&) {
        ++choosers;
        return std::optional<ChooserAnswer>();
    });
    const auto focusAfter = [&](Qt::Key key, int times) {
        std::vector<int> seen;
        for (int i = 0; i < times; ++i) {
            PressKey(key);
            seen.push_back(b.dialog->focus());
            if (QApplication::focusWidget() != b.host.widget(b.dialog->focus())) {
                seen.push_back(-1);  // the window and the dialog disagree
            }
        }
        return seen;
    };
    // With the column hidden, Tab goes round the left column only.
    const std::vector<int> left{kIdAddFiles,    kIdRemove, kIdSort,   kIdRememberList,
                                kIdTogglePanel, kIdSave,   kIdRomList};
    QCOMPARE(focusAfter(Qt::Key_Tab, 7), left);
    // Six Tabs and a word rename nothing, and Space toggles nothing unseen.
    focusAfter(Qt::Key_Tab, 6);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("oops"));
    PressKey(Qt::Key_Space);  // on "Save ...": the chooser, cancelled
    QCOMPARE(choosers, 1);
    QCOMPARE(b.Rows(), QStringList({"Alpha", "Beta"}));
    QCOMPARE(b.dialog->GetDlgItem(kIdTitle)->Text(), std::string("Alpha"));
    QCOMPARE(b.dialog->Item<Button>(kIdPalTiming).GetCheck(), 0);

    // With it shown, the radio groups are reached with Tab and chosen with the arrows.
    b.Click(kIdTogglePanel);  // the focus is on the button
    PressKey(Qt::Key_Tab);
    QCOMPARE(b.dialog->focus(), kIdTitle);
    QCOMPARE(focusAfter(Qt::Key_Tab, 4),
             (std::vector<int>{kIdPalTiming, kIdFollowSprite, kIdFollowValue, kIdSplash}));
    PressKey(Qt::Key_Backtab);
    PressKey(Qt::Key_Backtab);
    QCOMPARE(focusAfter(Qt::Key_Down, 1), std::vector<int>{kIdFollowMem});
    QVERIFY(b.Get<QRadioButton>(kIdFollowMem)->isChecked());
    QVERIFY(!b.Get<QRadioButton>(kIdFollowSprite)->isChecked());
    QCOMPARE(focusAfter(Qt::Key_Tab, 3), (std::vector<int>{kIdFollowValue, kIdSplash, kIdSms}));
    QCOMPARE(focusAfter(Qt::Key_Down, 2), (std::vector<int>{kIdSms2, kIdGameGear}));
    QCOMPARE(focusAfter(Qt::Key_Up, 1), std::vector<int>{kIdSms2});
    QVERIFY(b.Get<QRadioButton>(kIdSms2)->isChecked());
    QVERIFY(!b.Get<QRadioButton>(kIdGameGear)->isChecked());
    // Leaving the row stores what the keys chose.
    b.ClickRow(1);
    QCOMPARE(b.dialog->EntryAt(0)->flags, kFlagSms2 | kFlagFollowMem);
}

void QtBuilderTest::theViewShowsTheListBoxSelectionOnly() {
    Builder b;
    QListWidget* list = b.List();
    const auto shown = [list] {
        const auto items = list->selectedItems();
        return items.size() == 1 ? list->row(items.front()) : -static_cast<int>(items.size()) - 1;
    };
    b.ClickRow(1);
    QCOMPARE(b.dialog->Item<ListBox>(kIdRomList).GetCurSel(), 1);
    const QPoint selected = list->visualItemRect(list->item(1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, selected);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(selected.x(), list->viewport()->height() - 2));
    PressKey(Qt::Key_Space, Qt::ControlModifier);
    QTest::qWait(0);
    QCOMPARE(shown(), 1);
    QCOMPARE(b.dialog->Item<ListBox>(kIdRomList).GetCurSel(), 1);
    QCOMPARE(b.dialog->currentIndex(), 1);
    // Keys still move the one selection.
    PressKey(Qt::Key_Up);
    QTest::qWait(0);
    QCOMPARE(shown(), 0);
    QCOMPARE(b.dialog->currentIndex(), 0);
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
    QVERIFY(label->text().startsWith(full.left(3)) && label->text().endsWith(full.right(3)));
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
    QCOMPARE(label->toolTip(), QString::fromStdString(path));

    const std::string splash = b.folder.dir.write("title.raw", std::string(76800, 's'));
    b.host.SetChooserHook([&](const ChooserRequest&, QFileDialog&) {
        return std::optional<ChooserAnswer>(ChooserAnswer{{splash}, 1});
    });
    b.Click(kIdSplash);
    QCOMPARE(b.Get<QCheckBox>(kIdSplash)->toolTip(), QString::fromStdString(splash));
    b.Click(kIdSplash);
    QVERIFY(b.Get<QCheckBox>(kIdSplash)->toolTip().isEmpty());

    // The add and remove pictures grow with the font, as their buttons do.
    auto* add = b.Get<QPushButton>(kIdAddFiles);
    QCOMPARE(add->iconSize().width(), b.host.ScaleReferencePixels(16));
    QCOMPARE(add->icon().actualSize(add->iconSize()), add->iconSize());
    QVERIFY(!(b.host.window()->windowFlags() & Qt::WindowMaximizeButtonHint));
}

void QtBuilderTest::messageBoxesShowTheirCaption() {
    Builder b;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        seen = true;
        QFont bold = box->font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        // Room for the caption beside a title bar's icon and three buttons.
        QVERIFY(box->width() >=
                metrics.horizontalAdvance(box->windowTitle()) + 4 * metrics.height());
        QVERIFY(box->width() >= MessageBoxCaptionWidth(*box));
        QVERIFY(!(box->windowFlags() & Qt::WindowMaximizeButtonHint));
        box->button(QMessageBox::Ok)->click();
    });
    b.host.ShowMessageBox({"Done!", "Vantrel", MessageBoxIcon::kNone});
    QVERIFY(seen);
}

void QtBuilderTest::framesAreWholeAtEveryScale() {
    // Run with QT_SCALE_FACTOR set (see CMakeLists.txt): 1, 1.25, 1.5, 1.75 and 2.
    Builder b;
    b.Click(kIdTogglePanel);
    const QImage image = b.host.window()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QColor background = b.host.window()->palette().color(QPalette::Window);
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
        // A picture is framed where its picture goes (QtSplashPreviewTest).
        if ((!(c.style & kStyleBorder) && c.kind != ControlKind::kGroupBox &&
             c.kind != ControlKind::kPushButton) ||
            c.kind == ControlKind::kPicture) {
            continue;
        }
        const QRect place = b.host.widgetAt(i)->geometry();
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

void QtBuilderTest::keyboardFocusShowsOnTheListAndTheArrows() {
    Builder b;
    auto* arrows = static_cast<UpDownWidget*>(b.host.widget(kIdMove));
    const auto looks = [](QWidget* widget) { return widget->grab().toImage(); };
    // Dots in the highlight's text colour along the top of the current row.
    const auto dots = [&] {
        const QImage image = looks(b.List());
        const QRect row =
            b.List()->visualItemRect(b.List()->item(0)).translated(b.List()->viewport()->pos());
        const QColor light = b.List()->palette().color(QPalette::HighlightedText);
        int count = 0;
        for (int x = row.left(); x <= row.right(); ++x) {
            count += image.pixelColor(x, row.top()) == light ? 1 : 0;
        }
        return count * 4 >= row.width() ? count : 0;
    };
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(b.List()));
    QVERIFY(dots() > 0);
    const QImage arrowsIdle = looks(arrows);
    PressKey(Qt::Key_Tab);
    QCOMPARE(dots(), 0);
    // A move hands the focus to the arrows.
    QTest::mouseClick(&arrows->downButton(), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(arrows));
    QVERIFY(looks(arrows) != arrowsIdle);
    PressKey(Qt::Key_Tab);
    QCOMPARE(looks(arrows), arrowsIdle);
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
        return std::optional<ChooserAnswer>();
    });
    b.Click(kIdSave);
    QVERIFY2(!chooserPlace.isEmpty() && screen.contains(chooserPlace),
             qPrintable(QStringLiteral("chooser %1x%2 on %3x%4")
                            .arg(chooserPlace.width())
                            .arg(chooserPlace.height())
                            .arg(screen.width())
                            .arg(screen.height())));

    // The longest "Done!" box the builder shows.
    std::string text = "Done!\nLeft out, as they no longer open:";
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
    seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        seen = true;
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        QTest::qWait(50);  // layout requests come and go
        QVERIFY(!label->wordWrap());
        const QRect available = box->screen()->availableGeometry();
        QVERIFY(available.contains(box->frameGeometry()));
        QVERIFY(box->width() * 3 <= available.width() * 2 + 3);
        const QFontMetrics metrics(label->font());
        for (const QString& line : label->text().split(u'\n')) {
            QVERIFY2(metrics.horizontalAdvance(line) <= label->contentsRect().width(),
                     qPrintable(line));
        }
        QCOMPARE(label->text().replace(u'\n', u' '),
                 QString::fromStdString(question).replace(u'\n', u' '));
        box->button(QMessageBox::No)->click();
    });
    QVERIFY(!b.host.AskYesNo(
        {question, "Vantrel", MessageBoxIcon::kWarning, MessageBoxButtons::kYesNo}));
    QVERIFY(seen);
}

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

QTEST_MAIN(vantrel::QtBuilderTest)
#include "QtBuilderTest.moc"
