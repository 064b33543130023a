/*
 * Puts a file in place whole or not at all: WriteWholeFile creates and fills an AtomicFile, and
 * FinishFile commits or discards it and turns errno into the returned reason.
 */
#include "platform/OutputFile.h"

#include <cerrno>

namespace vantrel {

std::optional<NotWritten> WriteWholeFile(const std::string& path, const void* data,
                                         std::size_t size) {
    // Cleared so an older error isn't reported as this call's.
    errno = 0;
    auto file = AtomicFile::Create(path);
    const bool written = file && WriteAll(file->get(), data, size);
    return FinishFile(file, written);
}

std::optional<NotWritten> FinishFile(std::optional<AtomicFile>& file, bool written) {
    if (written) {
        errno = 0;
        written = file->Commit();
    }
    if (written) {
        return std::nullopt;
    }
    // Saved before Discard(), which may change errno.
    const int error = errno;
    if (file) {
        file->Discard();
    }
    return error != 0 ? NotWritten(error, std::generic_category()) : NotWritten();
}

}  // namespace vantrel
