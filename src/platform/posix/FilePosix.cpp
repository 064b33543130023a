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
#include "platform/TemporaryName.h"

namespace vantrel {

namespace {

bool SyncToDisk(std::FILE* file) {
    return fsync(fileno(file)) == 0;
}

// The file a path names once links are followed, a dangling one included, so that the
// link itself is never replaced. Links are followed in the last part only: the folders
// on the way are the same for the temporary file and the target.
std::optional<std::filesystem::path> FollowLinks(std::filesystem::path path) {
    // As many as the kernel follows before it gives up.
    constexpr int kMaxLinks = 40;
    for (int i = 0; i < kMaxLinks; ++i) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
            return path;
        }
        const std::filesystem::path next = std::filesystem::read_symlink(path, ec);
        if (ec) {
            errno = ec.value();
            return std::nullopt;
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    errno = ELOOP;
    return std::nullopt;
}

// A rename needs only the folder to be writable; the file's own permission counts too.
bool MayReplace(const std::filesystem::path& path) {
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT;
}

// After a rename the new name is only durable once the folder itself is on disk.
bool SyncFolderOf(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Some file systems cannot sync a folder and say so with EINVAL.
    const bool ok = fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    close(fd);
    errno = error;
    return ok;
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

FilePtr OpenForReading(const std::string& path) {
    const int fd = OpenRegularForReading(path);
    if (fd < 0) {
        return nullptr;
    }
    FilePtr file(fdopen(fd, "rb"));
    if (!file) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return file;
}

std::optional<std::int64_t> SeekToEnd(std::FILE* file) {
    if (fseeko(file, 0, SEEK_END) != 0) {
        return std::nullopt;
    }
    const std::int64_t pos = ftello(file);
    if (pos < 0) {
        return std::nullopt;
    }
    return pos;
}

bool SeekTo(std::FILE* file, std::int64_t offset) {
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::optional<std::int64_t> Tell(std::FILE* file) {
    const std::int64_t pos = ftello(file);
    return pos < 0 ? std::nullopt : std::optional<std::int64_t>(pos);
}

bool CutAt(std::FILE* file, std::int64_t offset) {
    return std::fflush(file) == 0 && ftruncate(fileno(file), static_cast<off_t>(offset)) == 0 &&
           SeekTo(file, offset);
}

void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

std::optional<AtomicFile> AtomicFile::Create(const std::string& target) {
    const auto followed = FollowLinks(target);
    if (!followed || !MayReplace(*followed)) {
        return std::nullopt;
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
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool AtomicFile::Commit() {
    if (!file_) {
        return false;
    }
    std::FILE* file = file_.get();
    bool ok = std::ferror(file) == 0 && std::fflush(file) == 0 && SyncToDisk(file);
    if (ok) {
        // Keep the mode of the file being replaced.
        struct stat status {};
        if (::stat(target_.c_str(), &status) == 0) {
            ok = ::fchmod(fileno(file), status.st_mode & 07777) == 0;
        }
    }
#ifdef O_TMPFILE
    if (ok && temp_.empty()) {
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
        ok = !temp_.empty();
    }
#endif
    const int error = errno;
    ok = (std::fclose(file_.release()) == 0) && ok;
    if (!ok && errno == 0) {
        errno = error;
    }
    if (ok) {
        std::error_code ec;
        std::filesystem::rename(temp_, target_, ec);
        ok = !ec;
        if (ec) {
            errno = ec.value();
        }
    }
    if (!ok) {
        const int failure = errno;
        Discard();
        errno = failure;
        return false;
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
