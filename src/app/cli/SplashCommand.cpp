#include "app/cli/SplashCommand.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "app/cli/ExitCodes.h"
#include "image/BuildProcedure.h"
#include "image/ImageWriter.h"
#include "image/SplashPicture.h"
#include "platform/File.h"

namespace vantrel::cli {

namespace {

std::string Reason(int error) {
    return error == 0 ? std::string()
                      : "\n(" + std::error_code(error, std::generic_category()).message() + ")";
}

}  // namespace

bool WriteWholeFile(const std::string& path, const void* data, std::size_t size,
                    std::ostream& err) {
    errno = 0;
    auto file = AtomicFile::Create(path);
    bool written = file && WriteAll(file->get(), data, size);
    if (written) {
        errno = 0;
        written = file->Commit();
    }
    if (!written) {
        const int error = errno;
        if (file) {
            file->Discard();
        }
        err << CantWriteTo(path) << Reason(error) << '\n';
    }
    return written;
}

int RunSplashCommand(const SplashOptions& options, std::ostream& out, std::ostream& err) {
    std::error_code ec;
    if (std::filesystem::equivalent(options.picture, options.output, ec) && !ec) {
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
