#include "app/cli/OutputFile.h"

#include <cerrno>

#include "image/BuildProcedure.h"
#include "platform/File.h"

namespace vantrel::cli {

bool WriteWholeFile(const std::string& path, const void* data, std::size_t size,
                    std::ostream& err) {
    errno = 0;
    auto file = AtomicFile::Create(path);
    const bool written = file && WriteAll(file->get(), data, size);
    return FinishFile(file, written, path, err);
}

bool FinishFile(std::optional<AtomicFile>& file, bool written, const std::string& path,
                std::ostream& err) {
    if (written) {
        errno = 0;
        if (!file->Commit()) {
            if (file->renamed()) {
                err << NotSyncedText(path, errno) << '\n';
                return true;
            }
            written = false;
        }
    }
    if (!written) {
        const int error = errno;
        if (file) {
            file->Discard();
        }
        err << CantWriteTo(path, error) << '\n';
    }
    return written;
}

}  // namespace vantrel::cli
