// The Qt host on a small dialog of its own: that it draws the model, forwards the
// user's input and never acts on its own.

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "HostScenarios.h"
#include "TempDir.h"
#include "app/qt/GaugeWidget.h"
#include "app/qt/PictureWidget.h"
#include "app/qt/QtHost.h"
#include "app/qt/UpDownWidget.h"
#include "window/Dialog.h"

namespace vantrel {
namespace {

using test::ProbeDialog;
using test::ProbeTemplate;
// Ids and limits come from the shared probe dialog, so these tests and the scenarios of every host
// stay on the same template.
constexpr int kList = test::kProbeList;
constexpr int kPress = test::kProbePress;
constexpr int kManualBox = test::kProbeManualBox;
constexpr int kName = test::kProbeName;
constexpr int kNumber = test::kProbeNumber;
constexpr int kLabel = test::kProbeLabel;
constexpr int kArrows = test::kProbeArrows;
constexpr int kOff = test::kProbeOff;
constexpr int kPost = test::kProbePost;
constexpr int kNarrowBy = test::kProbeNarrowBy;
// Counted in bytes by the dialog, while the line edit's own limit counts UTF-16 units;
// typingIsCutByTheDialog depends on that difference.
constexpr std::size_t kNameLimit = test::kProbeNameLimit;

// Computes a * b / c to the nearest whole number, halves going up: Round(7, 6, 4) is (42 + 2) / 4
// = 11 for an exact 10.5. It holds for non-negative products only, as integer division cuts toward
// zero.
int Round(int a, int b, int c) {
    return (a * b + c / 2) / c;
}

// Turns dialog units into pixels, four to a base width and eight to a base height. Both edges are
// rounded and the size is their difference, so controls that touch in the template still touch.
// With baseX 6, x 3 and width 3, the left edge is 5 and the right one 9, giving width 4, where
// rounding the width by itself would give 5.
QRect Mapped(const ControlTemplate& c, int baseX, int baseY) {
    const int left = Round(c.x, baseX, 4);
    const int top = Round(c.y, baseY, 8);
    return QRect(left, top, Round(c.x + c.width, baseX, 4) - left,
                 Round(c.y + c.height, baseY, 8) - top);
}

std::unique_ptr<QMimeData> UriList(const QList<QUrl>& urls) {
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls(urls);
    return mime;
}

// Sends a drag-enter and a drop to `target`; true when both were accepted.
bool Drop(QWidget* target, const QList<QUrl>& urls) {
    // Both events keep a bare pointer to this data, so it has to live until the drop has been
    // handled.
    const auto mime = UriList(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // The drop is sent even when the enter was refused, so a widget that ignores the first but
    // takes the second is still exercised.
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return enter.isAccepted() && drop.isAccepted();
}

// Types text as key presses carrying it, as an input method would; QTest's own
// typing knows ASCII only.
void Type(QWidget* target, const QString& text) {
    // Each UTF-16 unit gets its own press and release, and sendEvent returns only once the event
    // is handled. The dialog therefore sees the text grow one character at a time, as it would
    // with a real user. A character outside the basic plane would arrive as two halves.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &release);
    }
}

// A double click as a mouse makes it; QTest's own sends the second press alone.
void DoubleClick(QWidget* target, QPoint at) {
    // The first press selects the row before the double click arrives, which gives the order of
    // notices that listMirrorsTheModelWithoutEcho expects.
    QTest::mousePress(target, Qt::LeftButton, {}, at);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    QTest::mouseDClick(target, Qt::LeftButton, {}, at);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
}

// Sends the key to whichever widget has the focus, so a wrong focus shows up in the test. With no
// focus at all the check records a failure, but it leaves only this function and the caller runs
// on.
void PressKey(Qt::Key key) {
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, key);
}

}  // namespace

