// File.h on Windows: every path through the wide API, the temporary file made
// with CREATE_NEW and put in place with MoveFileExW.

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "platform/File.h"
#include "platform/SystemError.h"
#include "platform/TemporaryName.h"
#include "platform/win32/Wide.h"

namespace vantrel {

namespace {

// One WriteFile call writes at most this much.
constexpr std::size_t kMaxWriteChunk = std::size_t{1} << 30;

// The reason of the Windows call that just failed.
std::error_code LastWin32Error() {
    return ErrnoCode(ErrnoFromWin32(GetLastError()));
}

// A buffered stream over a handle; the stream owns the handle from here on.
ErrorOr<FilePtr> StreamOver(HANDLE handle, int flags, const char* mode) {
    errno = 0;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) {
        const std::error_code error = LastErrno();
        CloseHandle(handle);
        return Failure(error);
    }
    FilePtr file(_fdopen(fd, mode));
    if (!file) {
        const std::error_code error = LastErrno();
        _close(fd);
        return Failure(error);
    }
    return file;
}

// Tells apart the temporary files of one process for one target.
std::uint64_t RandomSerial() {
    std::random_device seed;
    return seed();
}

// The file a link names, so that replacing it keeps the link, as writing through it
// would; the path itself when it is no link or cannot be followed.
std::wstring FileBehindLinks(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return path;
    }
    const HANDLE handle =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return path;
    }
    std::wstring final(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                             FILE_NAME_NORMALIZED);
    if (length >= final.size()) {
        final.resize(length);
        length = GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                           FILE_NAME_NORMALIZED);
    }
    CloseHandle(handle);
    if (length == 0 || length >= final.size()) {
        return path;
    }
    final.resize(length);
    return final;
}

// Replacing a read-only file would write where writing is refused. Windows' own
// MoveFileExW refuses too, but Wine's does not, so the check is ours.
bool IsReadOnly(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// The system refuses to replace a file that another program holds open as it refuses a
// file we may not write; only a second try to open it tells the two apart.
bool IsInUse(const std::wstring& path) {
    const HANDLE handle =
        CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace

ErrorOr<std::int64_t> SeekToEnd(std::FILE* file) {
    errno = 0;
    if (_fseeki64(file, 0, SEEK_END) != 0) {
        return Failure(LastErrno());
    }
    return Tell(file);
}

ErrorOr<> SeekTo(std::FILE* file, std::int64_t offset) {
    errno = 0;
    if (_fseeki64(file, offset, SEEK_SET) != 0) {
        return Failure(LastErrno());
    }
    return {};
}

ErrorOr<std::int64_t> Tell(std::FILE* file) {
    errno = 0;
    const std::int64_t pos = _ftelli64(file);
    if (pos < 0) {
        return Failure(LastErrno());
    }
    return pos;
}

ErrorOr<> CutAt(std::FILE* file, std::int64_t offset) {
    errno = 0;
    if (std::fflush(file) != 0) {
        return Failure(LastErrno());
    }
    if (const errno_t error = _chsize_s(_fileno(file), offset); error != 0) {
        return Failure(ErrnoCode(error));
    }
    return SeekTo(file, offset);
}

// Windows has no file size signal: a write past a limit just fails.
void IgnoreFileSizeSignal() {}

ErrorOr<> WriteAll(std::FILE* file, const void* data, std::size_t size) {
    if (size == 0) {
        return {};
    }
    // Straight to the handle: the C library calls a full disk "Invalid argument", and
    // nothing stays in its buffer for a later flush to lose the reason of.
    errno = 0;
    if (std::fflush(file) != 0) {
        return Failure(LastErrno());
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const auto want = static_cast<DWORD>(std::min<std::size_t>(size, kMaxWriteChunk));
        DWORD wrote = 0;
        if (!WriteFile(handle, bytes, want, &wrote, nullptr)) {
            return Failure(LastWin32Error());
        }
        if (wrote == 0) {
            return Failure(ErrnoCode(ENOSPC));  // nothing written and no error: no room left
        }
        bytes += wrote;
        size -= wrote;
    }
    return {};
}

ErrorOr<AtomicFile> AtomicFile::Create(const std::string& target) {
    const std::wstring wideTarget = FileBehindLinks(SystemPath(target));
    if (IsReadOnly(wideTarget)) {
        return Failure(ErrnoCode(EACCES));
    }
    // The folder and the name, as the target's last separator splits them.
    const std::size_t cut = wideTarget.find_last_of(L"\\/");
    const std::wstring folder =
        cut == std::wstring::npos ? std::wstring() : wideTarget.substr(0, cut + 1);
    const std::string name =
        Utf8FromWide(cut == std::wstring::npos ? wideTarget : wideTarget.substr(cut + 1));
    RemoveLeftTemporaries(folder.empty() ? "." : Utf8FromWide(folder), name);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::wstring temp = folder + WideFromUtf8(TemporaryNameFor(name, RandomSerial()));
        // CREATE_NEW: never reuse a name that exists, a stray file or a link included.
        const HANDLE handle = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
                continue;
            }
            return Failure(ErrnoCode(ErrnoFromWin32(error)));
        }
        auto file = StreamOver(handle, _O_WRONLY, "wb");
        if (!file) {
            DeleteFileW(temp.c_str());
            return Failure(file.error());
        }
        return AtomicFile(std::move(*file), Utf8FromWide(wideTarget), Utf8FromWide(temp));
    }
    return Failure(ErrnoCode(EEXIST));
}

