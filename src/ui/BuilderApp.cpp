/*
 * Gives the dialog its start files first, since DoModal returns once it closes.
 */
#include "ui/BuilderApp.h"

#include "ui/BuilderDlg.h"

namespace vantrel {

bool CBuilderApp::InitInstance() {
    CBuilderDlg dialog(name());
    dialog.AddAtStart(files_);
    dialog.DoModal(host_);
    return false;
}

}  // namespace vantrel
