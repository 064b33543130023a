/*
 * Writes the bytes to an AtomicFile and commits it; a failed write discards the temporary and
 * hands back the reason.
 */
#include "platform/OutputFile.h"

#include "platform/File.h"

namespace vantrel {

ErrorOr<> WriteWholeFile(const std::string& path, const void* data, std::size_t size) {
    auto file = AtomicFile::Create(path);
    if (!file) {
        return Failure(file.error());
    }
    if (auto written = WriteAll(file->get(), data, size); !written) {
        file->Discard();
        return written;
    }
    return file->Commit();
}

}  // namespace vantrel
