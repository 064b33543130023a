#include "app/qt/QtDialogs.h"

#include <algorithm>
#include <memory>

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
// Qt's message box wraps its text at half the screen's width, and at this at most.
constexpr int kMessageWrapWidth = 500;
// Room beside a box's text for its margins and icon, in lines of its font.
constexpr int kMessageMarginLines = 5;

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

// Qt wraps a box's text at half the screen's width, so a list of long paths grows
// taller than the screen: each line too wide for that is shortened in its middle
// instead, as the path statics are, and the box keeps one line per path.
void FitLinesToScreen(QMessageBox& box) {
    const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    if (!screen || !box.text().contains(u'\n')) {
        return;
    }
    const int softLimit = std::min(screen->availableGeometry().width() / 2, kMessageWrapWidth);
    const QFontMetrics metrics(box.font());
    const int room = softLimit - kMessageMarginLines * metrics.height();
    QStringList lines = box.text().split(u'\n');
    bool changed = false;
    for (QString& line : lines) {
        if (metrics.horizontalAdvance(line) > room) {
            line = metrics.elidedText(line, Qt::ElideMiddle, room);
            changed = true;
        }
    }
    if (changed) {
        box.setText(lines.join(u'\n'));
    }
}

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

void RunMessageBox(QWidget* parent, const MessageBoxRequest& request) {
    QMessageBox box(ToQtIcon(request.icon), FromUtf8(request.caption), FromUtf8(request.text),
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    PrepareMessageBox(box);
    FitLinesToScreen(box);
    box.exec();
}

bool RunYesNoBox(QWidget* parent, const MessageBoxRequest& request) {
    QMessageBox box(ToQtIcon(request.icon), FromUtf8(request.caption), FromUtf8(request.text),
                    QMessageBox::Yes | QMessageBox::No, parent);
    PrepareMessageBox(box);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    FitLinesToScreen(box);
    return box.exec() == QMessageBox::Yes;
}

SplitAnswer RunYesSplitNoBox(QWidget* parent, const MessageBoxRequest& request) {
    QMessageBox box(ToQtIcon(request.icon), FromUtf8(request.caption), FromUtf8(request.text),
                    QMessageBox::Yes, parent);
    // The box owns the button it makes.
    QPushButton* split = box.addButton(FromUtf8(kSplitAnswerLabel), QMessageBox::ActionRole);
    box.addButton(QMessageBox::No);
    PrepareMessageBox(box);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    FitLinesToScreen(box);
    box.exec();
    if (box.clickedButton() == split) {
        return SplitAnswer::kSplit;
    }
    return box.clickedButton() == box.button(QMessageBox::Yes) ? SplitAnswer::kYes
                                                               : SplitAnswer::kNo;
}

}  // namespace vantrel
