#pragma once

#include <optional>
#include <string_view>

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QStringList>

#include "window/DialogHost.h"
#include "window/MessageLayout.h"

class QFileDialog;
class QMessageBox;
class QWidget;

namespace vantrel {

// A Qt file dialog set up as the request asks; returns the filters as listed.
QStringList ConfigureChooser(QFileDialog& chooser, const ChooserRequest& request);
// What the user chose in a chooser that was accepted.
ChooserAnswer ChosenAnswer(const QFileDialog& chooser, const ChooserRequest& request,
                           const QStringList& filters);

// Text measured as a message box draws it.
class QtTextMeasure final : public TextMeasure {
  public:
    explicit QtTextMeasure(const QFont& font);
    int TextWidth(std::string_view text) const override;
    int LineHeight() const override;

  private:
    QFontMetrics metrics_;
};

// The font of the boxes, and the room their text has on a screen with this work area
// (the caption bar `frameHeight` high, or estimated when 0).
QFont MessageBoxFont();
MessageRoom MessageBoxRoom(const MessageBoxRequest& request, const QRect& workArea,
                           int frameHeight);

// Keeps the maximise button off a message box.
void PrepareMessageBox(QMessageBox& box);
// How wide a message box must be for its title bar to show its caption.
int MessageBoxCaptionWidth(const QMessageBox& box);
// A modal box with one OK button, showing the text's lines as they are.
void RunMessageBox(QWidget* parent, const MessageBoxRequest& request);
// A modal box with "Yes" and "No", "No" the default and the answer to Escape; true for "Yes".
bool RunYesNoBox(QWidget* parent, const MessageBoxRequest& request);
SplitAnswer RunYesSplitNoBox(QWidget* parent, const MessageBoxRequest& request);

}  // namespace vantrel
