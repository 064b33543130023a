// The parts of File.h that are the same on every system; File.cpp and
// win32/FileWin32.cpp hold the rest.
#include "platform/File.h"

#include <cwctype>
#include <filesystem>
#include <system_error>

#include "platform/SystemError.h"
#include "platform/Utf8.h"

namespace vantrel {

AtomicFile::AtomicFile(FilePtr file, std::string target, std::string temp)
    : file_(std::move(file)), target_(std::move(target)), temp_(std::move(temp)) {}

// The source's temp_ is cleared because a moved-from string may still hold text, and the source's
// destructor would then delete the temporary that now belongs here.
AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : file_(std::move(other.file_)),
      target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      renamed_(other.renamed_) {
    other.temp_.clear();
}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
    if (this != &other) {
        // The file held so far is closed and its temporary removed first; once temp_ is
        // overwritten, nothing here would know that name.
        Discard();
        file_ = std::move(other.file_);
        target_ = std::move(other.target_);
        temp_ = std::move(other.temp_);
        renamed_ = other.renamed_;
        other.temp_.clear();
    }
    return *this;
}

AtomicFile::~AtomicFile() {
    Discard();
}

ErrorOr<> AtomicFile::Flush() {
    if (!file_) {
        return Failure(std::make_error_code(std::errc::bad_file_descriptor));
    }
    // fflush tells only of the bytes still buffered; ferror also catches an earlier write that
    // failed.
    if (std::fflush(file_.get()) != 0 || std::ferror(file_.get()) != 0) {
        return Failure(LastErrno());
    }
    return {};
}

void AtomicFile::Discard() {
    // Closed before it is removed, since Windows may refuse to delete an open file. With temp_
    // cleared below, a second call, such as the destructor's, does nothing.
    file_.reset();
    if (!temp_.empty()) {
        std::error_code ec;
        std::filesystem::remove(PathFromUtf8(temp_), ec);
        temp_.clear();
    }
}

bool SameFile(const std::string& a, const std::string& b) {
    // The paths are compared only when the files' identities give no answer.
    if (const auto same = SameFileIdentity(a, b)) {
        return *same;
    }
    bool failed = false;
    const auto full = [&failed](const std::string& path) {
        std::error_code ec;
        auto absolute = std::filesystem::absolute(PathFromUtf8(path), ec);
        if (!ec) {
            // Unlike canonical, this accepts a path whose last parts do not exist yet.
            absolute = std::filesystem::weakly_canonical(absolute, ec);
        }
        failed = failed || ec;
        return absolute;
    };
    const std::filesystem::path first = full(a);
    const std::filesystem::path second = full(b);
    if (failed) {
        // A path that cannot be resolved counts as a different file.
        return false;
    }
#ifdef _WIN32
    // NTFS and FAT compare names without letter case.
    const auto folded = [](std::wstring text) {
        for (wchar_t& c : text) {
            c = static_cast<wchar_t>(std::towupper(static_cast<std::wint_t>(c)));
        }
        return text;
    };
    return folded(first.native()) == folded(second.native());
#else
    return first == second;
#endif
}

}  // namespace vantrel
