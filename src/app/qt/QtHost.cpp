/*
 * Shows a dialog model as a Qt window and sends the user's input back to it. OpenWindow attaches
 * the dialog, builds one widget per control in template order and returns the pixel rectangle;
 * RunModal then shows the window and blocks in a local event loop until DialogEnded quits it.
 * Input leaves through signal handlers that know a control only by its ID, while model changes
 * arrive through the Draw methods, which find the widget by the control's index. widgets_ and
 * idOf_ hold plain pointers into the window, so they are filled and emptied together with it.
 */
#include "app/qt/QtHost.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSignalBlocker>
#include <QTextLayout>

#include "app/qt/ControlWidgets.h"
#include "app/qt/GaugeWidget.h"
#include "app/qt/HostWindow.h"
#include "app/qt/Icons.h"
#include "app/qt/ListRows.h"
#include "app/qt/PictureWidget.h"
#include "app/qt/QtDialogs.h"
#include "app/qt/QtText.h"
#include "app/qt/UpDownWidget.h"

namespace vantrel {

namespace {

// QLineEdit takes no more than this.
constexpr std::size_t kMaxLineEditLength = 32767;

// The template's font where the system has it, else the system's dialog font.
QFont DialogFont(const DialogTemplate& tmpl) {
    const QString family = FromUtf8(tmpl.fontName);
    // The family list is asked first because Qt quietly substitutes another font for an unknown
    // family. The template's point size applies only when its font is found; the fallback keeps
    // the application font's own size.
    if (!family.isEmpty() && QFontDatabase::families().contains(family, Qt::CaseInsensitive)) {
        QFont font(family);
        font.setPointSize(tmpl.fontPointSize);
        return font;
    }
    return QApplication::font();
}

// Without a primary screen, a 1024 by 768 area at the origin stands in, so that centring still has
// a rectangle to work with.
QRect AvailableScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

QtHost::QtHost() {
    InstallAccessibleRoles();
}

// Tearing down here rather than by member destruction keeps the order: filter_, widgets_ and idOf_
// are declared after window_ and would otherwise go before it, with the focus handler still
// connected.
QtHost::~QtHost() {
    DestroyWindow();
}

// The order matters. The dialog is detached and the focus handler disconnected first, because
// destroying a focused widget can itself move the focus. The raw pointers are dropped before the
// window that owns their widgets, and the event filter goes last. Calling this with no window open
// does no harm.
void QtHost::DestroyWindow() {
    DetachDialog();
    QObject::disconnect(focusConnection_);
    widgets_.clear();
    idOf_.clear();
    window_.reset();
    filter_.reset();
}

QWidget* QtHost::window() const {
    return window_.get();
}

QWidget* QtHost::widgetAt(std::size_t index) const {
    return index < widgets_.size() ? widgets_[index] : nullptr;
}

// Looks the ID up through the attached dialog, so it gives null once the dialog is detached, while
// widgetAt still answers until the window is destroyed.
QWidget* QtHost::widget(int id) const {
    const Control* control = dialog() ? dialog()->GetDlgItem(id) : nullptr;
    return control ? WidgetOf(*control) : nullptr;
}

QWidget* QtHost::WidgetOf(const Control& control) const {
    const std::optional<std::size_t> index = IndexOf(control);
    return index ? widgetAt(*index) : nullptr;
}

bool QtHost::Draws(const Control& control) const {
    return WidgetOf(control) != nullptr;
}

// Replaces whatever window was open. The font must be chosen and the dialog attached with its base
// units before the first BuildControl, which turns template units into pixels. The window is not
// shown here; clearing shown_ makes the next Show centre it afresh.
WindowRect QtHost::OpenWindow(Dialog& dialog) {
    DestroyWindow();
    shown_ = false;

    font_ = DialogFont(dialog.tmpl());
    const QFontMetrics metrics(font_);
    AttachDialog(dialog,
                 BaseUnitsFromFont(metrics.horizontalAdvance(QStringLiteral(
                                       "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")),
                                   metrics.height()));

    window_ = std::make_unique<HostWindow>(HostWindow::Handlers{
        [this] {
            // With no dialog attached there is nobody to decide about closing, and the handler
            // answers false.
            if (!this->dialog()) {
                return false;
            }
            UserClosed();  // the dialog decides; the window goes once it has ended
            return true;
        },
        [this] { OnMoved(); }, [this] { UserActivated(); }, [this] { OnResized(); }});
    filter_ = std::make_unique<KeyAndDropFilter>(
        [this](const KeyPress& press) { return UserPressed(press); });
    // Made once and kept for later windows. QWidget::setStyle does not take ownership, so the host
    // has to hold it.
    if (!style_) {
        style_ = std::make_unique<DialogStyle>();
    }
    window_->setFont(font_);
    for (const auto& control : dialog.controls()) {
        BuildControl(*control);
    }

    // Tab order is template order among the tab stops.
    QWidget* previous = nullptr;
    // Index i means the same control in widgets_ and in dialog.controls(), because BuildControl
    // adds exactly one widget per control in that order. With tab stops at 0, 2 and 5 this links 0
    // to 2, then 2 to 5.
    for (std::size_t i = 0; i < widgets_.size(); ++i) {
        if (dialog.controls()[i]->tmpl().tabStop) {
            if (previous) {
                QWidget::setTabOrder(previous, widgets_[i]);
            }
            previous = widgets_[i];
        }
    }
    // Group boxes are drawn beneath everything they frame.
    for (std::size_t i = 0; i < widgets_.size(); ++i) {
        if (dialog.controls()[i]->kind() == ControlKind::kGroupBox) {
            widgets_[i]->lower();
        }
    }

    // The search for children is recursive, so inner widgets such as a list's viewport get the
    // filter too. It has to come after all controls are built, since a widget added later would
    // not be covered.
    window_->installEventFilter(filter_.get());
    for (QWidget* child : window_->findChildren<QWidget*>()) {
        child->installEventFilter(filter_.get());
    }
    focusConnection_ = QObject::connect(qApp, &QApplication::focusChanged, window_.get(),
                                        [this](QWidget*, QWidget* now) {
                                            // The new focus widget is null when the application
                                            // loses focus, and it may belong to another window
                                            // such as a message box; neither is reported to the
                                            // dialog.
                                            if (now && window_ && now->window() == window_.get()) {
                                                UserFocused(ControlIdOf(now));
                                            }
                                        });

    const WindowRect client = ToPixels(dialog.tmpl(), baseUnits());
    QRect rect(0, 0, client.width, client.height);
    rect.moveCenter(AvailableScreen().center());
    Drawing([&] {
        window_->setWindowTitle(FromUtf8(dialog.caption()));
        SetSizeLimits(dialog, rect.size());
        window_->setGeometry(rect);
    });
    for (const auto& control : dialog.controls()) {
        DrawAll(*control);
    }
    // Everything shows until the dialog has its rectangle and can tell what is seen.
    return WindowRect{rect.left(), rect.top(), rect.width(), rect.height()};
}

// Makes the widget for one control in four steps: creation by kind, focus policy, place and
// accessible name, then registration and signals. The widget class chosen here is what Connect and
// the Draw methods later static_cast to by kind, so a change of class must be made in those places
// as well.
void QtHost::BuildControl(const Control& control) {
    const ControlTemplate& tmpl = control.tmpl();
    QWidget* parent = window_.get();
    std::unique_ptr<QWidget> made;
    switch (control.kind()) {
        case ControlKind::kListBox: {
            const int id = control.id();
            auto list =
                std::make_unique<DropList>(parent, control.HasStyle(kStyleAcceptFiles),
                                           [this, id](const std::vector<std::string>& paths) {
                                               return UserDropped(id, paths);
                                           });
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            SetUpRowLayout(*list);
            list->setEditTriggers(QAbstractItemView::NoEditTriggers);
            list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            list->setVerticalScrollBarPolicy(
                control.HasStyle(kStyleVScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            if (!control.HasStyle(kStyleBorder)) {
                list->setFrameShape(QFrame::NoFrame);
            }
            // A Qt item view receives its drag and drop events on the viewport, so both the list
            // and its viewport are let through the filter.
            if (control.HasStyle(kStyleAcceptFiles)) {
                filter_->AllowDrops(list.get());
                filter_->AllowDrops(list->viewport());
            }
            made = std::move(list);
            break;
        }
        case ControlKind::kPushButton: {
            auto button = std::make_unique<QPushButton>(parent);
            // Enter belongs to the dialog, never to a default button.
            button->setAutoDefault(false);
            button->setDefault(false);
            made = std::move(button);
            break;
        }
        case ControlKind::kCheckBox:
            made = std::make_unique<WholeRectButton<QCheckBox>>(parent);
            made->setStyle(style_.get());
            break;
        case ControlKind::kRadioButton: {
            auto radio = std::make_unique<WholeRectButton<QRadioButton>>(parent);
            radio->setStyle(style_.get());
            // The dialog decides the groups; a group may show no button checked.
            radio->setAutoExclusive(false);
            made = std::move(radio);
            break;
        }
        case ControlKind::kEdit: {
            auto edit = std::make_unique<QLineEdit>(parent);
            edit->setFrame(control.HasStyle(kStyleBorder));
            edit->setAcceptDrops(false);
            if (control.HasStyle(kStyleNumber)) {
                // The pattern must match the whole text: "" and "120" pass, while "12a" cannot be
                // typed. QLineEdit does not own its validator, so the window keeps it alive
                // alongside the controls.
                auto digits = std::make_unique<QRegularExpressionValidator>(
                    QRegularExpression(QStringLiteral("[0-9]*")));
                edit->setValidator(digits.get());
                window_->validators.push_back(std::move(digits));
            }
            made = std::move(edit);
            break;
        }
        case ControlKind::kStatic: {
            auto label = control.HasStyle(kStylePathEllipsis)
                             ? std::make_unique<ElidedLabel>(parent)
                             : std::make_unique<QLabel>(parent);
            // Plain text keeps Qt from guessing at rich text, so a string such as "<b>" appears as
            // written.
            label->setTextFormat(Qt::PlainText);
            label->setAlignment((control.HasStyle(kStyleRight) ? Qt::AlignRight : Qt::AlignLeft) |
                                Qt::AlignTop);
            made = std::move(label);
            break;
        }
        case ControlKind::kGroupBox: {
            auto group = std::make_unique<QGroupBox>(parent);
            // Clicks inside the frame go past the group box to whatever lies there.
            group->setAttribute(Qt::WA_TransparentForMouseEvents);
            made = std::move(group);
            break;
        }
        case ControlKind::kUpDown:
            made = std::make_unique<UpDownWidget>(parent);
            break;
        case ControlKind::kPicture: {
            const int id = control.id();
            std::function<void()> clicked;
            // Without the notify style the handler stays an empty function, and clicks on the
            // picture never reach the dialog.
            if (control.HasStyle(kStyleNotify)) {
                clicked = [this, id] { UserClicked(id); };
            }
            made = std::make_unique<PictureWidget>(parent, control.HasStyle(kStyleBorder),
                                                   std::move(clicked));
            break;
        }
        case ControlKind::kGauge:
            made = std::make_unique<GaugeWidget>(parent);
            break;
    }

    switch (control.kind()) {
        case ControlKind::kStatic:
        case ControlKind::kGroupBox:
        case ControlKind::kUpDown:
        case ControlKind::kGauge:
            made->setFocusPolicy(Qt::NoFocus);
            break;
        case ControlKind::kPicture:
            // A click on a picture takes no focus; a tab stop takes it from the keyboard.
            made->setFocusPolicy(tmpl.tabStop ? Qt::TabFocus : Qt::NoFocus);
            break;
        default:
            // A tab stop takes focus from both the Tab key and a click; other controls that reach
            // this case take it from a click alone.
            made->setFocusPolicy(tmpl.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
            break;
    }
    const WindowRect place = ToPixels(tmpl, baseUnits());
    made->setGeometry(place.left, place.top, place.width, place.height);
    if (!control.Name().empty()) {
        const QString name = FromUtf8(control.Name());
        made->setAccessibleName(name);
        // The two arrows get names of their own for assistive tools: a control named "Size" gives
        // "Size up" and "Size down".
        if (auto* arrows = dynamic_cast<UpDownWidget*>(made.get())) {
            arrows->SetNames(name + QStringLiteral(" up"), name + QStringLiteral(" down"));
        }
    }

    // The raw pointer is taken before the move, which leaves `made` empty. The window owns the
    // widget from here on, and widgets_ and idOf_ merely refer to it.
    QWidget* widget = made.get();
    window_->controls.push_back(std::move(made));
    widgets_.push_back(widget);
    idOf_[widget] = control.id();
    Connect(control, *widget);
}

// Turns the widget's signals into User calls. Each handler captures the ID by value, and each
// connection has the widget as its context, so it ends with the widget. clicked and textEdited
// fire for the user's actions but not for setChecked or setText, so drawing the model does not
// echo through them.
void QtHost::Connect(const Control& control, QWidget& widget) {
    const int id = control.id();
    switch (control.kind()) {
        case ControlKind::kPushButton:
        case ControlKind::kCheckBox:
        case ControlKind::kRadioButton:
            QObject::connect(static_cast<QAbstractButton*>(&widget), &QAbstractButton::clicked,
                             &widget, [this, id] { UserClicked(id); });
            break;
        case ControlKind::kListBox: {
            auto* list = static_cast<QListWidget*>(&widget);
            // Qt reports row -1 when no row is current, and that is passed on as it is.
            QObject::connect(list, &QListWidget::currentRowChanged, list,
                             [this, id](int row) { UserSelected(id, row); });
            // Whatever else changes the view's selection, it shows the list box's again
            // once the change the user made has reached the dialog.
            QObject::connect(
                list->selectionModel(), &QItemSelectionModel::selectionChanged, list,
                [this, id] { DrawSelection(id); }, Qt::QueuedConnection);
            QObject::connect(list, &QListWidget::itemDoubleClicked, list,
                             [this, id, list](QListWidgetItem* item) {
                                 UserDoubleClicked(id, list->row(item));
                             });
            break;
        }
        case ControlKind::kEdit: {
            auto* edit = static_cast<QLineEdit*>(&widget);
            QObject::connect(edit, &QLineEdit::textEdited, edit,
                             [this, id](const QString& text) { UserTyped(id, ToUtf8(text)); });
            break;
        }
        case ControlKind::kUpDown:
            static_cast<UpDownWidget&>(widget).SetStepHandler(
                [this, id](int step) { UserStepped(id, step); });
            break;
        case ControlKind::kStatic:
        case ControlKind::kGroupBox:
        case ControlKind::kPicture:
        case ControlKind::kGauge:
            break;
    }
}

// Like the other Draw methods, this uses the result of WidgetOf without a check, so the control
// must have a widget; Draws answers that question.
void QtHost::DrawEnabled(const Control& control) {
    WidgetOf(control)->setEnabled(control.IsWindowEnabled());
}

void QtHost::DrawToolTip(const Control& control) {
    WidgetOf(control)->setToolTip(FromUtf8(control.ToolTip()));
}

void QtHost::DrawText(const Control& control) {
    QWidget& widget = *WidgetOf(control);
    const QString text = FromUtf8(control.Text());
    switch (control.kind()) {
        case ControlKind::kPushButton:
            // An icon button shows only its picture, so its text is left off the button.
            if (!control.HasStyle(kStyleIcon)) {
                static_cast<QPushButton&>(widget).setText(text);
            }
            break;
        case ControlKind::kCheckBox:
        case ControlKind::kRadioButton:
            static_cast<QAbstractButton&>(widget).setText(text);
            break;
        case ControlKind::kEdit: {
            auto& edit = static_cast<QLineEdit&>(widget);
            // Equal text is left alone because setText would drop the selection and the undo
            // history, which matters when the user's own typing comes back from the model.
            // Otherwise the cursor keeps its position as far as the text allows: at 8, with a new
            // text of 5 characters, it lands at 5.
            if (edit.text() != text) {
                const QSignalBlocker blocker(&edit);
                const int cursor = edit.cursorPosition();
                edit.setText(text);
                edit.setCursorPosition(std::min(cursor, static_cast<int>(text.size())));
            }
            break;
        }
        case ControlKind::kStatic:
            if (control.HasStyle(kStylePathEllipsis)) {
                static_cast<ElidedLabel&>(widget).SetFullText(text);
            } else {
                static_cast<QLabel&>(widget).setText(text);
            }
            // New text may need a taller line, so the height is worked out again after each
            // change.
            FitHeight(control);
            break;
        case ControlKind::kGroupBox:
            static_cast<QGroupBox&>(widget).setTitle(text);
            break;
        case ControlKind::kListBox:
        case ControlKind::kUpDown:
        case ControlKind::kPicture:
        case ControlKind::kGauge:  // with the fill, in DrawGauge
            break;
    }
}

// The width a label needs for its text on one line: a text of 80 pixels with side margins of 1
// each and a label margin of 2 gives 80 + 1 + 1 + 4 = 86. Controls that are not drawn as labels
// give 0.
int QtHost::MeasureText(const Control& control) const {
    const auto* label = qobject_cast<const QLabel*>(WidgetOf(control));
    if (!label) {
        return 0;
    }
    const QMargins margins = label->contentsMargins();
    return label->fontMetrics().horizontalAdvance(label->text()) + margins.left() +
           margins.right() + 2 * label->margin();
}

void QtHost::PlaceControl(const Control& control, const WindowRect& place) {
    WidgetOf(control)->setGeometry(place.left, place.top, place.width, place.height);
    FitHeight(control);
}

// Always starts from the control's home place, not from the label's present geometry, so repeated
// calls do not make it creep or grow. Only top and height change; left and width stay as they were
// set. Widgets other than labels are left alone.
void QtHost::FitHeight(const Control& control) {
    auto* label = qobject_cast<QLabel*>(WidgetOf(control));
    if (!label) {
        return;
    }
    // Letters another font stands in for (Japanese, mostly) make a line taller than the
    // dialog font's: the label grows by as much, evenly above and below, so that no
    // line is cut and nothing beside it moves.
    QTextLayout layout(label->text(), label->font());
    layout.beginLayout();
    // A single line is measured, with no width set for it, so nothing wraps. Its height is read
    // only after endLayout has finished the layout.
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const QMargins margins = label->contentsMargins();
    const int needed = (line.isValid() ? static_cast<int>(std::ceil(line.height())) : 0) +
                       margins.top() + margins.bottom() + 2 * label->margin();
    // Once the dialog is detached, the place from the template serves instead.
    const WindowRect home =
        dialog() ? dialog()->ControlPlace(control) : ToPixels(control.tmpl(), baseUnits());
    const int height = std::max(home.height, needed);
    // With a home top of 40 and height of 13, a line needing 18 gives height 18 and top 40 - 5 / 2
    // = 38: two pixels more above and, by integer division, three below. A line that needs less
    // than the home height leaves the place unchanged.
    const int top = home.top - (height - home.height) / 2;
    const QRect now = label->geometry();
    if (now.top() != top || now.height() != height) {
        label->setGeometry(now.left(), top, now.width(), height);
    }
}

void QtHost::DrawCheck(const Button& button) {
    auto& widget = static_cast<QAbstractButton&>(*WidgetOf(button));
    // Signals are blocked so that a check set by the model is not taken for a change made in the
    // widget. Any nonzero check value shows as checked.
    const QSignalBlocker blocker(&widget);
    widget.setChecked(button.GetCheck() != 0);
}

void QtHost::DrawImage(const Button& button, int pixels) {
    auto& widget = static_cast<QPushButton&>(*WidgetOf(button));
    widget.setIconSize(QSize(pixels, pixels));
    widget.setIcon(ButtonIcon(button.GetImage(), pixels));
}

void QtHost::DrawLimit(const Edit& edit) {
    // Characters, not bytes: the dialog cuts what is too long once it is typed.
    const std::size_t limit = std::min(edit.GetLimitText(), kMaxLineEditLength);
    static_cast<QLineEdit&>(*WidgetOf(edit)).setMaxLength(static_cast<int>(limit));
}

// The rows are brought up to date first, because the selected index refers to the list after the
// change. The view is then touched only where it differs from the model.
void QtHost::DrawRows(const ListBox& list, const ControlChange& change) {
    auto& view = static_cast<QListWidget&>(*WidgetOf(list));
    ApplyRowChange(view, list, change);
    const int selected = list.GetCurSel();
    {
        // Blocking the view holds back currentRowChanged, which would otherwise report the model's
        // own selection as a choice by the user.
        const QSignalBlocker blocker(&view);
        if (selected < 0 || selected >= view.count()) {
            // Qt keeps the current row and the selected row apart, so both are checked. clear()
            // resets the two together, where clearSelection() would leave a current row behind.
            if (view.currentRow() != -1 || !view.selectedItems().isEmpty()) {
                view.selectionModel()->clear();
            }
        } else if (view.currentRow() != selected || !view.item(selected)->isSelected()) {
            view.setCurrentRow(selected, QItemSelectionModel::ClearAndSelect);
        }
    }
    // Rows that come or go around the current row move it on screen even where its
    // index stays: it is looked for after every change.
    FollowCurrentRow(view);
}

void QtHost::DrawPicture(const PictureControl& picture) {
    static_cast<PictureWidget&>(*WidgetOf(picture))
        .SetPicture(picture.GetPicture(), picture.GetHoverPicture());
}

void QtHost::DrawGauge(const GaugeControl& gauge) {
    static_cast<GaugeWidget&>(*WidgetOf(gauge)).SetGauge(gauge);
}

void QtHost::WindowChanged(const Dialog& dialog) {
    if (!window_) {
        return;
    }
    // The new size limits go in before the geometry, since Qt holds a window to its minimum size:
    // shrinking to 300 wide under an old minimum of 400 would stop at 400. The controls are placed
    // once the window has its new size.
    Drawing([&] {
        window_->setWindowTitle(FromUtf8(dialog.caption()));
        window_->setWindowIcon(MakeIcon(dialog.icon()));
        const WindowRect rect = dialog.GetWindowRect();
        const WindowSize minimum = dialog.MinimumWindowSize();
        SetSizeLimits(dialog, QSize(minimum.width, minimum.height));
        window_->setGeometry(rect.left, rect.top, rect.width, rect.height);
        PlaceControls();
        ApplyVisibility();
    });
}

void QtHost::DrawFocus(const Control& control) {
    // Focus moved by a key shows as keyboard focus, and an edit tabbed into selects its text.
    const std::optional<DialogKey> key = keyInProgress();
    // Any key in progress other than Shift+Tab counts as a forward tab; with no key in progress
    // the focus move has no special reason.
    const Qt::FocusReason reason = !key                           ? Qt::OtherFocusReason
                                   : *key == DialogKey::kShiftTab ? Qt::BacktabFocusReason
                                                                  : Qt::TabFocusReason;
    WidgetOf(control)->setFocus(reason);
}

MessageBoxRequest QtHost::LaidOut(const MessageBoxRequest& request) const {
    const QScreen* screen = window_ ? window_->screen() : nullptr;
    const QRect work = screen ? screen->availableGeometry() : AvailableScreen();
    // The box gets a frame like the window's, once the window manager has given it one.
    const int frame = window_ ? window_->frameGeometry().height() - window_->height() : 0;
    return FitMessage(request, QtTextMeasure(MessageBoxFont()),
                      MessageBoxRoom(request, work, frame));
}

// The text is laid out before the hook is asked, so a hook sees the same lines the real box would
// show. AskYesNo and AskYesSplitNo work the same way.
void QtHost::ShowMessageBox(const MessageBoxRequest& request) {
    const MessageBoxRequest shown = LaidOut(request);
    if (messageBoxHook_) {
        messageBoxHook_(shown);
        return;
    }
    RunMessageBox(window_.get(), shown);
}

bool QtHost::AskYesNo(const MessageBoxRequest& request) {
    const MessageBoxRequest shown = LaidOut(request);
    if (questionHook_) {
        return questionHook_(shown);
    }
    return RunYesNoBox(window_.get(), shown);
}

SplitAnswer QtHost::AskYesSplitNo(const MessageBoxRequest& request) {
    const MessageBoxRequest shown = LaidOut(request);
    if (splitHook_) {
        return splitHook_(shown);
    }
    return RunYesSplitNoBox(window_.get(), shown);
}

void QtHost::ShowPictureBox(const PictureBoxRequest& request) {
    PictureBox box(window_.get(), request);
    // Fitted before the hook runs, so the hook gets the box at its final size and place.
    FitOnScreen(box);
    if (pictureBoxHook_) {
        pictureBoxHook_(request, box);
        return;
    }
    box.exec();
}

// Gives no value when the user cancels. The filter list returned by the set-up is kept until the
// end because ChosenAnswer needs it to read the choice. A hook's answer is returned directly,
// without passing through ChosenAnswer.
std::optional<ChooserAnswer> QtHost::RunChooser(const ChooserRequest& request) {
    QFileDialog chooser(window_.get());
    const QStringList filters = ConfigureChooser(chooser, request);
    FitOnScreen(chooser);
    if (chooserHook_) {
        return chooserHook_(request, chooser);
    }
    if (chooser.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return ChosenAnswer(chooser, request, filters);
}

void QtHost::PostWork() {
    // The call is queued, so PostedArrived runs from the event loop and not inside the caller. The
    // window is its context: if the window is destroyed first, Qt drops the pending call. With no
    // window nothing is posted.
    if (window_) {
        QMetaObject::invokeMethod(
            window_.get(), [this] { PostedArrived(); }, Qt::QueuedConnection);
    }
}

// Hides the window instead of destroying it, because the end often comes from a click whose widget
// is still emitting its signal. The widgets live on until the next OpenWindow or the destructor.
// Quitting the loop lets RunModal return.
void QtHost::DialogEnded(int) {
    DetachDialog();
    if (window_) {
        window_->hide();
    }
    if (loop_) {
        loop_->quit();
    }
}

void QtHost::Show() {
    if (!window_) {
        return;
    }
    // The window may have changed size since OpenWindow centred it, so it is centred again on
    // first showing and the dialog is told the new position. Later calls leave the window where
    // the user put it.
    if (!shown_) {
        shown_ = true;
        QRect rect = window_->geometry();
        rect.moveCenter(AvailableScreen().center());
        Drawing([&] { window_->setGeometry(rect); });
        if (dialog()) {
            dialog()->UserMoveWindow(rect.left(), rect.top());
        }
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

// Expects OpenWindow to have been called for this same dialog; one that has already ended or is
// not attached returns at once.
void QtHost::RunModal(Dialog& dialog) {
    if (dialog.ended() || this->dialog() != &dialog) {
        return;
    }
    Show();
    // Showing the window can run handlers that end the dialog. DialogEnded would then have found
    // no loop to quit, and a loop started now would never be told to stop.
    if (!this->dialog()) {
        return;
    }
    QEventLoop loop;
    loop_ = &loop;
    loop.exec();
    // The loop is a local object, so the pointer is cleared before it goes out of scope;
    // DialogEnded tests it before use.
    loop_ = nullptr;
}

}  // namespace vantrel
