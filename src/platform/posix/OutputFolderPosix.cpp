#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/OutputFolder.h"
#include "platform/SystemError.h"
#include "platform/TemporaryName.h"

namespace vantrel {

namespace {

constexpr int kInvalid = -1;

std::error_code LastError() {
    return {errno, std::generic_category()};
}

std::string NameOf(std::string_view name) {
    return std::string(name);
}

#ifdef O_TMPFILE
// The name under which an open file can be linked into a folder without privileges.
std::string ProcLinkOf(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}
#endif

FileIdentity IdentityOfStat(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Writes and retries until everything is written or a call fails.
std::error_code WriteAllTo(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t done = ::write(fd, bytes, size);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return LastError();
        }
        if (done == 0) {
            return std::make_error_code(std::errc::no_space_on_device);
        }
        bytes += done;
        size -= static_cast<std::size_t>(done);
    }
    return {};
}

}  // namespace

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return IdentityOfStat(st);
}

FolderFile::Handle FolderFile::InvalidHandle() {
    return kInvalid;
}

ErrorOr<std::size_t> FolderFile::ReadSome(std::span<char> buffer) {
    for (;;) {
        const ssize_t got = ::read(handle_, buffer.data(), buffer.size());
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            return Failure(LastError());
        }
    }
}

std::error_code FolderFile::Write(const void* data, std::size_t size) {
    const std::error_code error = WriteAllTo(handle_, data, size);
    if (!error) {
        written_ += size;
    }
    return error;
}

void FolderFile::StartWriteback() {
#ifdef __linux__
    if (written_ > startedUpTo_) {
        // Only a hint: where it fails, the final sync does all the work.
        (void)::sync_file_range(handle_, static_cast<off_t>(startedUpTo_),
                                static_cast<off_t>(written_ - startedUpTo_), SYNC_FILE_RANGE_WRITE);
        startedUpTo_ = written_;
    }
#endif
}

std::error_code FolderFile::Sync() {
    return ::fsync(handle_) == 0 ? std::error_code() : LastError();
}

std::error_code FolderFile::Close() {
    if (handle_ == kInvalid) {
        return {};
    }
    const int fd = std::exchange(handle_, kInvalid);
    return ::close(fd) == 0 ? std::error_code() : LastError();
}

ErrorOr<OutputFolder> OutputFolder::Open(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) {
        return Failure(error);
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return Failure(LastError());
    }
    return OutputFolder(fd, path);
}

void OutputFolder::Release(FolderFile::Handle handle) {
    if (handle != kInvalid) {
        ::close(handle);
    }
}

ErrorOr<FolderFile> OutputFolder::CreateNew(std::string_view name) {
    // O_EXCL fails on any name that exists, a dangling link included; O_NOFOLLOW says so too.
    const int fd = ::openat(handle_, NameOf(name).c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        return Failure(LastError());
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const std::error_code error = LastError();
        ::close(fd);
        ::unlinkat(handle_, NameOf(name).c_str(), 0);
        return Failure(error);
    }
    return FolderFile(fd, IdentityOfStat(st));
}

ErrorOr<FolderFile> OutputFolder::CreateUnnamed(std::string_view forName) {
#ifdef O_TMPFILE
    // File systems without unnamed files refuse (EOPNOTSUPP, EISDIR, EINVAL): then a name.
    const int fd = ::openat(handle_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && ::access(ProcLinkOf(fd).c_str(), F_OK) == 0) {
            return FolderFile(fd, IdentityOfStat(st));
        }
        ::close(fd);
    }
#endif
    std::string temporaryName;
    return CreateTemporary(forName, temporaryName);
}

