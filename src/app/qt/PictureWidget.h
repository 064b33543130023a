#pragma once

#include <functional>
#include <memory>

#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QWidget>

#include "window/DialogHost.h"
#include "window/PictureControl.h"

class QDialogButtonBox;
class QVBoxLayout;

namespace vantrel {

// The picture as a Qt image; null for none.
QImage ToQImage(const RgbPicture& picture);

// A picture control: the picture at its own size in logical pixels, at the right and
// halfway down, every pixel kept sharp, outlined when the template asks for a border and
// in the highlight colour while it has the focus. While the pointer rests on it, its
// hover picture shows beside it in a window of its own, outlined in the shadow colour.
class PictureWidget : public QFrame {
  public:
    PictureWidget(QWidget* parent, bool framed, std::function<void()> clicked);
    ~PictureWidget() override;
    PictureWidget(const PictureWidget&) = delete;
    PictureWidget& operator=(const PictureWidget&) = delete;

    void SetPicture(const RgbPicture& picture, const RgbPicture& hoverPicture = {});
    const QImage& image() const { return image_; }
    // Where the picture is drawn, in the widget; empty with none.
    QRect PictureRect() const;
    // The window the pointer's rest brought up, while it shows; null otherwise.
    PictureWidget* hoverView() const;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void ShowHoverView();
    void HideHoverView();

    bool framed_;
    std::function<void()> clicked_;
    QImage image_;
    QImage hoverImage_;
    std::unique_ptr<PictureWidget> hoverView_;
};

// A picture at its own size with an OK button below it, as a message box shows its text.
class PictureBox : public QDialog {
  public:
    PictureBox(QWidget* parent, const PictureBoxRequest& request);
    ~PictureBox() override;
    PictureBox(const PictureBox&) = delete;
    PictureBox& operator=(const PictureBox&) = delete;

    PictureWidget& picture() const { return *picture_; }

  private:
    // Members, so they are gone before QWidget's destructor would delete its children.
    std::unique_ptr<QVBoxLayout> layout_;
    std::unique_ptr<PictureWidget> picture_;
    std::unique_ptr<QDialogButtonBox> buttons_;
};

}  // namespace vantrel
