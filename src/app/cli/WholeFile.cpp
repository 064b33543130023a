#include "app/cli/WholeFile.h"

#include "image/BuildProcedure.h"
#include "platform/OutputFile.h"
#include "platform/SystemError.h"

namespace vantrel::cli {

bool WriteWholeFile(const std::string& path, const void* data, std::size_t size,
                    std::ostream& err) {
    const auto failed = vantrel::WriteWholeFile(path, data, size);
    if (failed) {
        err << CantWriteTo(path);
        if (*failed) {
            err << "\n(" << ErrorReason(failed->value()) << ")";
        }
        err << '\n';
    }
    return !failed;
}

}  // namespace vantrel::cli
