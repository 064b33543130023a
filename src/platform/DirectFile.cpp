#include "platform/DirectFile.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#if defined(__linux__)
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#endif

#include "platform/Utf8.h"
#ifdef _WIN32
#include "platform/win32/Wide.h"
#endif

namespace vantrel {

namespace {

// Enough for a read to cost little more than the copy it makes.
constexpr std::size_t kReadBlock = 64 * 1024;

// Reads [offset, end) through `buffer`.
ReadStatus ReadThroughBuffer(const ReadOnlyFile& file, std::int64_t offset, std::int64_t end,
                             std::span<unsigned char> buffer, ByteSink sink) {
    while (offset < end) {
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(buffer.size(), end - offset));
        const auto got = file.ReadAt(offset, buffer.first(want));
        if (!got) {
            return ReadStatus::kReadError;
        }
        if (*got == 0) {
            return ReadStatus::kEndedEarly;
        }
        sink(buffer.first(*got));
        offset += static_cast<std::int64_t>(*got);
    }
    return ReadStatus::kComplete;
}

#if defined(__linux__)

// Below this, mapping and unmapping cost more than copying the bytes (measured in
// bench/RomEntryBench.cpp).
constexpr std::int64_t kMapThreshold = 2 << 20;

// A mapped file that is cut short, or whose pages cannot be read, raises SIGBUS on
// the access. While a mapping is read the handler turns that into a jump back to the
// reader, which reports a read error; the jump target is per thread, and the handler
// is ours only for the length of the read.
thread_local sigjmp_buf* tMappedReadJump = nullptr;

extern "C" void OnMappedReadFault(int number, siginfo_t*, void*) {
    if (sigjmp_buf* jump = tMappedReadJump) {
        siglongjmp(*jump, 1);
    }
    // Not a mapped read of ours: the default action, once the fault repeats.
    ::signal(number, SIG_DFL);
}

// Nothing when the file cannot be mapped; the caller then reads it.
std::optional<ReadStatus> ReadMapped(const ReadOnlyFile& file, std::int64_t offset,
                                     std::int64_t end, ByteSink sink) {
    const auto length = static_cast<std::size_t>(end);
    void* mapped = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, file.descriptor(), 0);
    if (mapped == MAP_FAILED) {
        return std::nullopt;
    }
    const auto* bytes = static_cast<const unsigned char*>(mapped);

    struct sigaction ours {};
    ours.sa_sigaction = OnMappedReadFault;
    ours.sa_flags = SA_SIGINFO;
    sigemptyset(&ours.sa_mask);
    struct sigaction previous {};
    sigaction(SIGBUS, &ours, &previous);

    ReadStatus status = ReadStatus::kComplete;
    sigjmp_buf jump;
    tMappedReadJump = &jump;
    if (sigsetjmp(jump, 1) == 0) {
        sink(std::span(bytes + offset, length - static_cast<std::size_t>(offset)));
    } else {
        // Cut short, or its pages could not be read.
        const auto now = file.Length();
        status = now && *now < end ? ReadStatus::kEndedEarly : ReadStatus::kReadError;
        errno = EIO;
    }
    tMappedReadJump = nullptr;
    sigaction(SIGBUS, &previous, nullptr);
    munmap(mapped, length);
    return status;
}

#endif

}  // namespace

std::optional<ReadOnlyFile> ReadOnlyFile::Open(const std::string& path) {
#ifdef _WIN32
    // Only regular files, checked on the open file: the C library's path checks refuse
    // \\?\ names, and opening a device does not block here.
    const int fd = _wopen(SystemPath(path).c_str(), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        return std::nullopt;
    }
    ReadOnlyFile file(fd);
    struct _stat64 status {};
    if (_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
        return std::nullopt;
    }
    return file;
#else
    // Only regular files: a pipe or a device could block or never end.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(PathFromUtf8(path), ec)) {
        return std::nullopt;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    return ReadOnlyFile(fd);
#endif
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
    if (this != &other) {
        ReadOnlyFile gone(std::move(*this));
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ >= 0) {
#ifdef _WIN32
        _close(fd_);
#else
        ::close(fd_);
#endif
    }
}

std::optional<std::int64_t> ReadOnlyFile::Length() const {
#ifdef _WIN32
    struct _stat64 status {};
    if (_fstat64(fd_, &status) != 0) {
        return std::nullopt;
    }
#else
    struct stat status {};
    if (fstat(fd_, &status) != 0) {
        return std::nullopt;
    }
#endif
    return static_cast<std::int64_t>(status.st_size);
}

std::optional<std::size_t> ReadOnlyFile::ReadAt(std::int64_t offset,
                                                std::span<unsigned char> buffer) const {
    for (;;) {
#ifdef _WIN32
        if (_lseeki64(fd_, offset, SEEK_SET) < 0) {
            return std::nullopt;
        }
        const auto want = static_cast<unsigned>(std::min<std::size_t>(buffer.size(), 1u << 30));
        const int got = _read(fd_, buffer.data(), want);
#else
        const ssize_t got = pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
#endif
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            return std::nullopt;
        }
    }
}

ReadStatus ReadRange(const ReadOnlyFile& file, std::int64_t offset, std::int64_t end,
                     ByteSink sink) {
#if defined(__linux__)
    if (end >= kMapThreshold && offset < end) {
        if (const auto status = ReadMapped(file, offset, end, sink)) {
            return *status;
        }
    }
#endif
    // A block of the stack rather than the heap: every call reuses memory that is
    // already there, where a fresh heap block would be mapped and faulted in each time.
    unsigned char buffer[kReadBlock];
    return ReadThroughBuffer(file, offset, end, buffer, sink);
}

CopyBuffer::CopyBuffer() : bytes_(std::make_unique_for_overwrite<unsigned char[]>(kSize)) {}

CopyResult AppendFileData(std::FILE* out, const ReadOnlyFile& in, std::int64_t length,
                          CopyBuffer& buffer, const ByteSink* seen) {
    CopyResult result;
    bool writeFailed = false;
    auto write = [&](std::span<const unsigned char> bytes) {
        if (writeFailed) {
            return;
        }
        if (seen) {
            (*seen)(bytes);
        }
        if (WriteAll(out, bytes.data(), bytes.size())) {
            result.copied += static_cast<std::int64_t>(bytes.size());
        } else {
            writeFailed = true;
        }
    };
    const ReadStatus read = ReadThroughBuffer(in, 0, length, buffer.bytes(), write);
    if (writeFailed) {
        result.status = CopyStatus::kWriteError;
    } else if (read == ReadStatus::kReadError) {
        result.status = CopyStatus::kReadError;
    } else if (read == ReadStatus::kEndedEarly) {
        result.status = CopyStatus::kEndedEarly;
    }
    return result;
}

}  // namespace vantrel
