/*
 * Hands the bytes to the platform's writer and turns its error into a message for the command
 * line.
 */
#include "app/cli/WholeFile.h"

#include "image/BuildProcedure.h"
#include "platform/OutputFile.h"
#include "platform/SystemError.h"

namespace vantrel::cli {

bool WriteWholeFile(const std::string& path, const void* data, std::size_t size,
                    std::ostream& err) {
    // The qualifier is needed: this function's own name hides the outer one.
    const auto written = vantrel::WriteWholeFile(path, data, size);
    if (!written) {
        err << CantWriteTo(path) << "\n(" << ErrorReason(written.error()) << ")\n";
    }
    return static_cast<bool>(written);
}

}  // namespace vantrel::cli
