/*
 * Creates, writes, places and inspects files inside one output folder through the wide Win32 API.
 * A file is created under a new name, filled through its own handle, and then Place closes it and
 * moves it from its temporary name to the final one. File calls go by full path, built from path_,
 * while the open folder handle keeps that path naming the same folder. Failures come back as errno
 * values in the generic category, so callers can compare them with std::errc.
 */
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "platform/OutputFolder.h"
#include "platform/TemporaryName.h"
#include "platform/Utf8.h"
#include "platform/win32/Wide.h"

namespace vantrel {

namespace {

std::error_code Win32Error(DWORD code) {
    return {ErrnoFromWin32(code), std::generic_category()};
}

// Call it straight after the call that failed: a later one, even CloseHandle, may overwrite the
// code.
std::error_code LastError() {
    return Win32Error(GetLastError());
}

// Joins the two index halves into one number: high 1 and low 2 give 0x100000002. On failure the
// reason is still in GetLastError for the caller.
std::optional<FileIdentity> IdentityOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) {
        return std::nullopt;
    }
    return FileIdentity{info.dwVolumeSerialNumber,
                        (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// Opens the name itself, a reparse point as itself, for looking at it only.
HANDLE OpenForLooking(const std::wstring& path, DWORD flags) {
    return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

}  // namespace

// With no extra flag a link is followed, so this is the identity of its target; IdentityOf asks
// for the link itself.
std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
    const HANDLE handle = OpenForLooking(WideFromUtf8(path), 0);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const auto identity = IdentityOfHandle(handle);
    CloseHandle(handle);
    return identity;
}

// Not null: this is what CreateFileW returns on failure, and what Close and Release test for.
FolderFile::Handle FolderFile::InvalidHandle() {
    return INVALID_HANDLE_VALUE;
}

ErrorOr<std::size_t> FolderFile::ReadSome(std::span<char> buffer) {
    DWORD got = 0;
    // ReadFile takes a 32-bit count. Uncapped, a buffer of 4 GiB would become a request for 0
    // bytes and look like the end of the file.
    const auto want = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
    if (!ReadFile(handle_, buffer.data(), want, &got, nullptr)) {
        return Failure(LastError());
    }
    return got;
}

// Sends at most 1 GiB per call, so 2.5 GiB takes at least three. written_ grows with each chunk,
// so after a failure it still counts what went out before it.
std::error_code FolderFile::Write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD done = 0;
        if (!WriteFile(handle_, bytes, want, &done, nullptr)) {
            return LastError();
        }
        // Success with nothing written would repeat this loop forever, so it counts as a full
        // disk.
        if (done == 0) {
            return std::make_error_code(std::errc::no_space_on_device);
        }
        bytes += done;
        size -= done;
        written_ += done;
    }
    return {};
}

// Windows has no call to start writing back without waiting.
void FolderFile::StartWriteback() {}

// FlushFileBuffers needs a handle with write access, which files from CreateNew have and those
// from OpenToRead do not.
std::error_code FolderFile::Sync() {
    return FlushFileBuffers(handle_) ? std::error_code() : LastError();
}

std::error_code FolderFile::Close() {
    if (handle_ == INVALID_HANDLE_VALUE) {
        return {};
    }
    // The member is emptied before closing, so a second Close does nothing and reports success,
    // and a handle value the system has since reused is not closed by mistake.
    const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
    return CloseHandle(handle) ? std::error_code() : LastError();
}

ErrorOr<OutputFolder> OutputFolder::Open(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(PathFromUtf8(path), error);
    if (error) {
        return Failure(error);
    }
    // Held open without FILE_SHARE_DELETE, the folder cannot be renamed or replaced meanwhile.
    const HANDLE handle =
        CreateFileW(WideFromUtf8(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return Failure(LastError());
    }
    return OutputFolder(handle, path);
}

void OutputFolder::Release(FolderFile::Handle handle) {
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
    }
}

namespace {

// These calls take no folder handle, so each builds the whole path: out and a.txt give out\a.txt.
std::wstring InFolder(const std::string& folder, std::string_view name) {
    return WideFromUtf8(folder) + L"\\" + WideFromUtf8(name);
}

}  // namespace

