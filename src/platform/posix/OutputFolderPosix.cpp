#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "platform/OutputFolder.h"

namespace vantrel {

namespace {

constexpr int kInvalid = -1;

std::error_code LastError() {
    return {errno, std::generic_category()};
}

std::string NameOf(std::string_view name) {
    return std::string(name);
}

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

std::optional<std::size_t> FolderFile::ReadSome(std::span<char> buffer, std::error_code& error) {
    for (;;) {
        const ssize_t got = ::read(handle_, buffer.data(), buffer.size());
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            error = LastError();
            return std::nullopt;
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

std::optional<OutputFolder> OutputFolder::Open(const std::string& path, std::error_code& error) {
    std::filesystem::create_directories(path, error);
    if (error) {
        return std::nullopt;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = LastError();
        return std::nullopt;
    }
    return OutputFolder(fd, path);
}

void OutputFolder::Release(FolderFile::Handle handle) {
    if (handle != kInvalid) {
        ::close(handle);
    }
}

std::uint64_t OutputFolder::ProcessId() {
    return static_cast<std::uint64_t>(::getpid());
}

std::optional<FolderFile> OutputFolder::CreateNew(std::string_view name, std::error_code& error) {
    // O_EXCL fails on any name that exists, a dangling link included; O_NOFOLLOW says so too.
    const int fd = ::openat(handle_, NameOf(name).c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = LastError();
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = LastError();
        ::close(fd);
        ::unlinkat(handle_, NameOf(name).c_str(), 0);
        return std::nullopt;
    }
    error.clear();
    return FolderFile(fd, IdentityOfStat(st));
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

std::optional<FolderFile> OutputFolder::OpenToRead(std::string_view name, std::uint64_t& size,
                                                   std::error_code& error) const {
    const int fd = ::openat(handle_, NameOf(name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = LastError();
        return std::nullopt;
    }
    struct stat st {};
    FolderFile file(fd, {});
    if (::fstat(fd, &st) != 0) {
        error = LastError();
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = std::make_error_code(std::errc::file_too_large);
        return std::nullopt;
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
