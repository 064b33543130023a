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

// A picture control: the picture as large as fits with its aspect kept, every pixel
// kept sharp, on the window's face colour, framed when the template asks for a border.
class PictureWidget : public QFrame {
  public:
    PictureWidget(QWidget* parent, bool framed, std::function<void()> clicked);

    void SetPicture(const RgbPicture& picture);
    const QImage& image() const { return image_; }
    // Where the picture is drawn, in the widget; empty with none.
    QRect PictureRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::function<void()> clicked_;
    QImage image_;
};

// A picture at `size` with an OK button below it, as a message box shows its text.
class PictureBox : public QDialog {
  public:
    PictureBox(QWidget* parent, const PictureBoxRequest& request, QSize size);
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