// The scenarios of every host, acted out with Qt's own mouse, key and drop events.
class QtDriver : public test::HostDriver {
  public:
    // With the hooks in place the scenarios never wait on a modal box: choices and answers come
    // from the driver's prepared ones, and each box is recorded. The hooks capture this, which is
    // sound because the host is a member and goes away with the driver.
    QtDriver() {
        host_.SetChooserHook([this](const ChooserRequest&, QFileDialog&) { return NextChoice(); });
        host_.SetMessageBoxHook([this](const MessageBoxRequest& box) { Shown(box); });
        // Recorded before it is answered, so the record holds the question whatever the answer
        // turns out to be.
        host_.SetQuestionHook([this](const MessageBoxRequest& box) {
            Shown(box);
            return NextAnswer();
        });
        host_.SetPictureBoxHook(
            [this](const PictureBoxRequest& box, QDialog&) { ShownPicture(box); });
    }
    // Must come before any other action, since the widgets exist only after Create and ShownFocus
    // reads the dialog kept here. Keyboard focus belongs to the active window, hence the wait. Its
    // result is dropped, so a timeout is not a failure in itself; the scenario's own checks
    // decide.
    void Open(Dialog& dialog) override {
        dialog_ = &dialog;
        dialog.Create(host_);
        host_.Show();
        static_cast<void>(QTest::qWaitForWindowActive(host_.window()));
    }
    void Click(int id) override { QTest::mouseClick(host_.widget(id), Qt::LeftButton); }
    void DoubleClickRow(int id, int row) override {
        auto* list = qobject_cast<QListWidget*>(host_.widget(id));
        // The rectangle of a row that is scrolled out lies outside the viewport, and a click there
        // would miss it, so the row is brought in first.
        list->scrollToItem(list->item(row));
        vantrel::DoubleClick(list->viewport(), list->visualItemRect(list->item(row)).center());
    }
    void Press(KeyPress key) override {
        using K = KeyPress::Key;
        // A key missing from this table makes at() throw, so a new KeyPress key needs an entry
        // here too.
        static const std::map<K, Qt::Key> keys{
            {K::kTab, Qt::Key_Tab},      {K::kLeft, Qt::Key_Left},
            {K::kRight, Qt::Key_Right},  {K::kUp, Qt::Key_Up},
            {K::kDown, Qt::Key_Down},    {K::kSpace, Qt::Key_Space},
            {K::kEnter, Qt::Key_Return}, {K::kEscape, Qt::Key_Escape},
            {K::kDelete, Qt::Key_Delete}};
        // Shift stays among the modifiers even when the key itself becomes Backtab.
        Qt::KeyboardModifiers modifiers;
        modifiers.setFlag(Qt::ShiftModifier, key.shift);
        modifiers.setFlag(Qt::ControlModifier, key.ctrl);
        modifiers.setFlag(Qt::AltModifier, key.alt);
        // Qt itself turns Shift+Tab into Backtab.
        const Qt::Key qtKey = key.key == K::kTab && key.shift ? Qt::Key_Backtab : keys.at(key.key);
        // With no widget focused the window gets the key, so that keys such as Escape still have
        // somewhere to go.
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : host_.window(), qtKey, modifiers);
    }
    void Drop(int id, const std::vector<std::string>& paths) override {
        QList<QUrl> urls;
        for (const std::string& path : paths) {
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
        }
        // A list view receives its drops on the viewport, the child that covers the rows, and not
        // on the list widget itself.
        QWidget* target = host_.widget(id);
        if (auto* list = qobject_cast<QListWidget*>(target)) {
            target = list->viewport();
        }
        // Qualified because the member function of the same name would otherwise hide the helper.
        vantrel::Drop(target, urls);
    }
    // Goes through the window's close event, as its close button does, so the host gets the chance
    // to ask the dialog.
    void CloseBox() override { host_.window()->close(); }
    // Resizes by a difference, negative to shrink, then runs the event loop briefly so that the
    // resize and what follows from it are done before anything is measured.
    void GrowBy(int width, int height) override {
        QWidget* window = host_.window();
        window->resize(window->width() + width, window->height() + height);
        QTest::qWait(20);
    }
    void Settle() override { QTest::qWait(50); }
    // Qt's own word that the pointer rests: the tooltip event it sends after a while.
    void Hover(int id) override {
        // The event is sent straight to the widget, so neither the real pointer nor Qt's tooltip
        // delay plays a part. It carries the point in both widget and screen coordinates.
        QWidget* widget = host_.widget(id);
        const QPoint at = widget->rect().center();
        QHelpEvent rest(QEvent::ToolTip, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &rest);
    }
    void Unhover(int id) override {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(host_.widget(id), &leave);
    }
    // Reads the enlarged view as it is drawn; no view means nothing is shown. The cast is
    // unchecked, so the id has to be that of a picture control.
    std::optional<HoverShown> ShownHover(int id) const override {
        auto* picture = static_cast<PictureWidget*>(host_.widget(id));
        PictureWidget* view = picture->hoverView();
        if (!view) {
            return std::nullopt;
        }
        // The rectangle is in logical pixels but the grabbed image is in device pixels, so the
        // centre is scaled before it is sampled: (50, 40) becomes pixel (100, 80) at a ratio of 2.
        const QRect place = view->PictureRect();
        const QImage drawn = view->grab().toImage();
        const QColor middle =
            drawn.pixelColor((QPointF(place.center()) * drawn.devicePixelRatio()).toPoint());
        // Taken to screen coordinates to be comparable with the view's geometry; the last field
        // then tells whether the view covers part of its own control.
        const QRect control(picture->mapToGlobal(QPoint(0, 0)), picture->size());
        return HoverShown{
            WindowSize{place.width(), place.height()},
            {static_cast<std::uint8_t>(middle.red()), static_cast<std::uint8_t>(middle.green()),
             static_cast<std::uint8_t>(middle.blue())},
            view->geometry().intersects(control)};
    }

    bool ShownOpen() const override { return host_.window()->isVisible(); }
    // Asks Qt which widget has the focus and finds its id through the dialog's controls, so it can
    // disagree with what the model believes. Static controls are skipped, because their id is also
    // the answer when no control has the focus.
    int ShownFocus() const override {
        for (const auto& control : dialog_->controls()) {
            if (control->id() != kIdStatic &&
                host_.widget(control->id()) == QApplication::focusWidget()) {
                return control->id();
            }
        }
        return kIdStatic;
    }
    // QAbstractButton is the common base of check boxes and radio buttons, so one cast serves
    // both.
    bool ShownChecked(int id) const override {
        return qobject_cast<QAbstractButton*>(host_.widget(id))->isChecked();
    }
    // Gives -1 unless exactly one row is selected, so a stray second selection cannot pass for a
    // good one.
    int ShownSelection(int id) const override {
        const auto* list = qobject_cast<QListWidget*>(host_.widget(id));
        const auto items = list->selectedItems();
        return items.size() == 1 ? list->row(items.front()) : -1;
    }
    // The texts come from the widget's items and not from the dialog's list, so a row that failed
    // to be mirrored is noticed.
    std::vector<std::string> ShownRows(int id) const override {
        const auto* list = qobject_cast<QListWidget*>(host_.widget(id));
        std::vector<std::string> rows;
        rows.reserve(static_cast<std::size_t>(list->count()));
        for (int row = 0; row < list->count(); ++row) {
            rows.push_back(list->item(row)->text().toStdString());
        }
        return rows;
    }
    // Wants the whole row inside the viewport, not just a part. It looks up to 200 times with 5 ms
    // between, so about a second passes before it gives up.
    bool ShownInSight(int id, int row) override {
        auto* list = qobject_cast<QListWidget*>(host_.widget(id));
        // The rows are laid out in batches, one per pass of the event loop.
        for (int pass = 0; pass < 200; ++pass) {
            if (list->viewport()->rect().contains(list->visualItemRect(list->item(row)))) {
                return true;
            }
            QTest::qWait(5);
        }
        return false;
    }
    WindowRect ShownPlace(int id) const override {
        const QRect place = host_.widget(id)->geometry();
        return WindowRect{place.left(), place.top(), place.width(), place.height()};
    }
    // The size inside the window frame, which is what GrowBy changes as well.
    WindowSize ShownSize() const override {
        return WindowSize{host_.window()->width(), host_.window()->height()};
    }
    // The width the text needs in the label's own font, independent of how wide the label is, so a
    // caller can tell whether the text fits.
    int ShownTextWidth(int id) const override {
        const auto* label = qobject_cast<QLabel*>(host_.widget(id));
        return label->fontMetrics().horizontalAdvance(label->text());
    }
    // Everything is read from the widget: its value and texts, the colour it paints and the name a
    // screen reader would get.
    test::ShownGauge ShownGaugeOf(int id) const override {
        QWidget* widget = host_.widget(id);
        const auto* bar = dynamic_cast<const GaugeWidget*>(widget);
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(widget);
        // The warning as drawn: the colour just inside the bar's left end.
        const QImage drawn = widget->grab().toImage();
        // The sample point is two logical pixels in, scaled to the image: column 3 at a ratio of
        // 1.5, column 4 at 2. Half the height keeps it clear of the top and bottom edges.
        const bool warning = drawn.pixel(static_cast<int>(2 * drawn.devicePixelRatio()),
                                         drawn.height() / 2) == kGaugeWarningFill;
        return test::ShownGauge{
            bar->value(), warning,
            reader ? reader->text(QAccessible::Name).toStdString() : std::string(),
            bar->toolTip().toStdString(), bar->shownLabel().toStdString()};
    }
    // Measures in the font the application gives to message boxes, so no box has to be opened to
    // learn how wide a line would be.
    std::optional<int> BoxTextWidth(const std::string& line) const override {
        return QFontMetrics(QApplication::font("QMessageBox"))
            .horizontalAdvance(QString::fromStdString(line));
    }
    int BoxLineHeight() const override {
        return QFontMetrics(QApplication::font("QMessageBox")).lineSpacing();
    }
    // The area of the screen the window stands on, without what the system reserves for task bars
    // and the like.
    WindowRect BoxWorkArea() const override {
        const QRect area = host_.window()->screen()->availableGeometry();
        return WindowRect{area.left(), area.top(), area.width(), area.height()};
    }
    // For a list the viewport's flag is the one that counts, matching where Drop sends its events.
    bool TakesDrops(int id) const override {
        QWidget* widget = host_.widget(id);
        auto* list = qobject_cast<QListWidget*>(widget);
        return (list ? list->viewport() : widget)->acceptDrops();
    }

  private:
    QtHost host_;
    // Not owned; null until Open, and the dialog has to outlive the calls that read it.
    Dialog* dialog_ = nullptr;
};

