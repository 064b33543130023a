#include "app/qt/QtDialogs.h"

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "app/qt/QtText.h"

namespace vantrel {

namespace {

// Room a title bar takes besides its caption (window icon, buttons, margins), in
// lines of the title's font.
constexpr int kTitleBarDecorations = 8;
// The caption and frame of a box, in lines of its font, where the window manager
// has not told yet.
constexpr int kFrameLines = 2;

// What the chooser lists for a filter: its description, or the pattern itself.
QString ShownFilter(const ChooserFilter& filter) {
    return FromUtf8(filter.description.empty() ? filter.pattern : filter.description);
}

// "*.NGP;*.WS" -> "*.NGP;*.WS (*.NGP *.ngp *.WS *.ws)": Qt reads the patterns from the
// parentheses, and file systems here tell letter case apart.
QString NameFilter(const ChooserFilter& filter) {
    QStringList patterns;
    for (const QString& part : FromUtf8(filter.pattern).split(u';', Qt::SkipEmptyParts)) {
        const QString trimmed = part.trimmed();
        const QStringList variants =
            trimmed == u"*.*" ? QStringList{QStringLiteral("*")}
                              : QStringList{trimmed, trimmed.toLower(), trimmed.toUpper()};
        for (const QString& variant : variants) {
            if (!patterns.contains(variant)) {
                patterns.push_back(variant);
            }
        }
    }
    return ShownFilter(filter) + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

QMessageBox::Icon ToQtIcon(MessageBoxIcon icon) {
    switch (icon) {
        case MessageBoxIcon::kError:
            return QMessageBox::Critical;
        case MessageBoxIcon::kWarning:
            return QMessageBox::Warning;
        case MessageBoxIcon::kNone:
            break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

QStringList ConfigureChooser(QFileDialog& chooser, const ChooserRequest& request) {
    if (!request.title.empty()) {
        chooser.setWindowTitle(FromUtf8(request.title));
    }
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    // The list shows each pattern as the program spells it.
    chooser.setOption(QFileDialog::HideNameFilterDetails);
    chooser.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    if (request.save) {
        chooser.setAcceptMode(QFileDialog::AcceptSave);
        chooser.setFileMode(QFileDialog::AnyFile);
    } else {
        chooser.setAcceptMode(QFileDialog::AcceptOpen);
        chooser.setFileMode(request.multiSelect     ? QFileDialog::ExistingFiles
                            : request.fileMustExist ? QFileDialog::ExistingFile
                                                    : QFileDialog::AnyFile);
    }
    QStringList filters;
    for (const ChooserFilter& filter : request.filters) {
        filters.push_back(NameFilter(filter));
    }
    if (!filters.isEmpty()) {
        chooser.setNameFilters(filters);
        const int index = std::clamp(request.filterIndex, 1, static_cast<int>(filters.size()));
        chooser.selectNameFilter(filters[index - 1]);
    }
    if (!request.initialFolder.empty()) {
        chooser.setDirectory(FromNativePath(request.initialFolder));
    }
    if (!request.fileName.empty()) {
        chooser.selectFile(FromNativePath(request.fileName));
    }
    if (request.save && !request.defaultExtension.empty()) {
        chooser.setDefaultSuffix(FromUtf8(request.defaultExtension));
    }
    return filters;
}

ChooserAnswer ChosenAnswer(const QFileDialog& chooser, const ChooserRequest& request,
                           const QStringList& filters) {
    ChooserAnswer answer;
    for (const QString& path : chooser.selectedFiles()) {
        answer.paths.push_back(ToNativePath(path));
    }
    // With the details hidden Qt names the chosen filter by its shown text only.
    answer.filterIndex = request.filterIndex;
    const QString chosen = chooser.selectedNameFilter();
    for (std::size_t i = 0; i < request.filters.size(); ++i) {
        if (chosen == filters[static_cast<qsizetype>(i)] ||
            chosen == ShownFilter(request.filters[i])) {
            answer.filterIndex = static_cast<int>(i) + 1;
            break;
        }
    }
    return answer;
}

namespace {

int CaptionWidth(const QMessageBox& box) {
    QFont title = box.font();
    title.setBold(true);
    const QFontMetrics metrics(title);
    return metrics.horizontalAdvance(box.windowTitle()) + kTitleBarDecorations * metrics.height();
}

}  // namespace

namespace {

// Qt's box wraps its text at half the screen's width and 500 pixels at most, whatever
// the text: this one shows the lines the window layer laid out, as they are.
class LaidOutBox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    // Qt sizes the box again on every layout request; each time it is given back its size.
    bool event(QEvent* event) override {
        const bool handled = QMessageBox::event(event);
        if (event->type() == QEvent::LayoutRequest && isVisible()) {
            Fit();
        }
        return handled;
    }
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        Fit();
        // Centred on its screen's work area, which it fits.
        if (const QScreen* shown = screen()) {
            QRect place(QPoint(0, 0), size());
            place.moveCenter(shown->availableGeometry().center());
            move(place.topLeft());
        }
    }

  private:
    void Fit() {
        if (auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            label->setWordWrap(false);
        }
        layout()->activate();
        setFixedSize(layout()->totalSizeHint().expandedTo(layout()->totalMinimumSize()));
        QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
    }
};

}  // namespace

void PrepareMessageBox(QMessageBox& box) {
    // A box of fixed size: close, but no maximise.
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                       Qt::MSWindowsFixedSizeDialogHint);
    // The box sizes itself from its layout whenever it lays out again, so the room for
    // the caption goes into the layout: a row as wide as the title bar needs.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const QMargins margins = grid->contentsMargins();
        const int width = CaptionWidth(box) - margins.left() - margins.right();
        grid->addItem(std::make_unique<QSpacerItem>(width, 0, QSizePolicy::Minimum,
                                                    QSizePolicy::Fixed)
                          .release(),  // the layout owns its items
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

int MessageBoxCaptionWidth(const QMessageBox& box) {
    return CaptionWidth(box);
}

QtTextMeasure::QtTextMeasure(const QFont& font) : metrics_(font) {}

int QtTextMeasure::TextWidth(std::string_view text) const {
    return metrics_.horizontalAdvance(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

int QtTextMeasure::LineHeight() const {
    return metrics_.lineSpacing();
}

QFont MessageBoxFont() {
    return QApplication::font("QMessageBox");
}

MessageRoom MessageBoxRoom(const MessageBoxRequest& request, const QRect& workArea,
                           int frameHeight) {
    // A box like the one to be shown, around a line wider than its buttons: the rest is
    // its chrome.
    const QFontMetrics font(MessageBoxFont());
    QString line = QStringLiteral("X");
    while (font.horizontalAdvance(line) < workArea.width() / 2) {
        line += line;
    }
    QMessageBox box(ToQtIcon(request.icon), QString(), line,
                    request.buttons == MessageBoxButtons::kYesNo
                        ? QMessageBox::Yes | QMessageBox::No
                        : QMessageBox::StandardButtons(QMessageBox::Ok));
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label) {
        label->setWordWrap(false);
    }
    box.layout()->activate();
    const QSize whole = box.layout()->totalSizeHint();
    const QSize text = label ? label->sizeHint() : QSize();
    const QFontMetrics metrics(box.font());
    const int frame = frameHeight > 0 ? frameHeight : kFrameLines * metrics.height();
    return RoomForMessage(
        WindowRect{workArea.left(), workArea.top(), workArea.width(), workArea.height()},
        whole.width() - text.width(), whole.height() - text.height() + frame);
}

void RunMessageBox(QWidget* parent, const MessageBoxRequest& request) {
    LaidOutBox box(ToQtIcon(request.icon), FromUtf8(request.caption), FromUtf8(request.text),
                   QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    PrepareMessageBox(box);
    box.exec();
}

bool RunYesNoBox(QWidget* parent, const MessageBoxRequest& request) {
    LaidOutBox box(ToQtIcon(request.icon), FromUtf8(request.caption), FromUtf8(request.text),
                   QMessageBox::Yes | QMessageBox::No, parent);
    PrepareMessageBox(box);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

SplitAnswer RunYesSplitNoBox(QWidget* parent, const MessageBoxRequest& request) {
    LaidOutBox box(ToQtIcon(request.icon), FromUtf8(request.caption), FromUtf8(request.text),
                   QMessageBox::Yes, parent);
    // The box owns the button it makes.
    QPushButton* split = box.addButton(FromUtf8(kSplitAnswerLabel), QMessageBox::ActionRole);
    box.addButton(QMessageBox::No);
    PrepareMessageBox(box);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    box.exec();
    if (box.clickedButton() == split) {
        return SplitAnswer::kSplit;
    }
    return box.clickedButton() == box.button(QMessageBox::Yes) ? SplitAnswer::kYes
                                                               : SplitAnswer::kNo;
}

}  // namespace vantrel
