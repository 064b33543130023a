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

// Sizes a message box for its caption and keeps the maximise button off it.
void PrepareMessageBox(QMessageBox& box);
// A modal box with one OK button.
void RunMessageBox(QWidget* parent, const MessageBoxRequest& request);

}  // namespace vantrel