ErrorOr<FolderFile> OutputFolder::CreateNew(std::string_view name) {
    // CREATE_NEW fails on any name that exists, a reparse point included, and never follows one.
    const HANDLE handle = CreateFileW(
        InFolder(path_, name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
        CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // Both codes mean that the name is taken; one error for them lets a caller tell that from
        // a real failure.
        return Failure(code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS
                           ? std::make_error_code(std::errc::file_exists)
                           : Win32Error(code));
    }
    const auto identity = IdentityOfHandle(handle);
    if (!identity) {
        // The reason is saved before the cleanup calls can overwrite it, and the new empty file is
        // removed so that a failure leaves no stray name.
        const std::error_code error = LastError();
        CloseHandle(handle);
        DeleteFileW(InFolder(path_, name).c_str());
        return Failure(error);
    }
    return FolderFile(handle, *identity);
}

// Windows has no file without a name: a temporary one it is.
ErrorOr<FolderFile> OutputFolder::CreateUnnamed(std::string_view forName) {
    // The name returned here is dropped, since Place goes by the file's own temporaryName_.
    std::string temporaryName;
    return CreateTemporary(forName, temporaryName);
}

std::error_code OutputFolder::Place(FolderFile& file, std::string_view name, bool replace) {
    // Closed first: a file still open elsewhere may refuse to move.
    if (const std::error_code closed = file.Close()) {
        return closed;
    }
    // Without MOVEFILE_REPLACE_EXISTING a name that is taken stays as it is.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(InFolder(path_, file.temporaryName_).c_str(), InFolder(path_, name).c_str(),
                     flags)) {
        return LastError();
    }
    // Cleared only once the move has succeeded. After a failed move the file still knows its
    // temporary name, and Place can be tried again, as Close accepts a closed file.
    file.temporaryName_.clear();
    return {};
}

std::error_code OutputFolder::Replace(std::string_view from, std::string_view to) {
    // A reparse point under `to` is replaced as a name; what it points to is left alone.
    return MoveFileExW(InFolder(path_, from).c_str(), InFolder(path_, to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? std::error_code()
               : LastError();
}

// Deletes a link itself and not its target; DeleteFileW refuses folders.
std::error_code OutputFolder::Remove(std::string_view name) {
    return DeleteFileW(InFolder(path_, name).c_str()) ? std::error_code() : LastError();
}

EntryType OutputFolder::TypeOf(std::string_view name) const {
    const DWORD attributes = GetFileAttributesW(InFolder(path_, name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        // Only these two codes prove that nothing is there. Any other failure, such as denied
        // access, gives kOther, so the name is not taken for free.
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? EntryType::kMissing
                                                                            : EntryType::kOther;
    }
    // Tested before the folder bit, because a link to a folder carries both.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        return EntryType::kLink;
    }
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? EntryType::kOther : EntryType::kFile;
}

std::optional<FileIdentity> OutputFolder::IdentityOf(std::string_view name) const {
    const HANDLE handle = OpenForLooking(InFolder(path_, name), FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const auto identity = IdentityOfHandle(handle);
    CloseHandle(handle);
    return identity;
}

ErrorOr<FolderFile> OutputFolder::OpenToRead(std::string_view name, std::uint64_t& size) const {
    // The same error as opening a link with O_NOFOLLOW gives on POSIX.
    if (TypeOf(name) == EntryType::kLink) {
        return Failure(std::make_error_code(std::errc::too_many_symbolic_link_levels));
    }
    // Without FILE_SHARE_DELETE the file cannot be renamed or deleted while it is being read.
    const HANDLE handle = CreateFileW(
        InFolder(path_, name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return Failure(LastError());
    }
    FolderFile file(handle, {});
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(handle, &length)) {
        return Failure(LastError());
    }
    // Set only on success; after a failure the caller's value is unchanged.
    size = static_cast<std::uint64_t>(length.QuadPart);
    return file;
}

// Names on NTFS are durable once MoveFileEx with MOVEFILE_WRITE_THROUGH returns; there is
// no folder to flush.
std::error_code OutputFolder::Sync() {
    return {};
}

}  // namespace vantrel
