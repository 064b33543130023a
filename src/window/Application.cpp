/*
 * Derives the application's name with stem(), which drops only the last extension: "b.c.exe" gives
 * "b.c".
 */
#include "window/Application.h"

#include <filesystem>

#include "platform/Utf8.h"

namespace vantrel {

std::string ApplicationNameFromPath(std::string_view programPath) {
    return Utf8FromPath(PathFromUtf8(programPath).stem());
}

}  // namespace vantrel
