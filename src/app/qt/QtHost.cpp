#include "app/qt/QtHost.h"

#include "window/DepthScope.h"

#include <algorithm>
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

#include "app/qt/ControlWidgets.h"
#include "app/qt/HostWindow.h"
#include "app/qt/Icons.h"
#include "app/qt/ListRows.h"
#include "app/qt/QtDialogs.h"
#include "app/qt/QtText.h"
#include "app/qt/UpDownWidget.h"

namespace vantrel {

namespace {

// What the button pictures measure at the reference font.
constexpr int kButtonIconPixels = 16;
// QLineEdit takes no more than this.
constexpr std::size_t kMaxLineEditLength = 32767;

// The template's font where the system has it, else the system's dialog font.
QFont DialogFont(const DialogTemplate& tmpl) {
    const QString family = FromUtf8(tmpl.fontName);
    if (!family.isEmpty() && QFontDatabase::families().contains(family, Qt::CaseInsensitive)) {
        QFont font(family);
        font.setPointSize(tmpl.fontPointSize);
        return font;
    }
    return QApplication::font();
}

QRect AvailableScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

QtHost::QtHost() = default;

QtHost::~QtHost() {
    DestroyWindow();
}

void QtHost::DestroyWindow() {
    dialog_ = nullptr;
    QObject::disconnect(focusConnection_);
    widgets_.clear();
    byControl_.clear();
    byWidget_.clear();
    window_.reset();
    filter_.reset();
}

QWidget* QtHost::window() const {
    return window_.get();
}

QWidget* QtHost::widgetAt(std::size_t index) const {
    return index < widgets_.size() ? widgets_[index] : nullptr;
}

QWidget* QtHost::widget(int id) const {
    if (id == kIdStatic) {
        return nullptr;
    }
    for (const auto& [control, widget] : byControl_) {
        if (control->id() == id) {
            return widget;
        }
    }
    return nullptr;
}

int QtHost::ScaleReferencePixels(int pixels) const {
    return vantrel::ScaleReferencePixels(pixels, units_);
}

WindowRect QtHost::OpenWindow(Dialog& dialog) {
    DestroyWindow();
    dialog_ = &dialog;
    shown_ = false;
    gate_.postedPending = false;

    font_ = DialogFont(dialog.tmpl());
    const QFontMetrics metrics(font_);
    // Base units as Windows derives them from a dialog's font.
    const int alphabetWidth = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    units_ = BaseUnits{std::max(1, (alphabetWidth / 26 + 1) / 2), std::max(1, metrics.height())};

    window_ = std::make_unique<HostWindow>(HostWindow::Handlers{
        [this] {
            if (!dialog_) {
                return false;
            }
            OnCloseRequested();  // the dialog decides; the window goes once it has ended
            return true;
        },
        [this] { OnMoved(); }});
    filter_ = std::make_unique<KeyAndDropFilter>(
        KeyAndDropFilter::Handlers{[this] { OnEnter(); }, [this] { OnEscape(); },
                                   [this](DialogKey key) { return OnKey(key); }});
    if (!style_) {
        style_ = std::make_unique<DialogStyle>();
    }
    window_->setFont(font_);
    for (const auto& control : dialog.controls()) {
        BuildControl(*control);
    }

    // Tab order is template order among the tab stops.
    QWidget* previous = nullptr;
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

    window_->installEventFilter(filter_.get());
    for (QWidget* child : window_->findChildren<QWidget*>()) {
        child->installEventFilter(filter_.get());
    }
    focusConnection_ = QObject::connect(qApp, &QApplication::focusChanged, window_.get(),
                                        [this](QWidget*, QWidget* now) { OnFocusChanged(now); });

    const WindowRect client = ToPixels(dialog.tmpl(), units_);
    QRect rect(0, 0, client.width, client.height);
    rect.moveCenter(AvailableScreen().center());
    {
        DepthScope scope(gate_.applying);
        window_->setWindowTitle(FromUtf8(dialog.caption()));
        window_->setFixedSize(rect.size());
        window_->setGeometry(rect);
    }
    for (const auto& control : dialog.controls()) {
        ApplyAll(*control);
    }
    // Everything shows until the dialog has its rectangle and can tell what is seen.
    return WindowRect{rect.left(), rect.top(), rect.width(), rect.height()};
}

void QtHost::BuildControl(const Control& control) {
    const ControlTemplate& tmpl = control.tmpl();
    QWidget* parent = window_.get();
    std::unique_ptr<QWidget> made;
    switch (control.kind()) {
        case ControlKind::kListBox: {
            const int id = control.id();
            auto list = std::make_unique<DropList>(
                parent, control.HasStyle(kStyleAcceptFiles),
                [this, id](const std::vector<std::string>& paths) { return OnDrop(id, paths); });
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            SetUpRowLayout(*list);
            list->setEditTriggers(QAbstractItemView::NoEditTriggers);
            list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            list->setVerticalScrollBarPolicy(
                control.HasStyle(kStyleVScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            if (!control.HasStyle(kStyleBorder)) {
                list->setFrameShape(QFrame::NoFrame);
            }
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
            label->setTextFormat(Qt::PlainText);
            label->setAlignment((control.HasStyle(kStyleRight) ? Qt::AlignRight : Qt::AlignLeft) |
                                Qt::AlignTop);
            made = std::move(label);
            break;
        }
        case ControlKind::kGroupBox: {
            auto group = std::make_unique<QGroupBox>(parent);
            group->setAttribute(Qt::WA_TransparentForMouseEvents);
            made = std::move(group);
            break;
        }
        case ControlKind::kUpDown:
            made = std::make_unique<UpDownWidget>(parent, control.HasStyle(kStyleArrowKeys));
            break;
    }

    switch (control.kind()) {
        case ControlKind::kStatic:
        case ControlKind::kGroupBox:
        case ControlKind::kUpDown:
            made->setFocusPolicy(Qt::NoFocus);
            break;
        default:
            made->setFocusPolicy(tmpl.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
            break;
    }
    const WindowRect place = ToPixels(tmpl, units_);
    made->setGeometry(place.left, place.top, place.width, place.height);

    QWidget* widget = made.get();
    window_->controls.push_back(std::move(made));
    widgets_.push_back(widget);
    byControl_[&control] = widget;
    byWidget_[widget] = &control;
    Connect(control, *widget);
}

void QtHost::Connect(const Control& control, QWidget& widget) {
    const int id = control.id();
    switch (control.kind()) {
        case ControlKind::kPushButton:
        case ControlKind::kCheckBox:
        case ControlKind::kRadioButton:
            QObject::connect(static_cast<QAbstractButton*>(&widget), &QAbstractButton::clicked,
                             &widget, [this, id] {
                                 Forward([id](Dialog& dialog) { dialog.UserClick(id); });
                                 // Qt toggled the box itself; show what the dialog decided.
                                 ResyncButtons(id);
                             });
            break;
        case ControlKind::kListBox: {
            auto* list = static_cast<QListWidget*>(&widget);
            QObject::connect(
                list, &QListWidget::currentRowChanged, list, [this, id, list](int row) {
                    if (row >= 0) {
                        Forward([id, row](Dialog& dialog) { dialog.UserSelectRow(id, row); });
                    }
                    if (dialog_) {
                        SyncSelection(dialog_->Item<ListBox>(id), *list);
                    }
                });
            // Whatever else changes the view's selection, it shows the list box's again
            // once the change the user made has reached the dialog.
            QObject::connect(
                list->selectionModel(), &QItemSelectionModel::selectionChanged, list,
                [this, id, list] {
                    if (gate_.applying == 0 && dialog_) {
                        SyncSelection(dialog_->Item<ListBox>(id), *list);
                    }
                },
                Qt::QueuedConnection);
            QObject::connect(
                list, &QListWidget::itemDoubleClicked, list,
                [this, id, list](QListWidgetItem* item) {
                    const int row = list->row(item);
                    Forward([id, row](Dialog& dialog) { dialog.UserDoubleClick(id, row); });
                });
            break;
        }
        case ControlKind::kEdit: {
            auto* edit = static_cast<QLineEdit*>(&widget);
            QObject::connect(
                edit, &QLineEdit::textEdited, edit, [this, id, edit](const QString& text) {
                    Forward([id, &text](Dialog& dialog) { dialog.UserType(id, ToUtf8(text)); });
                    // The dialog may have cut or filtered what was typed.
                    if (dialog_) {
                        DepthScope scope(gate_.applying);
                        ApplyText(dialog_->Item<Edit>(id), *edit);
                    }
                });
            break;
        }
        case ControlKind::kUpDown:
            static_cast<UpDownWidget&>(widget).SetStepHandler([this, id](int step) {
                Forward([id, step](Dialog& dialog) { dialog.UserUpDown(id, step); });
            });
            break;
        case ControlKind::kStatic:
        case ControlKind::kGroupBox:
            break;
    }
}

void QtHost::ApplyAll(const Control& control) {
    const auto found = byControl_.find(&control);
    if (found == byControl_.end()) {
        return;
    }
    QWidget* widget = found->second;
    DepthScope scope(gate_.applying);
    widget->setEnabled(control.IsWindowEnabled());
    ApplyText(control, *widget);
    ApplyCheck(control, *widget);
    ApplyImage(control, *widget);
    ApplyLimit(control, *widget);
    ApplyToolTip(control, *widget);
    ApplyRows(control, *widget, ControlChange{ControlChangeKind::kRowsReset});
}

void QtHost::ApplyToolTip(const Control& control, QWidget& widget) {
    widget.setToolTip(FromUtf8(control.ToolTip()));
}

void QtHost::ApplyText(const Control& control, QWidget& widget) {
    const QString text = FromUtf8(control.Text());
    switch (control.kind()) {
        case ControlKind::kPushButton:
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
            break;
        case ControlKind::kGroupBox:
            static_cast<QGroupBox&>(widget).setTitle(text);
            break;
        case ControlKind::kListBox:
        case ControlKind::kUpDown:
            break;
    }
}

void QtHost::ApplyCheck(const Control& control, QWidget& widget) {
    if (control.kind() != ControlKind::kCheckBox && control.kind() != ControlKind::kRadioButton) {
        return;
    }
    auto& button = static_cast<QAbstractButton&>(widget);
    const QSignalBlocker blocker(&button);
    button.setChecked(static_cast<const Button&>(control).GetCheck() != 0);
}

void QtHost::ApplyImage(const Control& control, QWidget& widget) {
    if (control.kind() != ControlKind::kPushButton) {
        return;
    }
    auto& button = static_cast<QPushButton&>(widget);
    const int size = ScaleReferencePixels(kButtonIconPixels);
    button.setIconSize(QSize(size, size));
    button.setIcon(ButtonIcon(static_cast<const Button&>(control).GetImage(), size));
}

void QtHost::ApplyLimit(const Control& control, QWidget& widget) {
    if (control.kind() != ControlKind::kEdit) {
        return;
    }
    // Characters, not bytes: the dialog cuts what is too long once it is typed.
    const std::size_t limit =
        std::min(static_cast<const Edit&>(control).GetLimitText(), kMaxLineEditLength);
    static_cast<QLineEdit&>(widget).setMaxLength(static_cast<int>(limit));
}

void QtHost::ApplyRows(const Control& control, QWidget& widget, const ControlChange& change) {
    if (control.kind() != ControlKind::kListBox) {
        return;
    }
    const auto& list = static_cast<const ListBox&>(control);
    auto& view = static_cast<QListWidget&>(widget);
    const int current = view.currentRow();
    ApplyRowChange(view, list, change);
    SyncSelection(list, view);
    if (view.currentRow() != current) {
        FollowCurrentRow(view);
    }
}

void QtHost::SyncSelection(const ListBox& list, QWidget& widget) {
    auto& view = static_cast<QListWidget&>(widget);
    const int selected = list.GetCurSel();
    DepthScope scope(gate_.applying);
    const QSignalBlocker blocker(&view);
    if (selected < 0 || selected >= view.count()) {
        if (view.currentRow() != -1 || !view.selectedItems().isEmpty()) {
            view.selectionModel()->clear();
        }
    } else if (view.currentRow() != selected || !view.item(selected)->isSelected()) {
        view.setCurrentRow(selected, QItemSelectionModel::ClearAndSelect);
    }
}

void QtHost::ResyncButtons(int id) {
    if (!dialog_) {
        return;
    }
    const Control* control = dialog_->GetDlgItem(id);
    if (!control) {
        return;
    }
    DepthScope scope(gate_.applying);
    if (control->kind() == ControlKind::kRadioButton) {
        for (const int member : dialog_->RadioGroup(id)) {
            const Control* other = dialog_->GetDlgItem(member);
            if (const auto found = byControl_.find(other); found != byControl_.end()) {
                ApplyCheck(*other, *found->second);
            }
        }
    } else if (const auto found = byControl_.find(control); found != byControl_.end()) {
        ApplyCheck(*control, *found->second);
    }
}

void QtHost::ControlChanged(const Control& control, const ControlChange& change) {
    const auto found = byControl_.find(&control);
    if (found == byControl_.end()) {
        return;
    }
    QWidget& widget = *found->second;
    DepthScope scope(gate_.applying);
    switch (change.kind) {
        case ControlChangeKind::kText:
            ApplyText(control, widget);
            break;
        case ControlChangeKind::kCheck:
            ApplyCheck(control, widget);
            break;
        case ControlChangeKind::kEnabled:
            widget.setEnabled(control.IsWindowEnabled());
            break;
        case ControlChangeKind::kImage:
            ApplyImage(control, widget);
            break;
        case ControlChangeKind::kLimit:
            ApplyLimit(control, widget);
            break;
        case ControlChangeKind::kToolTip:
            ApplyToolTip(control, widget);
            break;
        case ControlChangeKind::kRowInserted:
        case ControlChangeKind::kRowDeleted:
        case ControlChangeKind::kRowsReset:
        case ControlChangeKind::kRowSelected:
            ApplyRows(control, widget, change);
            break;
    }
}

void QtHost::WindowChanged(const Dialog& dialog) {
    if (!window_) {
        return;
    }
    DepthScope scope(gate_.applying);
    window_->setWindowTitle(FromUtf8(dialog.caption()));
    window_->setWindowIcon(MakeIcon(dialog.icon()));
    const WindowRect rect = dialog.GetWindowRect();
    window_->setFixedSize(rect.width, rect.height);
    window_->setGeometry(rect.left, rect.top, rect.width, rect.height);
    ApplyVisibility();
}

void QtHost::FocusChanged(int id) {
    QWidget* target = widget(id);
    if (!target) {
        return;
    }
    DepthScope scope(gate_.applying);
    // Focus moved by a key shows as keyboard focus, and an edit tabbed into selects its text.
    const Qt::FocusReason reason = !keyInProgress_ ? Qt::OtherFocusReason
                                   : *keyInProgress_ == DialogKey::kShiftTab
                                       ? Qt::BacktabFocusReason
                                       : Qt::TabFocusReason;
    target->setFocus(reason);
}

void QtHost::ShowMessageBox(const MessageBoxRequest& request) {
    if (messageBoxHook_) {
        messageBoxHook_(request);
        return;
    }
    RunMessageBox(window_.get(), request);
}

bool QtHost::AskYesNo(const MessageBoxRequest& request) {
    if (questionHook_) {
        return questionHook_(request);
    }
    return RunYesNoBox(window_.get(), request);
}

std::optional<ChooserAnswer> QtHost::RunChooser(const ChooserRequest& request) {
    QFileDialog chooser(window_.get());
    const QStringList filters = ConfigureChooser(chooser, request);
    if (chooserHook_) {
        return chooserHook_(request, chooser);
    }
    if (chooser.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return ChosenAnswer(chooser, request, filters);
}

void QtHost::PostedWork() {
    if (!window_) {
        return;
    }
    QMetaObject::invokeMethod(
        window_.get(),
        [this] {
            if (gate_.forwarding > 0) {
                // A modal loop inside an event got here first: wait for the event's end.
                gate_.postedPending = true;
                return;
            }
            Forward([](Dialog& dialog) { dialog.RunPosted(); });
        },
        Qt::QueuedConnection);
}

void QtHost::DialogEnded(int) {
    dialog_ = nullptr;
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
    if (!shown_) {
        shown_ = true;
        QRect rect = window_->geometry();
        rect.moveCenter(AvailableScreen().center());
        {
            DepthScope scope(gate_.applying);
            window_->setGeometry(rect);
        }
        if (dialog_) {
            dialog_->UserMoveWindow(rect.left(), rect.top());
        }
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void QtHost::RunModal(Dialog& dialog) {
    if (dialog.ended() || dialog_ != &dialog) {
        return;
    }
    Show();
    if (!dialog_) {
        return;
    }
    QEventLoop loop;
    loop_ = &loop;
    loop.exec();
    loop_ = nullptr;
}

}  // namespace vantrel
