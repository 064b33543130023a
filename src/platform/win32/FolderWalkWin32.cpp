// The folder walk's system calls through the wide API and the long-form rule of every other
// file call, so that shares, \\?\ and \\?\UNC\ paths and folders beyond MAX_PATH are walked;
// the C library's stat and std::filesystem's canonical refuse those forms.

#include <windows.h>

#include <memory>

#include "platform/FolderBackend.h"
#include "platform/win32/Wide.h"

namespace vantrel {

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The file or folder itself, a link's target rather than the link; nothing when it does not
// open.
Handle OpenToLookAt(const std::string& path) {
    HANDLE handle = CreateFileW(SystemPath(path).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

}  // namespace

std::optional<ItemFacts> LookAt(const std::string& path) {
    const DWORD own = GetFileAttributesW(SystemPath(path).c_str());
    if (own == INVALID_FILE_ATTRIBUTES) {
        return std::nullopt;
    }
    ItemFacts facts;
    facts.link = (own & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (!facts.link && (own & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        // A plain file: no handle needed, which saves a round trip per file on a share.
        facts.kind = (own & FILE_ATTRIBUTE_DEVICE) == 0 ? ItemKind::kFile : ItemKind::kOther;
        return facts;
    }
    DWORD attributes = own;
    const Handle target = OpenToLookAt(path);
    BY_HANDLE_FILE_INFORMATION information{};
    if (target && GetFileInformationByHandle(target.get(), &information)) {
        attributes = information.dwFileAttributes;
        facts.identity = {
            information.dwVolumeSerialNumber,
            std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
    } else if (facts.link || (own & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        // A link that leads nowhere, or a folder that cannot be told from another.
        return std::nullopt;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        facts.kind = ItemKind::kFolder;
    } else if ((attributes & FILE_ATTRIBUTE_DEVICE) == 0) {
        facts.kind = ItemKind::kFile;
    }
    return facts;
}

std::optional<std::vector<std::string>> FolderNames(const std::string& folder, std::size_t most) {
    std::wstring pattern = SystemPath(folder);
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') {
        pattern += L'\\';
    }
    pattern += L'*';
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        // An empty folder still has "." and "..", except a drive's root.
        return GetLastError() == ERROR_FILE_NOT_FOUND ? std::optional(std::vector<std::string>{})
                                                      : std::nullopt;
    }
    std::vector<std::string> names;
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(Utf8FromWide(name));
        }
    } while (names.size() < most && FindNextFileW(search, &found));
    const bool complete = names.size() >= most || GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(search);
    if (!complete) {
        return std::nullopt;
    }
    return names;
}

std::optional<std::string> ResolvedFolder(const std::string& folder) {
    const Handle handle = OpenToLookAt(folder);
    if (!handle) {
        return std::nullopt;
    }
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(handle.get(), path.data(), static_cast<DWORD>(path.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            return std::nullopt;
        }
        if (length < path.size()) {
            path.resize(length);
            return Utf8FromWide(path);
        }
        path.resize(length);
    }
}

}  // namespace vantrel
