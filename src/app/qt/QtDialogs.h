#pragma once

#include <optional>

#include <QStringList>

#include "window/DialogHost.h"

class QFileDialog;
class QMessageBox;
class QWidget;

namespace vantrel {

// A Qt file dialog set up as the request asks; returns the filters as listed.
QStringList ConfigureChooser(QFileDialog& chooser, const ChooserRequest& request);
// What the user chose in a chooser that was accepted.
ChooserAnswer ChosenAnswer(const QFileDialog& chooser, const ChooserRequest& request,
                           const QStringList& filters);

// Keeps the maximise button off a message box.
void PrepareMessageBox(QMessageBox& box);
// How wide a message box must be for its title bar to show its caption.
int MessageBoxCaptionWidth(const QMessageBox& box);
// A modal box with one OK button.
void RunMessageBox(QWidget* parent, const MessageBoxRequest& request);
// A modal box with "Yes" and "No", "No" the default and the answer to Escape; true for "Yes".
bool RunYesNoBox(QWidget* parent, const MessageBoxRequest& request);
SplitAnswer RunYesSplitNoBox(QWidget* parent, const MessageBoxRequest& request);

}  // namespace vantrel
