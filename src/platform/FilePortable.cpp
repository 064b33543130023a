// The parts of File.h that are the same on every system; File.cpp and
// win32/FileWin32.cpp hold the rest.
#include "platform/File.h"

#include <filesystem>
#include <system_error>

#include "platform/Utf8.h"

namespace vantrel {

std::optional<std::size_t> ReadUpTo(std::FILE* file, void* data, std::size_t size) {
    const std::size_t got = std::fread(data, 1, size, file);
    if (got < size && std::ferror(file) != 0) {
        return std::nullopt;
    }
    return got;
}

#ifndef _WIN32
// Windows has its own, in win32/FileWin32.cpp.
bool WriteAll(std::FILE* file, const void* data, std::size_t size) {
    return size == 0 || std::fwrite(data, 1, size, file) == size;
}
#endif

AtomicFile::AtomicFile(FilePtr file, std::string target, std::string temp)
    : file_(std::move(file)), target_(std::move(target)), temp_(std::move(temp)) {}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : file_(std::move(other.file_)),
      target_(std::move(other.target_)),
      temp_(std::move(other.temp_)) {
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
    file_.reset();
    if (!temp_.empty()) {
        std::error_code ec;
        std::filesystem::remove(PathFromUtf8(temp_), ec);
        temp_.clear();
    }
}

}  // namespace vantrel
