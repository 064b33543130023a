#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/ErrorOr.h"

namespace vantrel {

// Which file a name stands for: the same pair means the same file, whatever the spelling.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The file a path leads to, links followed; nothing when it does not exist.
std::optional<FileIdentity> IdentityOfPath(const std::string& path);

// What stands under a name in a folder, the name itself looked at, never a link's target.
enum class EntryType { kMissing, kFile, kLink, kOther };

// A file being written in an OutputFolder. Closing it does not make it durable: Sync()
// does, and Close() after it releases the handle.
class FolderFile {
  public:
#ifdef _WIN32
    using Handle = void*;
#else
    using Handle = int;
#endif

    FolderFile(FolderFile&& other) noexcept;
    FolderFile& operator=(FolderFile&& other) noexcept;
    FolderFile(const FolderFile&) = delete;
    FolderFile& operator=(const FolderFile&) = delete;
    ~FolderFile();

    std::error_code Write(const void* data, std::size_t size);
    // Asks the system to start writing out what was written so far, without waiting,
    // so a later Sync() has little left to do. Where that cannot be asked, nothing.
    void StartWriteback();
    std::error_code Sync();
    std::error_code Close();
    FileIdentity identity() const {
        return identity_;
    }
    // The temporary name it has in its folder until OutputFolder::Place() gives it its own;
    // empty once placed, and for a file that has no name at all until then.
    const std::string& temporaryName() const {
        return temporaryName_;
    }

  private:
    friend class OutputFolder;
    FolderFile(Handle handle, FileIdentity identity) : handle_(handle), identity_(identity) {}

    // The system's half (posix/OutputFolderPosix.cpp, win32/OutputFolderWin32.cpp).
    static Handle InvalidHandle();
    // Up to buffer.size() bytes; 0 at the end, why not on an error.
    ErrorOr<std::size_t> ReadSome(std::span<char> buffer);

    Handle handle_;
    FileIdentity identity_;
    std::string temporaryName_;
    std::uint64_t written_ = 0;
    std::uint64_t startedUpTo_ = 0;
};

// A folder opened once, in which files are made by name relative to that handle, so the
// folder cannot be swapped for another between two files, and no name is ever followed
// when it is a link: a link in the way is refused (CreateNew) or replaced as a name
// (Replace), never written through.
class OutputFolder {
  public:
    // Creates the folder (and its parents) when missing.
    static ErrorOr<OutputFolder> Open(const std::string& path);

    OutputFolder(OutputFolder&& other) noexcept;
    OutputFolder& operator=(OutputFolder&& other) noexcept;
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    ~OutputFolder();

    const std::string& path() const { return path_; }

    // A new file under `name`; fails with std::errc::file_exists when anything, a link
    // included, is there already.
    ErrorOr<FolderFile> CreateNew(std::string_view name);
    // A new file under a temporary name beside the others, to go under a real name with
    // Replace(); its name is stored in `temporaryName`.
    ErrorOr<FolderFile> CreateTemporary(std::string_view forName, std::string& temporaryName);
    // A new file to go under `forName` with Place() once complete: without any name until
    // then where the system allows it, so that a kill leaves nothing behind, else under a
    // temporary name (see TemporaryName.h).
    ErrorOr<FolderFile> CreateUnnamed(std::string_view forName);
    // Puts a file from CreateUnnamed() under `name` once it is synced. Without `replace`, a
    // name that is taken, even since it was last looked at, stays as it is and
    // std::errc::file_exists says so; with it, the name is replaced as Replace() does.
    std::error_code Place(FolderFile& file, std::string_view name, bool replace);
    // Renames `from` to `to`, replacing whatever name `to` is (a link stays untouched where
    // it points: the name goes, the target does not change).
    std::error_code Replace(std::string_view from, std::string_view to);
    std::error_code Remove(std::string_view name);

    EntryType TypeOf(std::string_view name) const;
    // The identity of what the name itself stands for (a link's own, not its target's).
    std::optional<FileIdentity> IdentityOf(std::string_view name) const;
    // The bytes of a regular file under `name`, at most `limit` of them; why not when it
    // is missing, a link, larger, or cannot be read.
    ErrorOr<std::string> ReadSmallFile(std::string_view name, std::size_t limit) const;
    // Makes the names made so far durable.
    std::error_code Sync();

  private:
    OutputFolder(FolderFile::Handle handle, std::string path)
        : handle_(handle), path_(std::move(path)) {}

    // The system's half: the folder's handle closed; a file opened for reading as the name
    // itself, with its size, refused when it is a link or no regular file.
    static void Release(FolderFile::Handle handle);
    ErrorOr<FolderFile> OpenToRead(std::string_view name, std::uint64_t& size) const;

    FolderFile::Handle handle_;
    std::string path_;
    std::uint64_t temporaries_ = 0;
};

}  // namespace vantrel
