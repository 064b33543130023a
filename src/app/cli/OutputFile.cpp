/*
 * Ends a file write in a commit or a discard, with errno carrying the reason from the failed call
 * to the message.
 */
#include "app/cli/OutputFile.h"

#include <cerrno>

#include "image/BuildProcedure.h"
#include "platform/File.h"
#include "platform/SystemError.h"

namespace vantrel::cli {

bool WriteWholeFile(const std::string& path, const void* data, std::size_t size,
                    std::ostream& err) {
    // Cleared so that a failure that sets no errno prints no stale reason.
    errno = 0;
    auto file = AtomicFile::Create(path);
    const bool written = file && WriteAll(file->get(), data, size);
    return FinishFile(file, written, path, err);
}

bool FinishFile(std::optional<AtomicFile>& file, bool written, const std::string& path,
                std::ostream& err) {
    if (written) {
        errno = 0;
        written = file->Commit();
    }
    if (!written) {
        // Saved at once: Discard() and the stream output may overwrite errno.
        const int error = errno;
        if (file) {
            file->Discard();
        }
        err << CantWriteTo(path);
        if (error != 0) {
            err << "\n(" << ErrorReason(error) << ")";
        }
        err << '\n';
    }
    return written;
}

}  // namespace vantrel::cli
