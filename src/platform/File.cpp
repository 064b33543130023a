/*
 * Wraps C streams for opening, seeking and writing, and replaces a file by way of a temporary one.
 * Create opens the temporary file beside the target, the caller writes through its stream, and
 * Commit syncs, closes and renames it. A non-empty temp_ means that a temporary file is still to
 * be removed, and Discard, the destructor and the moves all go by that.
 */
#include "platform/File.h"

#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace vantrel {

namespace {

// Reaches only what the stream has already passed to the system, so Commit calls fflush first.
bool SyncToDisk(std::FILE* file) {
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

// Extends the target's own path, so both names share a folder and the rename replaces a directory
// entry instead of copying data.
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
        return nullptr;
    }
    return FilePtr(std::fopen(path.c_str(), "rb"));
}

std::optional<std::int64_t> SeekToEnd(std::FILE* file) {
#ifdef _WIN32
    if (_fseeki64(file, 0, SEEK_END) != 0) {
        return std::nullopt;
    }
    const std::int64_t pos = _ftelli64(file);
#else
    if (fseeko(file, 0, SEEK_END) != 0) {
        return std::nullopt;
    }
    const std::int64_t pos = ftello(file);
#endif
    if (pos < 0) {
        return std::nullopt;
    }
    return pos;
}

bool SeekTo(std::FILE* file, std::int64_t offset) {
#ifdef _WIN32
    return _fseeki64(file, offset, SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

bool WriteAll(std::FILE* file, const void* data, std::size_t size) {
    return size == 0 || std::fwrite(data, 1, size, file) == size;
}

std::optional<AtomicFile> AtomicFile::Create(const std::string& target) {
    // A name already taken gets a new random one, up to 16 tries; any other error ends the loop at
    // once.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string temp = TemporaryName(target);
        // "x": never reuse a name that exists, a stray file or a link included.
        if (FilePtr file{std::fopen(temp.c_str(), "wbx")}) {
            return AtomicFile(std::move(file), target, std::move(temp));
        }
        if (errno != EEXIST) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

AtomicFile::AtomicFile(FilePtr file, std::string target, std::string temp)
    : file_(std::move(file)), target_(std::move(target)), temp_(std::move(temp)) {}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : file_(std::move(other.file_)),
      target_(std::move(other.target_)),
      temp_(std::move(other.temp_)) {
    // A moved-from string may keep its text, and the other object's destructor would then remove
    // the file this one now owns.
    other.temp_.clear();
}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
    if (this != &other) {
        Discard();
        file_ = std::move(other.file_);
        target_ = std::move(other.target_);
        temp_ = std::move(other.temp_);
        other.temp_.clear();
    }
    return *this;
}

AtomicFile::~AtomicFile() {
    Discard();
}

void AtomicFile::Discard() {
    // Closed before the removal, since Windows does not delete a file that this stream still holds
    // open.
    file_.reset();
    if (!temp_.empty()) {
        std::error_code ec;
        std::filesystem::remove(temp_, ec);
        temp_.clear();
    }
}

bool AtomicFile::Commit() {
    if (!file_) {
        return false;
    }
    std::FILE* file = file_.get();
    bool ok = std::ferror(file) == 0 && std::fflush(file) == 0 && SyncToDisk(file);
    // fclose stands first so that the stream is closed even when ok is already false; release()
    // keeps file_ from closing it again.
    ok = (std::fclose(file_.release()) == 0) && ok;
    std::error_code ec;
    if (ok) {
        // Keep the mode of the file being replaced.
        const auto status = std::filesystem::status(target_, ec);
        if (!ec && std::filesystem::exists(status)) {
            std::filesystem::permissions(temp_, status.permissions(), ec);
        }
        // Failing to read or copy the mode does not stop the replacement.
        ec.clear();
        std::filesystem::rename(temp_, target_, ec);
        ok = !ec;
    }
    if (ok) {
        // The temporary name is gone after the rename, so the destructor must find nothing to
        // remove.
        temp_.clear();
    } else {
        Discard();
    }
    return ok;
}

}  // namespace vantrel
