#include "platform/Path.h"

#include <csignal>
#include <filesystem>
#include <system_error>

#include "platform/Utf8.h"

namespace vantrel {

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    path.push_back(kPathSeparator);
    path.append(name);
    return path;
}

std::optional<SplitPath> SplitAtLastSeparator(std::string_view path) {
#ifdef _WIN32
    // Windows takes either separator, and programs hand over both.
    const auto pos = path.find_last_of("\\/");
#else
    const auto pos = path.rfind(kPathSeparator);
#endif
    if (pos == std::string_view::npos) {
        return std::nullopt;
    }
    return SplitPath{std::string(path.substr(0, pos)), std::string(path.substr(pos + 1))};
}

std::string CurrentDirectory() {
    std::error_code ec;
    auto dir = std::filesystem::current_path(ec);
    return ec ? std::string() : Utf8FromPath(dir);
}

bool ChangeCurrentDirectory(const std::string& folder) {
    std::error_code ec;
#ifdef _WIN32
    // A bare drive ("C:") would mean that drive's current folder; a chosen file's folder
    // is its root.
    if (folder.size() == 2 && folder[1] == ':') {
        std::filesystem::current_path(PathFromUtf8(folder + kPathSeparator), ec);
        return !ec;
    }
#endif
    std::filesystem::current_path(PathFromUtf8(folder), ec);
    return !ec;
}

std::string FullPathName(std::string_view name) {
    std::error_code ec;
    auto full = std::filesystem::absolute(PathFromUtf8(name), ec);
    if (ec) {
        return std::string(name);
    }
    return Utf8FromPath(full.lexically_normal());
}

std::string FullPathNameIn([[maybe_unused]] std::string_view folder, std::string_view name) {
#ifdef _WIN32
    return FullPathName(name);
#else
    if (folder.empty() || name.empty()) {
        return FullPathName(name);
    }
    const std::filesystem::path path = PathFromUtf8(name);
    const std::filesystem::path full = path.is_absolute() ? path : PathFromUtf8(folder) / path;
    return Utf8FromPath(full.lexically_normal());
#endif
}

std::string ResolveAgainst(std::string_view folder, std::string_view path) {
#ifdef _WIN32
    const bool absolute = !path.empty() && !PathFromUtf8(path).is_relative();
#else
    // Asked once per remembered row at start-up: no path object for one character.
    const bool absolute = !path.empty() && path.front() == kPathSeparator;
#endif
    if (path.empty() || folder.empty() || absolute) {
        return std::string(path);
    }
    return JoinPath(folder, path);
}

void IgnoreFileSizeSignal() {
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace vantrel