// QTest runs each private slot as a test of its own. The tests build their hosts and dialogs
// locally, so none depends on what another left behind.
class QtHostTest : public QObject {
    Q_OBJECT

    // A shown window whose dialog has run its start-up.
    struct Window {
        Window() {
            // Create has to come first, since it gives the host the controls that Show then
            // displays; the wait lets the focus settle for the tests that press keys.
            dialog.Create(host);
            host.Show();
            static_cast<void>(QTest::qWaitForWindowActive(host.window()));
        }
        // Gives null when the widget is of another class, and most callers use the result
        // unchecked, so T must match the control.
        template <typename T>
        T* Get(int id) const {
            return qobject_cast<T*>(host.widget(id));
        }
        // Declared before the dialog so that it is destroyed after it: the dialog is created on
        // this host.
        QtHost host;
        ProbeDialog dialog;
    };

  private slots:
    void theScenariosOfEveryHostPass();
    void opensCentredAtItsNarrowWidthWithDialogUnitLayout();
    void changesTheDialogMakesShow();
    void listMirrorsTheModelWithoutEcho();
    void typingIsCutByTheDialog();
    void upDownOnlyReports();
    void enterInAnEditIsTheDialogsOnly();
    void dropsOnlyOnTheFileList();
    void choosersAreConfiguredFromTheRequest();
    void chooserAndMessageBoxAnswers();
    void yesNoBoxAnswersBothWays();
    void yesSplitNoBoxGivesEachAnswer();
    void modalLoopRunsPostedWorkAndEnds();
    void longListsKeepTheCurrentRowInSight();
    void rowsAreOneHeightWithRoomForAccents();
};

