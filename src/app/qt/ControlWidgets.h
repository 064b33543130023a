#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QListWidget>
#include <QProxyStyle>

class QDropEvent;
class QMimeData;

namespace vantrel {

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

// A list box that takes local files dropped from the desktop, if its control does.
class DropList : public QListWidget {
  public:
    using DropHandler = std::function<bool(const std::vector<std::string>&)>;

    DropList(QWidget* parent, bool acceptsFiles, DropHandler onDrop);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void Offer(QDropEvent& event);

    bool acceptsFiles_;
    DropHandler onDrop_;
};

}  // namespace vantrel
