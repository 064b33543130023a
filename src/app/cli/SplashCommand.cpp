#include "app/cli/SplashCommand.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "app/cli/ExitCodes.h"
#include "app/cli/WholeFile.h"
#include "image/BuildProcedure.h"
#include "image/SplashPicture.h"
#include "platform/File.h"
#include "platform/SystemError.h"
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
        if (std::ferror(picture.get()) != 0) {
            err << "Can't read " << options.picture << ".\n(" << ErrorReason(EIO) << ")\n";
            return kExitFailed;
        }
        err << options.picture << " is not a PNG, BMP or JPEG picture.\n";
        return kExitFailed;
    }
    const SplashConversion converted = ConvertSplashPicture(picture.get());
    if (converted.fault == PictureFault::kReadFailed || std::ferror(picture.get()) != 0) {
        const int error = converted.error != 0 ? converted.error : EIO;
        err << "Can't read " << options.picture << ".\n(" << ErrorReason(error) << ")\n";
        return kExitFailed;
    }
    if (!converted.pixels) {
        err << "Can't convert " << options.picture << ".\n(" << converted.reason << ")\n";
        return kExitFailed;
    }
    const SplashPixels& raw = *converted.pixels;
    if (!WriteWholeFile(options.output, raw.data(), raw.size(), err)) {
        return kExitFailed;
    }
    out << "Wrote " << options.output << ": " << kSplashWidth << "x" << kSplashHeight
        << " splash screen, " << raw.size() << " bytes\n";
    return kExitOk;
}

}  // namespace vantrel::cli
