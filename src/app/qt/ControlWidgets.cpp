/*
 * Fits Qt's widgets to the dialog: accessibility for radio buttons, tighter label spacing, file
 * drops, and frames and focus marks on whole device pixels. Painting goes through WholePixels(),
 * which turns a logical rectangle into device pixels, and Logical(), which turns strips of those
 * back into what the painter takes. DropList joins these parts: it lets Qt paint first and then
 * adds the focus mark on its viewport and the frame on itself. Its drag and drop handlers share
 * LocalFiles(), so the offer and the drop judge the data alike.
 */
#include "app/qt/ControlWidgets.h"

#include <algorithm>
#include <memory>

#include <cmath>

#include <QAccessibleWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QRadioButton>
#include <QResizeEvent>
#include <QUrl>

#include "app/qt/QtText.h"

namespace vantrel {

namespace {

// Gives a QRadioButton the radio role whatever its exclusive setting. QAccessibleWidget knows
// nothing of buttons, so the label, the checked state and the press action are added here, and the
// rest is left to it.
class RadioAccessible : public QAccessibleWidget {
  public:
    explicit RadioAccessible(QRadioButton* radio)
        : QAccessibleWidget(radio, QAccessible::RadioButton), radio_(radio) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && radio_->accessibleName().isEmpty()) {
            return radio_->text();
        }
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = radio_->isChecked();
        return state;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            // click() rather than setChecked(), so the button's clicked signal fires as it does
            // for the mouse.
            radio_->click();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

  private:
    QRadioButton* radio_;
};

// Qt asks with the object's class name and then those of its base classes, so subclasses of
// QRadioButton are found too. A null result leaves the object to other factories.
QAccessibleInterface* AccessibleFor(const QString& className, QObject* object) {
    auto* radio = className == u"QRadioButton" ? qobject_cast<QRadioButton*>(object) : nullptr;
    // Qt's accessibility cache owns what a factory makes.
    return radio ? std::make_unique<RadioAccessible>(radio).release() : nullptr;
}

}  // namespace

void InstallAccessibleRoles() {
    // A static's initializer runs once, so repeated calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(AccessibleFor);
        return true;
    }();
    static_cast<void>(installed);
}

// All or nothing: one web link among ten files rejects the whole drop. A list that is returned
// holds at least one path.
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
        // Half the style's gap, but at least 2 and not more than the style's own: 6 becomes 3, 3
        // becomes 2, and 1 stays 1.
        return std::min(base, std::max(2, base / 2));
    }
    return base;
}

namespace {

// Whole device pixels of `widget`, as logical coordinates of its own: where a
// painter on it must draw to fill exactly those pixels.
struct DevicePixels {
    QPointF origin;  // the widget's top left, in device pixels
    qreal ratio = 1;
    int left = 0, top = 0, right = 0, bottom = 0;  // device pixels, right and bottom excluded

    QRectF Logical(int x0, int y0, int x1, int y1) const {
        return QRectF((x0 - origin.x()) / ratio, (y0 - origin.y()) / ratio, (x1 - x0) / ratio,
                      (y1 - y0) / ratio);
    }
};

// Keeps the pixels that lie wholly inside `rect`: the near edges round up, the far ones down. At a
// ratio of 1.25 a width of 101 from device position 0 ends at 126.25, so `right` is 126. One
// ratio, taken from the horizontal scale, serves both directions.
DevicePixels WholePixels(const QPainter& painter, const QRect& rect) {
    DevicePixels pixels;
    const QTransform device = painter.deviceTransform();
    pixels.ratio = device.m11() > 0 ? device.m11() : 1;
    pixels.origin = device.map(QPointF(0, 0));
    const QPointF topLeft = device.map(QPointF(rect.topLeft()));
    // Not QRect::bottomRight(), which is one less than left plus width and top plus height.
    const QPointF bottomRight =
        device.map(QPointF(rect.left() + rect.width(), rect.top() + rect.height()));
    // A little slack, so that whole numbers reached by rounding stay whole.
    constexpr qreal kSlack = 0.01;
    pixels.left = static_cast<int>(std::ceil(topLeft.x() - kSlack));
    pixels.top = static_cast<int>(std::ceil(topLeft.y() - kSlack));
    pixels.right = static_cast<int>(std::floor(bottomRight.x() + kSlack));
    pixels.bottom = static_cast<int>(std::floor(bottomRight.y() + kSlack));
    return pixels;
}

}  // namespace

QColor FrameColor(const QWidget& widget) {
    // Fusion's outline, which its list and edit frames are drawn in.
    return widget.palette().color(QPalette::Window).darker(140);
}

