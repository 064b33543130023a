// The keyboard reaches what is seen, the focus shows, and every control has a name.
#include "QtBuilderTest.h"

#include <optional>
#include <string>
#include <vector>

namespace vantrel {
namespace {

using test::Builder;
using test::PressKey;

}  // namespace

// Walks the template by position, so widgetAt(i) must stay in step with tmpl.controls[i]. Names
// and roles are read through QAccessible, the interface that screen readers use.
void QtBuilderTest::everyControlHasANameAndItsRole() {
    Builder b;
    b.Click(kIdTogglePanel);
    // A widget without an accessible interface reads as NoRole with an empty name, so it fails the
    // name check below instead of crashing on a null pointer.
    const auto read = [](QWidget* widget) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        return std::pair{face ? face->role() : QAccessible::NoRole,
                         face ? face->text(QAccessible::Name) : QString()};
    };
    const DialogTemplate tmpl = MakeBuilderTemplate();
    for (std::size_t i = 0; i < tmpl.controls.size(); ++i) {
        const ControlTemplate& c = tmpl.controls[i];
        // Fixed texts and group boxes are exempt from both the name check and the role check.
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
    // The two arrows are buttons inside one control, so the loop above sees only the outer widget
    // and each arrow is checked here by itself.
    auto* arrows = static_cast<UpDownWidget*>(b.host.widget(kIdMove));
    QCOMPARE(read(&arrows->upButton()).second, QStringLiteral("Move up"));
    QCOMPARE(read(&arrows->downButton()).second, QStringLiteral("Move down"));
    for (const int id : {kIdAddFiles, kIdRemove, kIdMove}) {
        QVERIFY2(!b.host.widget(id)->toolTip().isEmpty(), qPrintable(QString::number(id)));
    }
}

void QtBuilderTest::keyboardReachesWhatIsSeenAndNothingElse() {
    Builder b;
    int choosers = 0;
    // The empty optional stands for a cancelled chooser, and the count proves that one was asked
    // for.
    b.host.SetChooserHook([&choosers](const ChooserRequest&, QFileDialog&) {
        ++choosers;
        return std::optional<ChooserAnswer>();
    });
    // Presses the key the given number of times and lists the dialog's focus after each press. A
    // disagreement adds a -1 behind the id, so the list grows too long to match: two presses with
    // the first one wrong give {id, -1, id}.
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
    // Seven stops make one whole round: it starts from the list and ends on it again.
    QCOMPARE(focusAfter(Qt::Key_Tab, 7), left);
    // Six Tabs and a word rename nothing, and Space toggles nothing unseen.
    focusAfter(Qt::Key_Tab, 6);
    // The sixth stop from the list is kIdSave, so neither the list nor the title edit should
    // receive these letters.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("oops"));
    PressKey(Qt::Key_Space);  // on "Save ...": the chooser, cancelled
    QCOMPARE(choosers, 1);
    QCOMPARE(b.Rows(), QStringList({"Alpha", "Beta"}));
    QCOMPARE(b.dialog->GetDlgItem(kIdTitle)->Text(), std::string("Alpha"));
    // The box is still in the hidden column, so the Space must not have reached it.
    QCOMPARE(b.dialog->Item<Button>(kIdPalTiming).GetCheck(), 0);

    // With it shown, the radio groups are reached with Tab and chosen with the arrows.
    b.Click(kIdTogglePanel);  // the focus is on the button
    // The same Tab led to kIdSave while the column was hidden; now the title comes first.
    PressKey(Qt::Key_Tab);
    QCOMPARE(b.dialog->focus(), kIdTitle);
    // kIdFollowMem is missing from the stops because Tab halts once for its radio group, on the
    // checked button.
    QCOMPARE(focusAfter(Qt::Key_Tab, 4),
             (std::vector<int>{kIdPalTiming, kIdFollowSprite, kIdFollowValue, kIdSplash}));
    // Two steps back from kIdSplash, over kIdFollowValue, end on kIdFollowSprite.
    PressKey(Qt::Key_Backtab);
    PressKey(Qt::Key_Backtab);
    QCOMPARE(focusAfter(Qt::Key_Down, 1), std::vector<int>{kIdFollowMem});
    QVERIFY(b.Get<QRadioButton>(kIdFollowMem)->isChecked());
    QVERIFY(!b.Get<QRadioButton>(kIdFollowSprite)->isChecked());
    // The group is still a single stop after the choice has moved: the first Tab from kIdFollowMem
    // leaves it for kIdFollowValue.
    QCOMPARE(focusAfter(Qt::Key_Tab, 3), (std::vector<int>{kIdFollowValue, kIdSplash, kIdSms}));
    // Two presses down and one up end on the middle button, so the check has to follow the focus
    // in both directions.
    QCOMPARE(focusAfter(Qt::Key_Down, 2), (std::vector<int>{kIdSms2, kIdGameGear}));
    QCOMPARE(focusAfter(Qt::Key_Up, 1), std::vector<int>{kIdSms2});
    QVERIFY(b.Get<QRadioButton>(kIdSms2)->isChecked());
    QVERIFY(!b.Get<QRadioButton>(kIdGameGear)->isChecked());
    // Leaving the row stores what the keys chose.
    b.ClickRow(1);
    // The whole flag word is compared, so a bit left over from kIdFollowSprite or kIdGameGear,
    // both passed on the way, would fail.
    QCOMPARE(b.dialog->EntryAt(0)->flags, kFlagSms2 | kFlagFollowMem);
}

void QtBuilderTest::theViewShowsTheListBoxSelectionOnly() {
    Builder b;
    QListWidget* list = b.List();
    // Gives the row when exactly one is selected, otherwise a negative number that tells how many
    // were: none gives -1, two give -3.
    const auto shown = [list] {
        const auto items = list->selectedItems();
        return items.size() == 1 ? list->row(items.front()) : -static_cast<int>(items.size()) - 1;
    };
    b.ClickRow(1);
    QCOMPARE(b.dialog->Item<ListBox>(kIdRomList).GetCurSel(), 1);
    const QPoint selected = list->visualItemRect(list->item(1)).center();
    // Ctrl with a click on the selected row, a click near the bottom of the viewport and
    // Ctrl+Space are gestures that can clear or toggle the selection in a Qt list. None of them
    // may leave the view different from the list box.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, selected);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(selected.x(), list->viewport()->height() - 2));
    PressKey(Qt::Key_Space, Qt::ControlModifier);
    // Runs the event loop so that queued work is done before the selection is read.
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

void QtBuilderTest::keyboardFocusShowsOnTheListAndTheArrows() {
    Builder b;
    auto* arrows = static_cast<UpDownWidget*>(b.host.widget(kIdMove));
    const auto looks = [](QWidget* widget) { return widget->grab().toImage(); };
    // Dots in the highlight's text colour along the top of the current row.
    const auto dots = [&] {
        const QImage image = looks(b.List());
        // The item's rectangle is relative to the viewport but the image covers the whole list, so
        // it is shifted by the viewport's place within the frame.
        const QRect row =
            b.List()->visualItemRect(b.List()->item(0)).translated(b.List()->viewport()->pos());
        const QColor light = b.List()->palette().color(QPalette::HighlightedText);
        int count = 0;
        for (int x = row.left(); x <= row.right(); ++x) {
            count += image.pixelColor(x, row.top()) == light ? 1 : 0;
        }
        // Fewer matches than a quarter of the row's width count as none, so a few stray pixels of
        // that colour do not pass for the dots: a row 200 wide needs at least 50.
        return count * 4 >= row.width() ? count : 0;
    };
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(b.List()));
    QVERIFY(dots() > 0);
    // Taken while the list still has the focus, as the picture that the arrows must return to at
    // the end.
    const QImage arrowsIdle = looks(arrows);
    PressKey(Qt::Key_Tab);
    QCOMPARE(dots(), 0);
    // A move hands the focus to the arrows.
    QTest::mouseClick(&arrows->downButton(), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(arrows));
    QVERIFY(looks(arrows) != arrowsIdle);
    PressKey(Qt::Key_Tab);
    // Equal to the last pixel, so no trace of the focus may stay behind.
    QCOMPARE(looks(arrows), arrowsIdle);
}

}  // namespace vantrel
