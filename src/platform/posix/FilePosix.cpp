// The POSIX side of File.h; win32/FileWin32.cpp is the Windows side.
#include "platform/File.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::string TemporaryName(const std::string& target) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device seed;
    std::minstd_rand rng(seed());
    std::string name = target + ".tmp-";
    for (int i = 0; i < 8; ++i) {
        name.push_back(kDigits[rng() % 16]);
    }
    return name;
}

}  // namespace

FilePtr OpenForReading(const std::string& path) {
    // Only regular files: a folder would open on some systems, and a pipe or a
    // device could block or never end.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        // errno tells why, as after a failed open.
        std::error_code folder;
        errno = ec ? ec.value() : std::filesystem::is_directory(path, folder) ? EISDIR : EINVAL;
        return nullptr;
    }
    return FilePtr(std::fopen(path.c_str(), "rb"));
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

void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

std::optional<AtomicFile> AtomicFile::Create(const std::string& target) {
    const auto followed = FollowLinks(target);
    if (!followed || !MayReplace(*followed)) {
        return std::nullopt;
    }
    const std::string file = followed->string();
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string temp = TemporaryName(file);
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
    ok = (std::fclose(file_.release()) == 0) && ok;
    std::error_code ec;
    if (ok) {
        // Keep the mode of the file being replaced.
        const auto status = std::filesystem::status(target_, ec);
        if (!ec && std::filesystem::exists(status)) {
            std::filesystem::permissions(temp_, status.permissions(), ec);
        }
        ec.clear();
        std::filesystem::rename(temp_, target_, ec);
        ok = !ec;
        if (ec) {
            errno = ec.value();
        }
    }
    if (!ok) {
        const int error = errno;
        Discard();
        errno = error;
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

}  // namespace vantrel
