#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vantrel {

// Strings are UTF-8 inside the program. A std::filesystem::path made from a
// std::string would go through Windows' ANSI code page, so every path crosses
// over here.
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace vantrel