// The runner gets a factory instead of a driver, so it can make a new one whenever it needs a
// clean host.
void QtHostTest::theScenariosOfEveryHostPass() {
    const auto failures = test::RunHostScenarios("qt", [] { return std::make_unique<QtDriver>(); });
    // All failures are logged before the one check below, so a single run names every scenario
    // that broke. The text goes through "%s" because a percent sign in it would otherwise be read
    // as a format.
    for (const std::string& failure : failures) {
        qWarning("%s", failure.c_str());
    }
    QVERIFY(failures.empty());
}

void QtHostTest::opensCentredAtItsNarrowWidthWithDialogUnitLayout() {
    Window w;
    const DialogTemplate tmpl = ProbeTemplate();
    const int baseX = w.host.baseUnits().x;
    const int baseY = w.host.baseUnits().y;
    // The template's font is missing: the base units come from the system's dialog font.
    const QFontMetrics metrics(QApplication::font());
    QCOMPARE(baseY, metrics.height());
    // Reference pixels are measured at a base width of 6, so 600 of them must give 100 base
    // widths: 800 pixels when baseX is 8. The factor of 100 would bring out an early rounding.
    QCOMPARE(w.host.ScaleReferencePixels(6 * 100), baseX * 100);

    const QRect geometry = w.host.window()->geometry();
    // The template holds the full width, but the dialog narrows itself at start-up, so the window
    // opens smaller by the scaled kNarrowBy.
    const int fullWidth = Round(tmpl.width, baseX, 4);
    QCOMPARE(geometry.width(), fullWidth - w.dialog.Scale(kNarrowBy));
    QCOMPARE(geometry.height(), Round(tmpl.height, baseY, 8));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // One pixel of slack, because QRect::center() works in whole pixels and an odd remainder
    // cannot be split evenly.
    QVERIFY(std::abs(geometry.center().x() - screen.center().x()) <= 1);
    QVERIFY(std::abs(geometry.center().y() - screen.center().y()) <= 1);
    // The model knows where the window stands, so widening it keeps it in place.
    const WindowRect rect = w.dialog.GetWindowRect();
    QCOMPARE(QRect(rect.left, rect.top, rect.width, rect.height), geometry);
    w.dialog.Move(WindowRect{rect.left, rect.top, fullWidth, rect.height});
    QCOMPARE(w.host.window()->geometry(), QRect(rect.left, rect.top, fullWidth, rect.height));
    QCOMPARE(w.host.window()->windowTitle(), QStringLiteral("Probe"));

    // Widgets are taken by template position, which reaches labels without an id of their own too.
    // Controls beyond the narrow window's edge are expected at their template places as well.
    for (std::size_t i = 0; i < tmpl.controls.size(); ++i) {
        QCOMPARE(w.host.widgetAt(i)->geometry(), Mapped(tmpl.controls[i], baseX, baseY));
    }
    QVERIFY(!w.Get<QPushButton>(kOff)->isEnabled());
    // The mask drops the vertical flags, which share the same value.
    QCOMPARE(w.Get<QLabel>(kLabel)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(QApplication::focusWidget(), w.host.widget(kList));
}

void QtHostTest::changesTheDialogMakesShow() {
    // Changes made by the dialog show without any notice coming back.
    Window w;
    w.dialog.Item<Button>(kManualBox).SetCheck(1);
    w.dialog.GetDlgItem(kOff)->EnableWindow(true);
    w.dialog.GetDlgItem(kPress)->SetText("Again");
    QVERIFY(w.Get<QCheckBox>(kManualBox)->isChecked());
    QVERIFY(w.Get<QPushButton>(kOff)->isEnabled());
    QCOMPARE(w.Get<QPushButton>(kPress)->text(), QStringLiteral("Again"));
    // A Qt check box signals a change made in code just as it does a click, so an echo to the
    // dialog would show up here.
    QVERIFY(w.dialog.notices.empty());
}

// The dialog's list leads and the widget follows: first edits made by the dialog, which must give
// no notices, then the user's input, then a long list.
void QtHostTest::listMirrorsTheModelWithoutEcho() {
    Window w;
    ListBox& list = w.dialog.Item<ListBox>(kList);
    auto* view = w.Get<QListWidget>(kList);
    const auto rows = [view] {
        QStringList texts;
        for (int i = 0; i < view->count(); ++i) {
            texts.push_back(view->item(i)->text());
        }
        return texts;
    };
    // Qt keeps the selection apart from the current row, so this reads the selection and the
    // current row is compared separately.
    const auto selected = [view] {
        const auto items = view->selectedItems();
        return items.isEmpty() ? -1 : view->row(items.front());
    };

    list.AddString("Alpha");
    list.AddString("Gamma");
    list.InsertString(1, "Beta");
    list.SetCurSel(2);
    QCOMPARE(rows(), QStringList({"Alpha", "Beta", "Gamma"}));
    QCOMPARE(selected(), 2);
    list.InsertString(0, "First");  // the selection moves down with its row
    QCOMPARE(selected(), 3);
    list.DeleteString(3);  // deleting the selected row leaves none selected
    QCOMPARE(rows(), QStringList({"First", "Alpha", "Beta"}));
    QCOMPARE(selected(), -1);
    // Left alone, Qt makes a neighbour current when the current row is removed, so the host has to
    // clear that as well.
    QCOMPARE(view->currentRow(), -1);
    list.SetCurSel(0);
    // Deleting below the selection must not move it. The list is now First and Beta, and Beta is
    // the row double-clicked next.
    list.DeleteString(1);
    QCOMPARE(selected(), 0);
    QVERIFY(w.dialog.notices.empty());

    // The user's choice goes to the dialog.
    DoubleClick(view->viewport(), view->visualItemRect(view->item(1)).center());
    // Two presses but only one change of selection: the first press moves it from row 0 to row 1,
    // and the second finds it already there.
    const std::vector<std::pair<int, Notice>> expected{{kList, Notice::kSelectionChanged},
                                                       {kList, Notice::kDoubleClicked}};
    QVERIFY(w.dialog.notices == expected);
    PressKey(Qt::Key_Up);
    QCOMPARE(list.GetCurSel(), 0);

    // Long lists stay in step row by row.
    list.ResetContent();
    QCOMPARE(view->count(), 0);
    for (int i = 0; i < 10000; ++i) {
        list.AddString("Row " + std::to_string(i));
    }
    list.SetCurSel(9999);
    // Everything moves up by one, so the selected row goes from 9999 to 9998 in both the widget
    // and the model.
    list.DeleteString(0);
    QCOMPARE(view->count(), 9999);
    QCOMPARE(view->item(0)->text(), QStringLiteral("Row 1"));
    QCOMPARE(selected(), 9998);
    QCOMPARE(list.GetCurSel(), 9998);
}

void QtHostTest::typingIsCutByTheDialog() {
    Window w;
    auto* name = w.Get<QLineEdit>(kName);
    QCOMPARE(name->maxLength(), static_cast<int>(kNameLimit));
    name->setFocus();
    // Five characters fit the widget but not five bytes: the dialog cuts at a character.
    Type(name, QString::fromUtf8("h\xC3\xA9llo w\xC3\xB6rld"));
    // The accented letter takes two bytes, so these four characters fill all five bytes. The next
    // letter would be the sixth byte, and it and everything after it is dropped.
    QCOMPARE(w.dialog.GetDlgItem(kName)->Text(), std::string("h\xC3\xA9ll"));
    // The widget had room for more characters, so this shows that the dialog's cut text was
    // written back to it.
    QCOMPARE(name->text(), QString::fromUtf8("h\xC3\xA9ll"));
    QCOMPARE(w.dialog.focus(), static_cast<int>(kName));

    auto* number = w.Get<QLineEdit>(kNumber);
    number->setFocus();
    Type(number, QStringLiteral("1a2-3"));
    // Letters and signs are refused one by one while the digits around them stay.
    QCOMPARE(w.dialog.GetDlgItem(kNumber)->Text(), std::string("123"));
    QCOMPARE(number->text(), QStringLiteral("123"));

    // Text the dialog sets is shown and not taken for typing.
    w.dialog.GetDlgItem(kName)->SetText("Set");
    QCOMPARE(name->text(), QStringLiteral("Set"));
    // Setting the name's text must not pull the focus away from the number field.
    QCOMPARE(w.dialog.focus(), static_cast<int>(kNumber));
}

void QtHostTest::upDownOnlyReports() {
    Window w;
    auto* arrows = static_cast<UpDownWidget*>(w.host.widget(kArrows));
    QTest::mouseClick(&arrows->upButton(), Qt::LeftButton);
    QTest::mouseClick(&arrows->downButton(), Qt::LeftButton);
    // The up arrow reports -1 and the down arrow +1, in the sense of moving a row toward the start
    // or the end of a list.
    QCOMPARE(w.dialog.steps, std::vector<int>({-1, +1}));
    // A click takes no focus, and the refused steps moved nothing.
    QCOMPARE(w.dialog.focus(), static_cast<int>(kList));
    QCOMPARE(QApplication::focusWidget(), w.host.widget(kList));
    // The widget keeps no position of its own: it reports a step, and nothing moves unless the
    // dialog agrees.
    QCOMPARE(w.dialog.Item<UpDown>(kArrows).GetPos(), 0);

    w.dialog.Focus(kArrows);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(arrows));
    PressKey(Qt::Key_Up);
    PressKey(Qt::Key_Down);
    PressKey(Qt::Key_Down);
    // The two clicks come first, then the three keys in the order they were pressed, so arrows and
    // keys give the same reports.
    QCOMPARE(w.dialog.steps, std::vector<int>({-1, +1, -1, +1, +1}));
    QCOMPARE(w.dialog.focus(), static_cast<int>(kArrows));
}

