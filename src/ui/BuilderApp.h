#pragma once

#include <string_view>

#include "window/Application.h"
#include "window/DialogHost.h"

namespace vantrel {

// Runs the main dialog; the program ends when it closes.
class CBuilderApp : public Application {
  public:
    CBuilderApp(std::string_view programPath, DialogHost& host)
        : Application(programPath), host_(host) {}

    bool InitInstance() override;

  private:
    DialogHost& host_;
};

}  // namespace vantrel
