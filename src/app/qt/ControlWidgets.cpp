#include "app/qt/ControlWidgets.h"

#include <algorithm>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "app/qt/QtText.h"

namespace vantrel {

std::optional<std::vector<std::string>> LocalFiles(const QMimeData* mime) {
    if (!mime || !mime->hasUrls()) {
        return std::nullopt;
    }
    std::vector<std::string> paths;
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile()) {
            return std::nullopt;
        }
        paths.push_back(ToNativePath(url.toLocalFile()));
    }
    if (paths.empty()) {
        return std::nullopt;
    }
    return paths;
}

int DialogStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                             const QWidget* widget) const {
    const int base = QProxyStyle::pixelMetric(metric, option, widget);
    if (metric == PM_CheckBoxLabelSpacing || metric == PM_RadioButtonLabelSpacing) {
        return std::min(base, std::max(2, base / 2));
    }
    return base;
}

DropList::DropList(QWidget* parent, bool acceptsFiles, DropHandler onDrop)
    : QListWidget(parent), acceptsFiles_(acceptsFiles), onDrop_(std::move(onDrop)) {
    setAcceptDrops(acceptsFiles);
    setDragEnabled(false);
    setDragDropMode(acceptsFiles ? QAbstractItemView::DropOnly : QAbstractItemView::NoDragDrop);
}

void DropList::dragEnterEvent(QDragEnterEvent* event) {
    Offer(*event);
}

void DropList::dragMoveEvent(QDragMoveEvent* event) {
    Offer(*event);
}

void DropList::dragLeaveEvent(QDragLeaveEvent* event) {
    event->accept();
}

void DropList::dropEvent(QDropEvent* event) {
    const auto paths = acceptsFiles_ ? LocalFiles(event->mimeData()) : std::nullopt;
    if (paths && onDrop_(*paths)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DropList::Offer(QDropEvent& event) {
    if (acceptsFiles_ && LocalFiles(event.mimeData())) {
        event.setDropAction(Qt::CopyAction);
        event.accept();
    } else {
        event.ignore();
    }
}

}  // namespace vantrel