void QtHostTest::enterInAnEditIsTheDialogsOnly() {
    Window w;
    w.dialog.Focus(kName);
    auto* name = w.Get<QLineEdit>(kName);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(name));
    bool returned = false;
    // A line edit signals returnPressed when Enter reaches it, so silence here proves that the
    // host took the key before the widget saw it.
    connect(name, &QLineEdit::returnPressed, name, [&returned] { returned = true; });
    PressKey(Qt::Key_Enter);
    QCOMPARE(w.dialog.enters, 1);
    QVERIFY(!returned);
    QVERIFY(w.host.window()->isVisible());
}

void QtHostTest::dropsOnlyOnTheFileList() {
    Window w;
    test::TempDir dir;
    const QString first = QString::fromStdString(dir.write("one.ngp", "x"));
    const QString second = QString::fromStdString(dir.write("two.ws", "y"));
    QWidget* viewport = w.Get<QListWidget>(kList)->viewport();

    // One address that is not a local file refuses the whole drop, even with a good file beside
    // it.
    QVERIFY(!Drop(viewport, {QUrl::fromLocalFile(first), QUrl("https://example.com/a.ngp")}));
    QVERIFY(!Drop(w.host.widget(kName), {QUrl::fromLocalFile(first)}));
    QVERIFY(!Drop(w.host.widget(kPress), {QUrl::fromLocalFile(first)}));
    QVERIFY(!Drop(w.host.window(), {QUrl::fromLocalFile(first)}));
    // Checked apart from the refusals, since a refused drop could still have handed its files to
    // the dialog.
    QVERIFY(w.dialog.dropped.empty());
    // A line edit takes dropped text by default, so an empty field shows that this was switched
    // off.
    QVERIFY(w.Get<QLineEdit>(kName)->text().isEmpty());

    // The files arrive in the order they were dropped, with the system's own separators, which on
    // Windows turns each slash into a backslash.
    QVERIFY(Drop(viewport, {QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));
    QCOMPARE(w.dialog.dropped,
             std::vector<std::string>({QDir::toNativeSeparators(first).toStdString(),
                                       QDir::toNativeSeparators(second).toStdString()}));
}

void QtHostTest::choosersAreConfiguredFromTheRequest() {
    struct Case {
        ChooserRequest request;
        QStringList filters;
        QFileDialog::FileMode mode;
        QFileDialog::AcceptMode accept;
        QString title;
    };
    test::TempDir dir;
    const std::vector<ChooserFilter> romFilters{{"*.NGP;*.WS", "*.NGP;*.WS"}, {"*.*", "*.*"}};
    // Each pattern is listed in both cases so that it also matches where file names are
    // case-sensitive, with spaces in place of semicolons. "*.*" becomes "*", since in Qt the
    // former would leave out names without a dot.
    const QStringList romQtFilters{"*.NGP;*.WS (*.NGP *.ngp *.WS *.ws)", "*.* (*)"};
    Case cases[] = {
        {{}, romQtFilters, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen, "Add files..."},
        {{}, romQtFilters, QFileDialog::ExistingFile, QFileDialog::AcceptOpen, "Choose..."},
        {{}, {"*.gba (*.gba *.GBA)"}, QFileDialog::AnyFile, QFileDialog::AcceptSave, ""},
    };
    // The number after the filters is the starting filter, counted from 1: the first case starts
    // on "*.*", the second on the ROM patterns.
    cases[0].request = {false, "Add files...", romFilters, 2, dir.str(), "", "", true, true};
    cases[1].request = {false, "Choose...", romFilters, 1, "", "", "", false, true};
    cases[2].request = {true, "", {{"*.gba", "*.gba"}}, 1, dir.str(), "NGP.GBA", "GBA"};

    Window w;
    for (const Case& c : cases) {
        bool asked = false;
        // Kept apart from the hook because QCOMPARE and QVERIFY leave with a plain return, which a
        // lambda that returns an answer could not contain.
        const auto check = [&](QFileDialog& chooser) {
            asked = true;
            QCOMPARE(chooser.nameFilters(), c.filters);
            // Shown as the program spells the pattern.
            QCOMPARE(chooser.selectedNameFilter(),
                     QString::fromStdString(c.request.filters[c.request.filterIndex - 1].pattern));
            QCOMPARE(chooser.fileMode(), c.mode);
            QCOMPARE(chooser.acceptMode(), c.accept);
            if (!c.title.isEmpty()) {
                QCOMPARE(chooser.windowTitle(), c.title);
            }
            QVERIFY(chooser.testOption(QFileDialog::DontConfirmOverwrite));
            QVERIFY(chooser.testOption(QFileDialog::HideNameFilterDetails));
            if (!c.request.initialFolder.empty()) {
                QCOMPARE(chooser.directory().absolutePath(),
                         QString::fromStdString(c.request.initialFolder));
            }
            if (c.request.save) {
                QCOMPARE(chooser.defaultSuffix(), QStringLiteral("GBA"));
                QCOMPARE(chooser.selectedFiles().value(0),
                         QString::fromStdString(dir.file("NGP.GBA")));
            }
        };
        // An empty answer stands for a cancelled chooser, so RunChooser must come back empty too.
        w.host.SetChooserHook([&](const ChooserRequest&, QFileDialog& chooser) {
            check(chooser);
            return std::optional<ChooserAnswer>();
        });
        QVERIFY(!w.host.RunChooser(c.request));
        // Without this the test would pass even if the hook were never called and nothing had been
        // compared.
        QVERIFY(asked);
    }
}

void QtHostTest::chooserAndMessageBoxAnswers() {
    Window w;
    test::TempDir dir;
    const std::string rom = dir.write("game.WS", "z");

    // The real chooser: the answer's paths and filter position come from what was chosen.
    ChooserRequest request;
    request.title = "Pick";
    request.filters = {{"*.NGP", "*.NGP"}, {"*.*", "*.*"}};
    request.initialFolder = dir.str();
    request.fileMustExist = true;
    // RunChooser blocks until the chooser closes, so the timer is set beforehand and fires inside
    // the chooser's own event loop.
    QTimer::singleShot(0, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(chooser);
        chooser->selectNameFilter(QStringLiteral("*.* (*)"));
        chooser->selectFile(QStringLiteral("game.WS"));
        // accept() is protected in QFileDialog but public in QDialog; the call is virtual, so the
        // file dialog's version still runs.
        static_cast<QDialog*>(chooser)->accept();
    });
    const auto answer = w.host.RunChooser(request);
    QVERIFY(answer);
    QCOMPARE(answer->paths, std::vector<std::string>({rom}));
    // Positions count from 1, so the second filter gives 2.
    QCOMPARE(answer->filterIndex, 2);

    struct Case {
        MessageBoxIcon icon;
        QMessageBox::Icon shown;
    };
    for (const Case c : {Case{MessageBoxIcon::kError, QMessageBox::Critical},
                         Case{MessageBoxIcon::kWarning, QMessageBox::Warning},
                         Case{MessageBoxIcon::kNone, QMessageBox::NoIcon}}) {
        // The timer's lambda may hold this by reference because ShowMessageBox does not return
        // before the button is clicked.
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            seen = true;
            QCOMPARE(box->icon(), c.shown);
            QCOMPARE(box->windowTitle(), QStringLiteral("Oh no!"));
            QCOMPARE(box->text(), QStringLiteral("Can't open a.ngp"));
            QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
            box->button(QMessageBox::Ok)->click();
        });
        w.host.ShowMessageBox({"Can't open a.ngp", "Oh no!", c.icon});
        QVERIFY(seen);
    }

    std::vector<std::string> recorded;
    // With a hook set no real box opens, which is why no timer is needed to click this one away.
    w.host.SetMessageBoxHook(
        [&recorded](const MessageBoxRequest& box) { recorded.push_back(box.text); });
    w.host.ShowMessageBox({"Done!", "Vantrel", MessageBoxIcon::kNone});
    QCOMPARE(recorded, std::vector<std::string>({"Done!"}));
}

