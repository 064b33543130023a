/*
 * Builds, splits and completes paths as text, and reads or changes the process's current
 * directory. Joining and splitting serve both platforms; the rest is built outside Windows only.
 * There a failed filesystem call ends in an empty string, false or the unchanged name.
 * ResolveAgainst passes relative paths through LocalSeparators before it walks their names, and
 * both leave alone what IsFullPath accepts.
 */
#include "platform/Path.h"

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
    // A separator at the very start leaves the folder empty: "/a" gives "" and "a", which JoinPath
    // turns back into "/a".
    return SplitPath{std::string(path.substr(0, pos)), std::string(path.substr(pos + 1))};
}

// The Windows versions of the rest are in win32/PathWin32.cpp.
#ifndef _WIN32

std::string CurrentDirectory() {
    std::error_code ec;
    auto dir = std::filesystem::current_path(ec);
    return ec ? std::string() : Utf8FromPath(dir);
}

bool ChangeCurrentDirectory(const std::string& folder) {
    std::error_code ec;
    std::filesystem::current_path(PathFromUtf8(folder), ec);
    return !ec;
}

std::string FullPathName(std::string_view name) {
    std::error_code ec;
    auto full = std::filesystem::absolute(PathFromUtf8(name), ec);
    if (ec) {
        return std::string(name);
    }
    // ".." is folded by text alone, with no look at whether the name before it is a link.
    return Utf8FromPath(full.lexically_normal());
}

std::string FullPathNameIn(std::string_view folder, std::string_view name) {
    if (folder.empty() || name.empty()) {
        return FullPathName(name);
    }
    const std::filesystem::path path = PathFromUtf8(name);
    const std::filesystem::path full = path.is_absolute() ? path : PathFromUtf8(folder) / path;
    return Utf8FromPath(full.lexically_normal());
}

bool IsFullPath(std::string_view path) {
    return !path.empty() && path.front() == kPathSeparator;
}

std::string LocalSeparators(std::string_view path) {
    std::string local(path);
    // Here '\' is an ordinary character in a file name, so a full path keeps it.
    if (!IsFullPath(path)) {
        for (char& c : local) {
            if (c == '\\') {
                c = kPathSeparator;
            }
        }
    }
    return local;
}

std::string ResolveAgainst(std::string_view folder, std::string_view path) {
    if (path.empty() || folder.empty() || IsFullPath(path)) {
        return std::string(path);
    }
    // ".." stays: behind a link it does not lead where dropping a name would.
    std::string resolved(folder);
    const std::string local = LocalSeparators(path);
    // `rest` is a view into `local`, which must outlive the loop. With folder "/etc/app",
    // ".\sub\\x" becomes "./sub//x"; "." and the empty name are skipped, giving "/etc/app/sub/x".
    std::string_view rest = local;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find(kPathSeparator), rest.size());
        const std::string_view name = rest.substr(0, end);
        if (!name.empty() && name != ".") {
            resolved.push_back(kPathSeparator);
            resolved.append(name);
        }
        rest.remove_prefix(end < rest.size() ? end + 1 : end);
    }
    // The loop writes separators only before names, so a closing one is put back here. `local` is
    // not empty, since an empty path returned above.
    if (local.back() == kPathSeparator) {
        resolved.push_back(kPathSeparator);
    }
    return resolved;
}

#endif

}  // namespace vantrel
