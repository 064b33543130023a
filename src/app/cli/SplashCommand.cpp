/*
 * Turns one picture into the console's splash screen and writes it raw, as a PNG, or both.
 * Clashing paths are turned down before the picture is opened, and the result of the conversion is
 * then checked case by case before its pixels are used. Both outputs are ready in memory before
 * the first write starts.
 */
#include "app/cli/SplashCommand.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "app/cli/ExitCodes.h"
#include "app/cli/WholeFile.h"
#include "image/BuildProcedure.h"
#include "image/ImageWriter.h"
#include "image/SplashPicture.h"
#include "platform/ByteSource.h"
#include "platform/SystemError.h"
#include "platform/Utf8.h"

namespace vantrel::cli {

namespace {

// Equal strings match without touching the disk; equivalent() then finds one file behind two
// spellings or links. An error from it counts as "not the same", so a target that does not exist
// yet passes.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return a == b || (std::filesystem::equivalent(PathFromUtf8(a), PathFromUtf8(b), ec) && !ec);
}

}  // namespace

int RunSplashCommand(const SplashOptions& options, std::ostream& out, std::ostream& err) {
    // The parser treats both options as optional, so the rule that one of them is needed is kept
    // here.
    if (options.output.empty() && options.preview.empty()) {
        err << "Nothing to write: give -o, --preview or both.\n";
        return kExitUsage;
    }
    for (const std::string* target : {&options.output, &options.preview}) {
        if (!target->empty() && SameFile(options.picture, *target)) {
            err << CantWriteTo(*target) << "\nIt is the picture itself.\n";
            return kExitFailed;
        }
    }
    if (!options.output.empty() && !options.preview.empty() &&
        SameFile(options.output, options.preview)) {
        err << CantWriteTo(options.preview) << "\nIt is the raw file too.\n";
        return kExitFailed;
    }
    const auto picture = OpenFileSource(options.picture);
    if (!picture) {
        err << "Can't open " << PrintableText(options.picture) << '\n';
        return kExitFailed;
    }
    const SplashConversion screen = SplashScreenOf(**picture);
    if (screen.fault == PictureFault::kReadFailed) {
        err << "Can't read " << PrintableText(options.picture) << ".\n("
            << ErrorReason(screen.error) << ")\n";
        return kExitFailed;
    }
    if (screen.fault == PictureFault::kNotAPicture) {
        err << PrintableText(options.picture) << " is neither a raw splash screen of "
            << kSplashSize << " bytes nor a PNG, BMP or JPEG picture.\n";
        return kExitFailed;
    }
    // What has no fault of its own above is told by its reason text. This test must stay ahead of
    // the dereference below.
    if (!screen.pixels) {
        err << "Can't convert " << PrintableText(options.picture) << ".\n("
            << PrintableText(screen.reason) << ")\n";
        return kExitFailed;
    }
    const SplashPixels& raw = *screen.pixels;
    // Both made before either is written.
    const std::vector<std::uint8_t> png =
        options.preview.empty() ? std::vector<std::uint8_t>{} : EncodeSplashPng(raw);
    // An empty `png` means either "not asked for" or "encoding failed"; the path tells which.
    if (!options.preview.empty() && png.empty()) {
        err << CantWriteTo(options.preview) << "\n(the picture could not be encoded)\n";
        return kExitFailed;
    }
    if (!options.output.empty()) {
        if (!WriteWholeFile(options.output, raw.data(), raw.size(), err)) {
            return kExitFailed;
        }
        out << "Wrote " << PrintableText(options.output) << ": " << kSplashWidth << "x"
            << kSplashHeight << " splash screen, " << raw.size() << " bytes\n";
    }
    if (!options.preview.empty()) {
        // A raw file asked for as well is in place by now and stays there if this write fails.
        if (!WriteWholeFile(options.preview, png.data(), png.size(), err)) {
            return kExitFailed;
        }
        out << "Wrote " << PrintableText(options.preview) << ": " << kSplashWidth << "x"
            << kSplashHeight << " preview of the splash screen as the console shows it, "
            << png.size() << " bytes\n";
    }
    return kExitOk;
}

}  // namespace vantrel::cli