void QtHostTest::modalLoopRunsPostedWorkAndEnds() {
    QtHost host;
    ProbeDialog dialog;
    dialog.endOnClose = true;
    // Set before DoModal because that call blocks; by the time the timer fires, the loop is
    // running and the button exists.
    QTimer::singleShot(0, [&] { QTest::mouseClick(host.widget(kPost), Qt::LeftButton); });
    // The click posts the close, which runs once the click is done and ends the loop.
    QCOMPARE(dialog.DoModal(host), kIdCancel);
    QCOMPARE(dialog.closeRequests, 1);
    QVERIFY(!host.window()->isVisible());
}

void QtHostTest::yesNoBoxAnswersBothWays() {
    Window w;
    for (const bool yes : {true, false}) {
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QCOMPARE(box->icon(), QMessageBox::Warning);
            QCOMPARE(box->windowTitle(), QStringLiteral("Vantrel"));
            QCOMPARE(box->standardButtons(),
                     QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
            // Enter on an untouched box must answer No, the choice that writes nothing.
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        QCOMPARE(w.host.AskYesNo({"Write it anyway?", "Vantrel", MessageBoxIcon::kWarning,
                                  MessageBoxButtons::kYesNo}),
                 yes);
    }
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        box->reject();  // Escape or the close box
    });
    QVERIFY(!w.host.AskYesNo(
        {"Write it anyway?", "Vantrel", MessageBoxIcon::kWarning, MessageBoxButtons::kYesNo}));
}