ErrorOr<> AtomicFile::Commit() {
    if (!file_) {
        return Failure(ErrnoCode(EBADF));
    }
    std::FILE* file = file_.get();
    std::error_code error;
    if (std::ferror(file) != 0 || std::fflush(file) != 0 || _commit(_fileno(file)) != 0) {
        error = LastErrno();
    }
    errno = 0;
    if (std::fclose(file_.release()) != 0 && !error) {
        error = LastErrno();
    }
    if (!error) {
        const std::wstring temp = SystemPath(temp_);
        const std::wstring target = SystemPath(target_);
        // Keep what marks the file being replaced.
        const DWORD attributes = GetFileAttributesW(target.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            SetFileAttributesW(temp.c_str(),
                               attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                             FILE_ATTRIBUTE_ARCHIVE));
        }
        if (IsReadOnly(target)) {
            error = ErrnoCode(EACCES);
        } else if (MoveFileExW(temp.c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
            const DWORD failed = GetLastError();
            error = ErrnoCode(ErrnoFromWin32(failed == ERROR_ACCESS_DENIED && IsInUse(target)
                                                 ? ERROR_SHARING_VIOLATION
                                                 : failed));
        }
    }
    if (error) {
        Discard();
        return Failure(error);
    }
    temp_.clear();
    renamed_ = true;
    return {};
}

std::optional<bool> SameFileIdentity(const std::string& a, const std::string& b) {
    const auto identify = [](const std::string& path) -> std::optional<BY_HANDLE_FILE_INFORMATION> {
        // No access asked for: a file open elsewhere, or a folder, can still be looked at.
        const HANDLE handle = CreateFileW(
            WideFromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            return std::nullopt;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        const bool ok = GetFileInformationByHandle(handle, &info) != 0;
        CloseHandle(handle);
        return ok ? std::optional(info) : std::nullopt;
    };
    const auto first = identify(a);
    const auto second = identify(b);
    if (!first || !second) {
        return std::nullopt;
    }
    return first->dwVolumeSerialNumber == second->dwVolumeSerialNumber &&
           first->nFileIndexHigh == second->nFileIndexHigh &&
           first->nFileIndexLow == second->nFileIndexLow;
}

std::optional<FileStamp> StampOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (GetFileAttributesExW(WideFromUtf8(path).c_str(), GetFileExInfoStandard, &info) == 0) {
        return std::nullopt;
    }
    const auto join = [](DWORD high, DWORD low) {
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
    };
    return FileStamp{join(info.nFileSizeHigh, info.nFileSizeLow),
                     join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)};
}

std::uint64_t CurrentProcessId() {
    return GetCurrentProcessId();
}

bool ProcessIsRunning(std::uint64_t id) {
    const auto pid = static_cast<DWORD>(id);
    if (pid != id) {
        return false;
    }
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) {
        // Refused: it runs, under another user.
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    DWORD code = 0;
    const bool running = !GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

// Handles have no bound of the C library's kind on Windows.
std::optional<std::size_t> OpenFileLimit() {
    return std::nullopt;
}

}  // namespace vantrel
