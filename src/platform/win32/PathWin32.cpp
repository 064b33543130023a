// Path.h on Windows: the system makes paths full, so that shares, \\?\ names and
// drive-relative paths mean what they mean to every other Windows program.

#include <windows.h>

#include "platform/Path.h"
#include "platform/WindowsPathRules.h"
#include "platform/win32/Wide.h"

namespace vantrel {

namespace {

// Calls `get(buffer, size)` until the buffer is large enough; empty on failure.
template <typename Get>
std::wstring GrowingCall(Get get) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = get(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length);  // the size asked for holds the terminating zero
    }
}

bool NeedsTheSystem(WindowsPathKind kind) {
    return kind == WindowsPathKind::kRelative || kind == WindowsPathKind::kRooted ||
           kind == WindowsPathKind::kDriveRelative;
}

}  // namespace

std::string CurrentDirectory() {
    return Utf8FromWide(GrowingCall(
        [](wchar_t* buffer, DWORD size) { return GetCurrentDirectoryW(size, buffer); }));
}

bool ChangeCurrentDirectory(const std::string& folder) {
    // A bare drive ("C:") would mean that drive's current folder; a chosen file's folder
    // is its root.
    const std::string target = folder.size() == 2 && folder[1] == ':' ? folder + '\\' : folder;
    if (SetCurrentDirectoryW(WideFromUtf8(target).c_str())) {
        return true;
    }
    // Folders beyond MAX_PATH, where the system takes them at all.
    return SetCurrentDirectoryW(SystemPath(target).c_str()) != 0;
}

std::string FullPathName(std::string_view name) {
    const std::wstring wide = WideFromUtf8(name);
    if (wide.empty() || ClassifyWindowsPath(name) == WindowsPathKind::kDevice) {
        return std::string(name);
    }
    const std::wstring full = GrowingCall([&wide](wchar_t* buffer, DWORD size) {
        return GetFullPathNameW(wide.c_str(), size, buffer, nullptr);
    });
    return full.empty() ? std::string(name) : Utf8FromWide(full);
}

// A name may be relative to another drive's current directory: the system decides.
std::string FullPathNameIn(std::string_view, std::string_view name) {
    return FullPathName(name);
}

bool IsFullPath(std::string_view path) {
    return !NeedsTheSystem(ClassifyWindowsPath(path));
}

std::string LocalSeparators(std::string_view path) {
    return std::string(path);
}

std::string ResolveAgainst(std::string_view folder, std::string_view path) {
    if (path.empty() || folder.empty() || IsFullPath(path)) {
        return std::string(path);
    }
    // Another drive's current folder is the system's to know.
    const auto joined = JoinWindowsPath(folder, path);
    return joined ? *joined : FullPathName(path);
}

std::wstring SystemPath(std::string_view path) {
    std::wstring wide = WideFromUtf8(path);
    const WindowsPathKind kind = ClassifyWindowsPath(path);
    if (kind == WindowsPathKind::kDevice ||
        (wide.size() <= kWindowsPlainPathLimit && !NeedsTheSystem(kind))) {
        return wide;
    }
    // A short relative name may lie in a long current folder.
    const std::string full = FullPathName(path);
    std::wstring wideFull = WideFromUtf8(full);
    if (wideFull.size() <= kWindowsPlainPathLimit) {
        return wide;
    }
    return WideFromUtf8(WindowsLongForm(full));
}

}  // namespace vantrel
