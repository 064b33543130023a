#include "app/cli/SplashCommand.h"

#include <filesystem>
#include <system_error>

#include "app/cli/ExitCodes.h"
#include "app/cli/OutputFile.h"
#include "image/BuildProcedure.h"
#include "image/SplashPicture.h"
#include "platform/File.h"
#include "platform/Utf8.h"

namespace vantrel::cli {

int RunSplashCommand(const SplashOptions& options, std::ostream& out, std::ostream& err) {
    std::error_code ec;
    if (std::filesystem::equivalent(PathFromUtf8(options.picture), PathFromUtf8(options.output),
                                    ec) &&
        !ec) {
        err << CantWriteTo(options.output) << "\nIt is the picture itself.\n";
        return kExitFailed;
    }
    const FilePtr picture = OpenForReading(options.picture);
    if (!picture) {
        err << "Can't open " << options.picture << '\n';
        return kExitFailed;
    }
    if (!IsSplashPicture(picture.get())) {
        err << options.picture << " is not a PNG, BMP or JPEG picture.\n";
        return kExitFailed;
    }
    const auto raw = ConvertSplashPicture(picture.get());
    if (!raw) {
        err << options.picture << " does not decode, or has more than " << kMaxPicturePixels
            << " pixels.\n";
        return kExitFailed;
    }
    if (!WriteWholeFile(options.output, raw->data(), raw->size(), err)) {
        return kExitFailed;
    }
    out << "Wrote " << options.output << ": " << kSplashWidth << "x" << kSplashHeight
        << " splash screen, " << raw->size() << " bytes\n";
    return kExitOk;
}

}  // namespace vantrel::cli
