/*
 * Blocks in the modal dialog until it closes, then returns false.
 */
#include "ui/BuilderApp.h"

#include "ui/BuilderDlg.h"

namespace vantrel {

bool CBuilderApp::InitInstance() {
    CBuilderDlg dialog(name());
    dialog.DoModal(host_);
    return false;
}

}  // namespace vantrel
