#include "platform/DirectFile.h"

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/mman.h>
#endif

#include "platform/DirectFileBackend.h"
#include "platform/SystemError.h"

namespace vantrel {

ErrorOr<int> OpenRegularForReading(const std::string& path, std::int64_t* length) {
    // Only regular files: a pipe or a device could block or never end. The file that
    // opened is the one checked, with no second look-up of the path: a pipe opens without
    // waiting for a writer, a terminal without becoming ours, and either is closed again.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return Failure(LastErrno());
    }
    struct stat status {};
    int error = 0;
    if (fstat(fd, &status) != 0) {
        error = errno;
    } else if (!S_ISREG(status.st_mode)) {
        error = S_ISDIR(status.st_mode) ? EISDIR : kErrorNotRegularFile;
    } else {
        // Reads then wait for the data as they always do, on every file system.
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            error = errno;
        }
    }
    if (error != 0) {
        ::close(fd);
        return Failure(ErrnoCode(error));
    }
    if (length) {
        *length = static_cast<std::int64_t>(status.st_size);
    }
    return fd;
}

ErrorOr<ReadOnlyFile> ReadOnlyFile::Open(const std::string& path) {
    std::int64_t length = -1;
    const auto fd = OpenRegularForReading(path, &length);
    if (!fd) {
        return Failure(fd.error());
    }
    ReadOnlyFile file(*fd);
    file.lengthAtOpen_ = length;
    return file;
}

ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::optional<std::int64_t> ReadOnlyFile::Length() const {
    struct stat status {};
    if (fstat(fd_, &status) != 0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(status.st_size);
}

ReadResult ReadOnlyFile::ReadAt(std::int64_t offset, std::span<unsigned char> buffer) const {
    // A read may come back short when interrupted; a source only at the end.
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t got = pread(fd_, buffer.data() + done, buffer.size() - done,
                                  static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got == 0) {
            break;
        }
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (const int error = errno; error != EINTR) {
            return Failure(ErrnoCode(error));
        }
    }
    return done;
}

#if defined(__linux__)

namespace {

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
        if (!sink(std::span(bytes + offset, length - static_cast<std::size_t>(offset)))) {
            status = ReadStatus::kStopped;
        }
    } else {
        // Cut short, or its pages could not be read.
        const auto now = file.Length();
        status = now && *now < end ? ReadStatus::kEndedEarly : ReadStatus::kReadError;
    }
    tMappedReadJump = nullptr;
    sigaction(SIGBUS, &previous, nullptr);
    munmap(mapped, length);
    return status;
}

// Asks the system to start writing a file's dirty pages out, without waiting for them.
// Handing the pages to the disk takes about as long as the copy that dirtied them, so
// done in line it would gain little; on a thread of its own it overlaps the copy. It
// works on a duplicate of the descriptor, so the file may be closed, renamed or removed
// meanwhile.
class SyncFileRangeWriteback final : public BackgroundWriteback {
  public:
    // Nothing when the descriptor cannot be duplicated or no thread can be had.
    static std::unique_ptr<BackgroundWriteback> Start(int fd) {
        struct stat status {};
        if (fstat(fd, &status) != 0) {
            return nullptr;
        }
        const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0) {
            return nullptr;
        }
        try {
            return std::make_unique<SyncFileRangeWriteback>(copy, status);
        } catch (const std::system_error&) {
            ::close(copy);
            return nullptr;
        }
    }

    SyncFileRangeWriteback(int fd, const struct stat& status)
        : fd_(fd), device_(status.st_dev), inode_(status.st_ino), thread_([this] { Run(); }) {}
    SyncFileRangeWriteback(const SyncFileRangeWriteback&) = delete;
    SyncFileRangeWriteback& operator=(const SyncFileRangeWriteback&) = delete;

    ~SyncFileRangeWriteback() override {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
        ::close(fd_);
    }

    bool Serves(std::FILE* out) const override {
        struct stat status {};
        return fstat(fileno(out), &status) == 0 && status.st_dev == device_ &&
               status.st_ino == inode_;
    }

    void Request() override {
        {
            const std::lock_guard lock(mutex_);
            requested_ = true;
        }
        wake_.notify_one();
    }

  private:
    void Run() {
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [this] { return requested_ || stop_; });
            if (stop_) {
                return;
            }
            requested_ = false;
            lock.unlock();
            // The whole file: pages already on their way are skipped, and nothing waits.
            sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
            lock.lock();
        }
    }

    const int fd_;
    const dev_t device_;
    const ino_t inode_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = false;
    bool stop_ = false;
    std::thread thread_;  // last: it starts once the rest is ready
};

}  // namespace

std::optional<ReadStatus> ReadFromCache(const ReadOnlyFile& file, std::int64_t offset,
                                        std::int64_t end, const ByteSink& sink) {
    if (end < kMapThreshold) {
        return std::nullopt;
    }
    return ReadMapped(file, offset, end, sink);
}

std::unique_ptr<BackgroundWriteback> BackgroundWriteback::Start(std::FILE* out) {
    return SyncFileRangeWriteback::Start(fileno(out));
}

#else

std::optional<ReadStatus> ReadFromCache(const ReadOnlyFile&, std::int64_t, std::int64_t,
                                        const ByteSink&) {
    return std::nullopt;
}

std::unique_ptr<BackgroundWriteback> BackgroundWriteback::Start(std::FILE*) {
    return nullptr;
}

#endif

}  // namespace vantrel
