// The POSIX side of File.h; win32/FileWin32.cpp is the Windows side.
#include "platform/File.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DirectFileBackend.h"
#include "platform/SystemError.h"
#include "platform/TemporaryName.h"

namespace vantrel {

namespace {

// The file a path names once links are followed, a dangling one included, so that the
// link itself is never replaced. Links are followed in the last part only: the folders
// on the way are the same for the temporary file and the target.
ErrorOr<std::filesystem::path> FollowLinks(std::filesystem::path path) {
    // As many as the kernel follows before it gives up.
    constexpr int kMaxLinks = 40;
    for (int i = 0; i < kMaxLinks; ++i) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
            return path;
        }
        const std::filesystem::path next = std::filesystem::read_symlink(path, ec);
        if (ec) {
            return Failure(ec);
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return Failure(ErrnoCode(ELOOP));
}

// A rename needs only the folder to be writable; the file's own permission counts too.
ErrorOr<> MayReplace(const std::filesystem::path& path) {
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT) {
        return {};
    }
    return Failure(LastErrno());
}

// After a rename the new name is only durable once the folder itself is on disk.
ErrorOr<> SyncFolderOf(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return Failure(LastErrno());
    }
    ErrorOr<> synced;
    // Some file systems cannot sync a folder and say so with EINVAL.
    if (fsync(fd) != 0 && errno != EINVAL) {
        synced = Failure(LastErrno());
    }
    close(fd);
    return synced;
}

// Tells apart the temporary files of one process for one target.
std::uint64_t RandomSerial() {
    std::random_device seed;
    return seed();
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

#ifdef O_TMPFILE
// The name under which an open file can be linked into a folder without privileges.
std::string ProcLinkOf(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}
#endif

}  // namespace

ErrorOr<std::int64_t> SeekToEnd(std::FILE* file) {
    if (fseeko(file, 0, SEEK_END) != 0) {
        return Failure(LastErrno());
    }
    return Tell(file);
}

ErrorOr<> SeekTo(std::FILE* file, std::int64_t offset) {
    if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) {
        return Failure(LastErrno());
    }
    return {};
}

ErrorOr<std::int64_t> Tell(std::FILE* file) {
    const std::int64_t pos = ftello(file);
    if (pos < 0) {
        return Failure(LastErrno());
    }
    return pos;
}

ErrorOr<> CutAt(std::FILE* file, std::int64_t offset) {
    if (std::fflush(file) != 0 || ftruncate(fileno(file), static_cast<off_t>(offset)) != 0) {
        return Failure(LastErrno());
    }
    return SeekTo(file, offset);
}

ErrorOr<> WriteAll(std::FILE* file, const void* data, std::size_t size) {
    errno = 0;
    if (size != 0 && std::fwrite(data, 1, size, file) != size) {
        return Failure(LastErrno());
    }
    return {};
}

void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

ErrorOr<AtomicFile> AtomicFile::Create(const std::string& target) {
    const auto followed = FollowLinks(target);
    if (!followed) {
        return Failure(followed.error());
    }
    if (const auto may = MayReplace(*followed); !may) {
        return Failure(may.error());
    }
    const std::string file = followed->string();
    const std::filesystem::path folder = FolderOf(*followed);
    const std::string name = followed->filename().string();
    RemoveLeftTemporaries(folder.string(), name);
#ifdef O_TMPFILE
    // A file without a name until it is complete: a kill at any moment leaves nothing.
    // File systems without such files refuse, and then the file gets a temporary name.
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (unnamed >= 0) {
        if (::access(ProcLinkOf(unnamed).c_str(), F_OK) == 0) {
            if (FilePtr stream{fdopen(unnamed, "wb")}) {
                return AtomicFile(std::move(stream), file, std::string());
            }
        }
        ::close(unnamed);
    }
#endif
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string temp = (folder / TemporaryNameFor(name, RandomSerial())).string();
        // "x": never reuse a name that exists, a stray file or a link included.
        if (FilePtr stream{std::fopen(temp.c_str(), "wbx")}) {
            return AtomicFile(std::move(stream), file, std::move(temp));
        }
        if (errno != EEXIST) {
            return Failure(LastErrno());
        }
    }
    return Failure(ErrnoCode(EEXIST));
}

ErrorOr<> AtomicFile::Commit() {
    if (!file_) {
        return Failure(ErrnoCode(EBADF));
    }
    std::FILE* file = file_.get();
    // The first failure's reason is the one reported; the steps after it are skipped.
    std::error_code error;
    const auto check = [&error](bool ok) {
        if (!ok && !error) {
            error = LastErrno();
        }
        return !error;
    };
    if (check(std::ferror(file) == 0) && check(std::fflush(file) == 0) &&
        check(fsync(fileno(file)) == 0)) {
        // Keep the mode of the file being replaced.
        struct stat status {};
        if (::stat(target_.c_str(), &status) == 0) {
            check(::fchmod(fileno(file), status.st_mode & 07777) == 0);
        }
    }
#ifdef O_TMPFILE
    if (!error && temp_.empty()) {
        // The unnamed file gets its name only now, complete and on disk.
        const std::filesystem::path target(target_);
        for (int attempt = 0; attempt < 16; ++attempt) {
            std::string temp =
                (FolderOf(target) / TemporaryNameFor(target.filename().string(), RandomSerial()))
                    .string();
            if (::linkat(AT_FDCWD, ProcLinkOf(fileno(file)).c_str(), AT_FDCWD, temp.c_str(),
                         AT_SYMLINK_FOLLOW) == 0) {
                temp_ = std::move(temp);
                break;
            }
            if (errno != EEXIST) {
                break;
            }
        }
        check(!temp_.empty());
    }
#endif
    errno = 0;
    check(std::fclose(file_.release()) == 0);
    if (!error) {
        std::error_code ec;
        std::filesystem::rename(temp_, target_, ec);
        error = ec;
    }
    if (error) {
        Discard();
        return Failure(error);
    }
    temp_.clear();
    renamed_ = true;
    return SyncFolderOf(target_);
}

std::optional<bool> SameFileIdentity(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) {
        return std::nullopt;
    }
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    constexpr std::int64_t kNanoseconds = 1000000000;
    return FileStamp{
        static_cast<std::int64_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * kNanoseconds + info.st_mtim.tv_nsec};
}

std::uint64_t CurrentProcessId() {
    return static_cast<std::uint64_t>(::getpid());
}

bool ProcessIsRunning(std::uint64_t id) {
    const auto pid = static_cast<pid_t>(id);
    if (pid <= 0 || static_cast<std::uint64_t>(pid) != id) {
        return false;
    }
    // EPERM: it runs, under another user.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

std::optional<std::size_t> OpenFileLimit() {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace vantrel