void QtHostTest::yesSplitNoBoxGivesEachAnswer() {
    Window w;
    const MessageBoxRequest question{"Write it anyway?", "Vantrel", MessageBoxIcon::kWarning,
                                     MessageBoxButtons::kYesSplitNo};
    // The empty fourth label stands for closing the box without a button, which must count as No,
    // like the third.
    const QString labels[] = {QStringLiteral("&Yes"), QStringLiteral("Split"),
                              QStringLiteral("&No"), QString()};
    const SplitAnswer expected[] = {SplitAnswer::kYes, SplitAnswer::kSplit, SplitAnswer::kNo,
                                    SplitAnswer::kNo};
    for (int i = 0; i < 4; ++i) {
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QCOMPARE(box->buttons().size(), 3);
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
            if (labels[i].isEmpty()) {
                box->reject();  // Escape or the close box
                return;
            }
            for (QAbstractButton* button : box->buttons()) {
                // The ampersand that marks the shortcut letter is removed from both sides, because
                // a platform's own button text may carry it or not.
                if (button->text().remove(u'&') == QString(labels[i]).remove(u'&')) {
                    button->click();
                    return;
                }
            }
            QFAIL("no such button");
        });
        QCOMPARE(w.host.AskYesSplitNo(question), expected[i]);
    }
}

