/*
 * Moves folder and file handles between owners, and builds temporary-file creation and bounded
 * reading on the system's CreateNew, OpenToRead and ReadSome. A handle has one owner at a time: a
 * move leaves InvalidHandle() in the source, and the destructor or an assignment lets go of what
 * the object held.
 */
#include "platform/OutputFolder.h"

#include <utility>

#include "platform/TemporaryName.h"

// The portable half; the system calls are in posix/OutputFolderPosix.cpp and
// win32/OutputFolderWin32.cpp.

namespace vantrel {

namespace {

// How often a temporary name is tried before giving up: names clash only with leftovers.
constexpr int kTemporaryAttempts = 100;
// The block a small file is read through.
constexpr std::size_t kSmallReadBlock = 16 * 1024;

}  // namespace

// The source's destructor still calls Close(), so it must not find the handle that was taken over.
FolderFile::FolderFile(FolderFile&& other) noexcept
    : handle_(std::exchange(other.handle_, InvalidHandle())),
      identity_(other.identity_),
      temporaryName_(std::move(other.temporaryName_)),
      written_(other.written_),
      startedUpTo_(other.startedUpTo_) {}

FolderFile& FolderFile::operator=(FolderFile&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, InvalidHandle());
        identity_ = other.identity_;
        temporaryName_ = std::move(other.temporaryName_);
        written_ = other.written_;
        startedUpTo_ = other.startedUpTo_;
    }
    return *this;
}

FolderFile::~FolderFile() {
    Close();
}

OutputFolder::OutputFolder(OutputFolder&& other) noexcept
    : handle_(std::exchange(other.handle_, FolderFile::InvalidHandle())),
      path_(std::move(other.path_)),
      temporaries_(other.temporaries_) {}

OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept {
    if (this != &other) {
        // The folder held until now is released before its handle is overwritten, or it would stay
        // open.
        Release(handle_);
        handle_ = std::exchange(other.handle_, FolderFile::InvalidHandle());
        path_ = std::move(other.path_);
        temporaries_ = other.temporaries_;
    }
    return *this;
}

OutputFolder::~OutputFolder() {
    Release(handle_);
}

ErrorOr<FolderFile> OutputFolder::CreateTemporary(std::string_view forName,
                                                  std::string& temporaryName) {
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        // The count runs on from call to call and moves with the folder, so each try gets a new
        // number.
        temporaryName = TemporaryNameFor(forName, ++temporaries_);
        auto file = CreateNew(temporaryName);
        if (file) {
            file->temporaryName_ = temporaryName;
        }
        // Only a taken name is worth another try; success and other errors go back at once.
        if (file || file.error() != std::errc::file_exists) {
            return file;
        }
    }
    return Failure(std::make_error_code(std::errc::file_exists));
}

ErrorOr<std::string> OutputFolder::ReadSmallFile(std::string_view name, std::size_t limit) const {
    std::uint64_t size = 0;
    ErrorOr<FolderFile> file = OpenToRead(name, size);
    if (!file) {
        return Failure(file.error());
    }
    if (size > limit) {
        return Failure(std::make_error_code(std::errc::file_too_large));
    }
    std::string text;
    char buffer[kSmallReadBlock];
    // Reading goes on until the text is longer than the limit, so that growth shows. With a limit
    // of 10, a file grown to 20 bytes can give all 20 in one read and is refused below; one of
    // exactly 10 takes a further read, which returns 0.
    while (text.size() <= limit) {
        const auto got = file->ReadSome(buffer);
        if (!got) {
            return Failure(got.error());
        }
        if (*got == 0) {
            break;
        }
        text.append(buffer, *got);
    }
    // It grew since it was measured.
    if (text.size() > limit) {
        return Failure(std::make_error_code(std::errc::file_too_large));
    }
    return text;
}

}  // namespace vantrel