std::error_code OutputFolder::Place(FolderFile& file, std::string_view name, bool replace) {
    const std::string target = NameOf(name);
#ifdef O_TMPFILE
    if (file.temporaryName_.empty()) {
        const std::string self = ProcLinkOf(file.handle_);
        if (!replace) {
            // A link fails on a name that is taken: nothing there is ever replaced.
            return ::linkat(AT_FDCWD, self.c_str(), handle_, target.c_str(), AT_SYMLINK_FOLLOW) == 0
                       ? std::error_code()
                       : LastError();
        }
        // A name of its own first, which then replaces the one there in one step.
        for (int attempt = 0; attempt < 100 && file.temporaryName_.empty(); ++attempt) {
            std::string temporary = TemporaryNameFor(name, ++temporaries_);
            if (::linkat(AT_FDCWD, self.c_str(), handle_, temporary.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                file.temporaryName_ = std::move(temporary);
            } else if (errno != EEXIST) {
                return LastError();
            }
        }
        if (file.temporaryName_.empty()) {
            return std::make_error_code(std::errc::file_exists);
        }
    }
#endif
    const char* from = file.temporaryName_.c_str();
    std::error_code error;
    if (replace) {
        error = Replace(file.temporaryName_, name);
    } else if (::renameat2(handle_, from, handle_, target.c_str(), RENAME_NOREPLACE) != 0) {
        error = LastError();
        if (error == std::errc::invalid_argument || error == std::errc::function_not_supported) {
            // No such rename here: a second name, which fails on a name that is taken, then
            // the temporary one goes.
            error = ::linkat(handle_, from, handle_, target.c_str(), 0) == 0 ? std::error_code()
                                                                             : LastError();
            if (!error) {
                ::unlinkat(handle_, from, 0);
            } else if (error == std::errc::operation_not_permitted ||
                       error == std::errc::operation_not_supported ||
                       error == std::errc::function_not_supported) {
                // No second names either: the nearest there is, a look just before.
                error = TypeOf(name) != EntryType::kMissing
                            ? std::make_error_code(std::errc::file_exists)
                            : Replace(file.temporaryName_, name);
            }
        }
    }
    if (!error) {
        file.temporaryName_.clear();
    }
    return error;
}

std::error_code OutputFolder::Replace(std::string_view from, std::string_view to) {
    return ::renameat(handle_, NameOf(from).c_str(), handle_, NameOf(to).c_str()) == 0
               ? std::error_code()
               : LastError();
}

std::error_code OutputFolder::Remove(std::string_view name) {
    return ::unlinkat(handle_, NameOf(name).c_str(), 0) == 0 ? std::error_code() : LastError();
}

EntryType OutputFolder::TypeOf(std::string_view name) const {
    struct stat st {};
    if (::fstatat(handle_, NameOf(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? EntryType::kMissing : EntryType::kOther;
    }
    if (S_ISLNK(st.st_mode)) {
        return EntryType::kLink;
    }
    return S_ISREG(st.st_mode) ? EntryType::kFile : EntryType::kOther;
}

std::optional<FileIdentity> OutputFolder::IdentityOf(std::string_view name) const {
    struct stat st {};
    if (::fstatat(handle_, NameOf(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return IdentityOfStat(st);
}

ErrorOr<FolderFile> OutputFolder::OpenToRead(std::string_view name, std::uint64_t& size) const {
    // Without waiting: a pipe put under the name since it was looked at opens at once, and
    // the descriptor, not the name, is what is checked.
    const int fd = ::openat(handle_, NameOf(name).c_str(),
                            O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return Failure(LastError());
    }
    struct stat st {};
    FolderFile file(fd, {});
    if (::fstat(fd, &st) != 0) {
        return Failure(LastError());
    }
    if (!S_ISREG(st.st_mode)) {
        return Failure(std::error_code(kErrorNotRegularFile, std::generic_category()));
    }
    // Reads of a regular file wait for the disk as ever.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return Failure(LastError());
    }
    file.identity_ = IdentityOfStat(st);
    size = static_cast<std::uint64_t>(st.st_size);
    return file;
}

std::error_code OutputFolder::Sync() {
    // Some file systems cannot sync a folder; they say EINVAL and keep names durable anyway.
    return ::fsync(handle_) == 0 || errno == EINVAL ? std::error_code() : LastError();
}

}  // namespace vantrel