void QtHostTest::longListsKeepTheCurrentRowInSight() {
    Window w;
    ListBox& list = w.dialog.Item<ListBox>(kList);
    auto* view = w.Get<QListWidget>(kList);
    constexpr int kRows = 3000;
    for (int i = 0; i < kRows; ++i) {
        list.AddString("Row " + std::to_string(i));
    }
    list.SetCurSel(0);
    // A row moved far down, as "Move" does it: deleted, inserted again, selected.
    constexpr int kTo = kRows - 100;
    // The deletion leaves 2999 rows; inserting at 2900 brings them back to 3000 with the moved row
    // exactly at kTo.
    list.DeleteString(0);
    list.InsertString(kTo, "Row 0");
    list.SetCurSel(kTo);
    QCOMPARE(view->currentRow(), kTo);
    // Any visible part of the row is enough here, unlike ShownInSight, which wants all of it.
    const auto inSight = [view] {
        return view->viewport()->rect().intersects(view->visualItemRect(view->item(kTo)));
    };
    // Retried while the event loop runs, because a long list is laid out in batches and the row
    // may get its place only later.
    QTRY_VERIFY(inSight());
    QCOMPARE(view->count(), kRows);
}

void QtHostTest::rowsAreOneHeightWithRoomForAccents() {
    Window w;
    ListBox& list = w.dialog.Item<ListBox>(kList);
    auto* view = w.Get<QListWidget>(kList);
    // Rows come as the builder's do: added, inserted, reset as by a sort, added again.
    list.AddString(
        "\xC3\x9C"
        "ber");
    list.InsertString(0, "Alpha");
    list.SetCurSel(1);
    list.ResetContent();
    for (const char* text : {"\xC3\x9C"
                             "ber",
                             "Alpha", "g\xC3\xB6y"}) {
        list.AddString(text);
    }
    list.InsertString(1, "Beta");
    // Lets pending layout run before the heights are read.
    QTest::qWait(0);
    const QFontMetrics metrics(view->font());
    for (int row = 0; row < view->count(); ++row) {
        const int height = view->visualItemRect(view->item(row)).height();
        // The height depends on the font alone, not on the text: an ascent of 12 and a descent of
        // 3 give 19 pixels for each row, accented or not.
        QCOMPARE(height, metrics.ascent() + metrics.descent() + 4);
    }
}

}  // namespace vantrel

// Supplies main() with a QApplication, which the widgets need, and runs the slots of the test
// class.
QTEST_MAIN(vantrel::QtHostTest)

#include "QtHostTest.moc"
