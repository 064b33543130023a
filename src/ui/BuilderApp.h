#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "window/Application.h"
#include "window/DialogHost.h"

namespace vantrel {

// Runs the main dialog; the program ends when it closes.
class CBuilderApp : public Application {
  public:
    // `files` are added to the list as a drop on it would add them, once the dialog is up.
    CBuilderApp(std::string_view programPath, DialogHost& host, std::vector<std::string> files = {})
        : Application(programPath), host_(host), files_(std::move(files)) {}

    bool InitInstance() override;

  private:
    DialogHost& host_;
    std::vector<std::string> files_;
};

}  // namespace vantrel
