// The window opens on the remembered list, builds, saves and takes drops.
#include "QtBuilderTest.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ArchiveMaker.h"

namespace vantrel {
namespace {

using test::Builder;
using test::Drop;
using test::Folder;
using test::kAppName;
using test::PressKey;
using test::ReadProfileInt;
using test::ReadProfileString;
using test::WriteProfileString;
using test::WriteRom;

// A double click as a mouse makes it; QTest's own sends the second press alone.
void DoubleClick(QWidget* target, QPoint at) {
    QTest::mousePress(target, Qt::LeftButton, {}, at);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    QTest::mouseDClick(target, Qt::LeftButton, {}, at);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
}

}  // namespace

void QtBuilderTest::deleteRemovesTheSelectedGame() {
    Builder b;
    // Row 0 is Alpha. The click also gives the list the focus, which PressKey needs, and the focus
    // must still be there after the row is gone. The total must come down to the size of the one
    // game left.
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

    // Turns the template's width from dialog units into pixels, a quarter of the base unit each,
    // with the 2 rounding to the nearest: a width of 301 at a base of 7 gives 2109 / 4 = 527. The
    // window opens without the panel, so the panel's scaled width comes off.
    const int full = (MakeBuilderTemplate().width * b.host.baseUnits().x + 2) / 4;
    QCOMPARE(b.Width(), full - b.host.ScaleReferencePixels(kPanelWidth));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // An odd number of spare pixels cannot be split evenly, so the centres may differ by one.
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
    // The dialog keeps its own window rectangle, which follows a move only once the event has been
    // handled. The toggle is clicked after the two agree, so that it does not work from the old
    // place.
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
    // The panel needs more than the 5 free pixels, so the window grows to the right and shifts
    // left until its frame ends on the last pixel of the screen.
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
    // One address that is not a local file refuses the whole drop: Gamma, though valid, must not
    // be added on its own.
    QVERIFY(!Drop(viewport, {gamma, QUrl("ftp://example.com/Delta.ngp")}));
    QCOMPARE(b.Rows(), QStringList({"Alpha", "Beta"}));

    QVERIFY(Drop(viewport, {gamma, delta}));
    QCOMPARE(b.Rows(), QStringList({"Alpha", "Beta", "Gamma", "Delta"}));
    // The dialog's own list box and the Qt list are separate, so both are checked for the new
    // rows.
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
    // Archive members keep the order they have in the zip, Two before One. The folder is searched
    // to its inner levels, the gzip suffix is left out of the title, and notes.txt adds no row.
    // Two remembered, two zipped and two found games make six.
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
    // Selects the old title, so that the typing replaces it instead of adding to it.
    PressKey(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(title, QStringLiteral("Zed Quest"));
    // Each keystroke reaches the dialog's own control, although the row keeps the old title until
    // the focus moves.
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
    // Answers in place of the user, so the click on save runs through without waiting for a file
    // dialog. The request and the filters are copied out because they are checked after the hook
    // has returned.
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
    // The emulator image alone is 1024 bytes, so a larger file shows that more than that was
    // written.
    QVERIFY(std::filesystem::file_size(output) > 1024);
    const std::string ini = b.folder.dir.file("NGP.ini");
    QCOMPARE(ReadProfileString("romlist", "count", "", 64, ini), std::string("2"));
    // Keys count from 0, so "1" is the second game.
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
        // A fresh folder and host for each case, so that what one run saves cannot reach the next.
        Folder folder;
        const std::string before = folder.Ini();
        QtHost host;
        // Queued before InitInstance, which does not return until the dialog has ended. The timer
        // fires once the event loop runs, and its key or close is what ends that loop.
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
        // Compares the settings file with its text before the run: it must be unchanged after
        // Escape and different after the close box.
        QVERIFY2((folder.Ini() != before) == c.saved, c.what);
    }
}

void QtBuilderTest::messageBoxesShowTheirCaption() {
    Builder b;
    bool seen = false;
    // ShowMessageBox blocks until the box is answered, so the checks are queued first and run
    // inside its loop. A failed QVERIFY leaves only the lambda, which is why seen is checked again
    // outside.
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

}  // namespace vantrel

// Supplies main, which creates the application object and runs the private slots of the class,
// those defined in other source files included.
QTEST_MAIN(vantrel::QtBuilderTest)
