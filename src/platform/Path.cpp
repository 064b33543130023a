#include "platform/Path.h"

#include <csignal>
#include <filesystem>
#include <system_error>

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
    const auto pos = path.rfind(kPathSeparator);
    if (pos == std::string_view::npos) {
        return std::nullopt;
    }
    return SplitPath{std::string(path.substr(0, pos)), std::string(path.substr(pos + 1))};
}

std::string CurrentDirectory() {
    std::error_code ec;
    auto dir = std::filesystem::current_path(ec);
    return ec ? std::string() : dir.string();
}

bool ChangeCurrentDirectory(const std::string& folder) {
    std::error_code ec;
    std::filesystem::current_path(folder, ec);
    return !ec;
}

std::string FullPathName(std::string_view name) {
    std::error_code ec;
    auto full = std::filesystem::absolute(std::filesystem::path(name), ec);
    if (ec) {
        return std::string(name);
    }
    return full.lexically_normal().string();
}

std::string ResolveAgainst(std::string_view folder, std::string_view path) {
    if (path.empty() || folder.empty() || !std::filesystem::path(path).is_relative()) {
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
