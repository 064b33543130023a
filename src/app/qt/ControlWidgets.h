#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QLabel>
#include <QListWidget>
#include <QProxyStyle>

class QDropEvent;
class QMimeData;

namespace vantrel {

// Radio buttons read as radio buttons: Qt calls a button that is checkable but not
// exclusive on its own a check box, and the dialog, not Qt, keeps our groups.
void InstallAccessibleRoles();

// The local files of a drop, or nothing when it holds anything else.
std::optional<std::vector<std::string>> LocalFiles(const QMimeData* mime);

// The platform's style, with the small gap between a check box and its text that
// dialog layouts are measured for; the style's own gap would cut the text short.
class DialogStyle : public QProxyStyle {
  public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override;
};

// Check boxes and radio buttons answer a click anywhere in their rectangle, not only
// on the mark and the text.
template <typename Base>
class WholeRectButton : public Base {
  public:
    using Base::Base;

  protected:
    bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
};

// Draws a frame one whole device pixel (or more) wide along the inside of `widget`.
// At fractional scale factors the style's own lines fall between device pixels and
// are lost where a child covers them.
void PaintPixelFrame(QWidget& widget, const QColor& color);
// The colour the style frames a list or an edit with.
QColor FrameColor(const QWidget& widget);
// A dotted rectangle on whole device pixels, just inside `rect`.
void PaintFocusCue(QPainter& painter, const QRect& rect, const QColor& color);

// A list box that takes local files dropped from the desktop, if its control does.
// Its one selection is the list box's: the view never deselects a row on its own,
// and it shows where the keyboard focus is.
class DropList : public QListWidget {
  public:
    using DropHandler = std::function<bool(const std::vector<std::string>&)>;

    DropList(QWidget* parent, bool acceptsFiles, DropHandler onDrop);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void Offer(QDropEvent& event);

    bool acceptsFiles_;
    DropHandler onDrop_;
};

// A static that shows a path too long for it with its middle left out.
class ElidedLabel : public QLabel {
  public:
    using QLabel::QLabel;

    void SetFullText(const QString& text);
    const QString& fullText() const { return full_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Elide();

    QString full_;
};

}  // namespace vantrel
