#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// The program file's name without folder and extension: the caption of a message
// box given none.
std::string ApplicationNameFromPath(std::string_view programPath);

class Application {
  public:
    explicit Application(std::string_view programPath)
        : name_(ApplicationNameFromPath(programPath)) {}
    virtual ~Application() = default;

    const std::string& name() const { return name_; }
    // Runs the program; false ends it.
    virtual bool InitInstance() = 0;

  private:
    std::string name_;
};

}  // namespace vantrel
