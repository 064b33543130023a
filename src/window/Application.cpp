#include "window/Application.h"

#include <filesystem>

namespace vantrel {

std::string ApplicationNameFromPath(std::string_view programPath) {
    return std::filesystem::path(programPath).stem().string();
}

}  // namespace vantrel