// Call it while `widget` handles its paint event; Qt does not let a widget be painted on at other
// times.
void PaintPixelFrame(QWidget& widget, const QColor& color) {
    QPainter painter(&widget);
    const DevicePixels px = WholePixels(painter, widget.rect());
    // Whole device pixels per logical one: a ratio of 1.5 gives 1, and 2 gives 2. The 0.01 keeps a
    // ratio just under 2 from dropping to 1.
    const int line = std::max(1, static_cast<int>(std::floor(px.ratio + 0.01)));
    painter.fillRect(px.Logical(px.left, px.top, px.right, px.top + line), color);
    painter.fillRect(px.Logical(px.left, px.bottom - line, px.right, px.bottom), color);
    painter.fillRect(px.Logical(px.left, px.top, px.left + line, px.bottom), color);
    painter.fillRect(px.Logical(px.right - line, px.top, px.right, px.bottom), color);
}

void PaintFocusCue(QPainter& painter, const QRect& rect, const QColor& color) {
    const DevicePixels px = WholePixels(painter, rect);
    const int line = std::max(1, static_cast<int>(std::floor(px.ratio + 0.01)));
    // Every other dot, as the platform draws a focus rectangle.
    const auto dots = [&](int x0, int y0, int x1, int y1, bool horizontal) {
        const int length = horizontal ? x1 - x0 : y1 - y0;
        // Dot and gap are both `line` long. With a length of 9 and a line of 2 the dots cover 0-2,
        // 4-6 and 8-9; min() cuts the last one at the edge.
        for (int at = 0; at < length; at += 2 * line) {
            if (horizontal) {
                painter.fillRect(px.Logical(x0 + at, y0, std::min(x1, x0 + at + line), y1), color);
            } else {
                painter.fillRect(px.Logical(x0, y0 + at, x1, std::min(y1, y0 + at + line)), color);
            }
        }
    };
    dots(px.left, px.top, px.right, px.top + line, true);
    dots(px.left, px.bottom - line, px.right, px.bottom, true);
    dots(px.left, px.top, px.left + line, px.bottom, false);
    dots(px.right - line, px.top, px.right, px.bottom, false);
}

DropList::DropList(QWidget* parent, bool acceptsFiles, DropHandler onDrop)
    : QListWidget(parent), acceptsFiles_(acceptsFiles), onDrop_(std::move(onDrop)) {
    setAcceptDrops(acceptsFiles);
    setDragEnabled(false);
    setDragDropMode(acceptsFiles ? QAbstractItemView::DropOnly : QAbstractItemView::NoDragDrop);
    // The frame is ours (see event()); the rows keep clear of it at any scale.
    setViewportMargins(1, 1, 1, 1);
    // The margins uncover a strip of the list itself around the viewport; filled with Base, it
    // matches the rows.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

// A paint event that arrives here is for the list's own area; the viewport's goes to paintEvent().
// The base class runs first, or it would paint over the frame.
bool DropList::event(QEvent* event) {
    const bool handled = QListWidget::event(event);
    if (event->type() == QEvent::Paint && frameShape() != QFrame::NoFrame) {
        PaintPixelFrame(*this, FrameColor(*this));
    }
    return handled;
}

void DropList::paintEvent(QPaintEvent* event) {
    QListWidget::paintEvent(event);
    if (!hasFocus()) {
        return;
    }
    // The rows are on the viewport, and visualRect() gives its coordinates.
    QPainter painter(viewport());
    const QModelIndex current = currentIndex();
    // With no current row, as in an empty list, the mark goes around the whole viewport.
    const QRect cue = current.isValid() ? visualRect(current) : viewport()->rect();
    // Light dots on the highlight of the selected row, dark ones elsewhere.
    const bool onHighlight = current.isValid() && selectionModel()->isSelected(current);
    PaintFocusCue(painter, cue,
                  palette().color(onHighlight ? QPalette::HighlightedText : QPalette::Text));
}

QItemSelectionModel::SelectionFlags DropList::selectionCommand(const QModelIndex& index,
                                                               const QEvent* event) const {
    // A click below the rows, Ctrl+click and Ctrl+Space would clear the selection.
    if (!index.isValid()) {
        return QItemSelectionModel::NoUpdate;
    }
    const QItemSelectionModel::SelectionFlags flags = QListWidget::selectionCommand(index, event);
    // A plain click asks for Clear and Select, which pass, so choosing another row still works.
    if (flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)) {
        return QItemSelectionModel::NoUpdate;
    }
    return flags;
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

// The handler has the last word: when it returns false the drop is refused. A list that accepts
// files must be given a handler, since calling an empty std::function throws.
void DropList::dropEvent(QDropEvent* event) {
    const auto paths = acceptsFiles_ ? LocalFiles(event->mimeData()) : std::nullopt;
    if (paths && onDrop_(*paths)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// Serves both enter and move, whose event classes derive from QDropEvent.
void DropList::Offer(QDropEvent& event) {
    if (acceptsFiles_ && LocalFiles(event.mimeData())) {
        event.setDropAction(Qt::CopyAction);
        event.accept();
    } else {
        event.ignore();
    }
}

// The full path is kept apart from the label's text, which holds the shortened form.
void ElidedLabel::SetFullText(const QString& text) {
    full_ = text;
    Elide();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Elide();
}

// Starts from the full text each time, so a label that grows shows more of it again.
void ElidedLabel::Elide() {
    setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(0, contentsRect().width())));
}

}  // namespace vantrel
