#include "platform/DirectFile.h"

#include <algorithm>
#include <cerrno>

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "platform/DirectFileBackend.h"
#include "platform/SystemError.h"
#include "platform/win32/Wide.h"

namespace vantrel {

ErrorOr<ReadOnlyFile> ReadOnlyFile::Open(const std::string& path) {
    // Only regular files, checked on the open file: the C library's path checks refuse
    // \\?\ names, and opening a device does not block here. Others may rename or delete
    // the file meanwhile, as on Linux.
    const HANDLE handle = CreateFileW(SystemPath(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return Failure(ErrnoCode(ErrnoFromWin32(GetLastError())));
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return Failure(ErrnoCode(kErrorNotRegularFile));
    }
    errno = 0;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        const std::error_code error = LastErrno();
        CloseHandle(handle);
        return Failure(error);
    }
    ReadOnlyFile file(fd);
    struct _stat64 status {};
    if (_fstat64(fd, &status) != 0) {
        return Failure(LastErrno());
    }
    if ((status.st_mode & _S_IFMT) != _S_IFREG) {
        return Failure(ErrnoCode(kErrorNotRegularFile));
    }
    file.lengthAtOpen_ = static_cast<std::int64_t>(status.st_size);
    return file;
}

ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ >= 0) {
        _close(fd_);
    }
}

std::optional<std::int64_t> ReadOnlyFile::Length() const {
    struct _stat64 status {};
    if (_fstat64(fd_, &status) != 0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(status.st_size);
}

ReadResult ReadOnlyFile::ReadAt(std::int64_t offset, std::span<unsigned char> buffer) const {
    const auto failed = [] { return ReadResult::Failed(LastErrno()); };
    if (_lseeki64(fd_, offset, SEEK_SET) < 0) {
        return failed();
    }
    // A read may come back short; a source only at the end.
    std::size_t done = 0;
    while (done < buffer.size()) {
        const auto want =
            static_cast<unsigned>(std::min<std::size_t>(buffer.size() - done, 1u << 30));
        const int got = _read(fd_, buffer.data() + done, want);
        if (got == 0) {
            break;
        }
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (errno != EINTR) {
            return failed();
        }
    }
    return done;
}

// Windows reads through its cache either way, and has no call that starts a writeback.
std::optional<ReadStatus> ReadFromCache(const ReadOnlyFile&, std::int64_t, std::int64_t,
                                        const ByteSink&) {
    return std::nullopt;
}

std::unique_ptr<BackgroundWriteback> BackgroundWriteback::Start(std::FILE*) {
    return nullptr;
}

}  // namespace vantrel
