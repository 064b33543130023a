#include "app/cli/ExtractCommand.h"

#include <filesystem>

#include "app/cli/ExitCodes.h"
#include "compilation/ExtractedList.h"
#include "image/BuildProcedure.h"
#include "image/Extraction.h"
#include "image/ImageReader.h"
#include "platform/ByteSource.h"
#include "platform/Path.h"
#include "platform/SystemError.h"
#include "platform/Utf8.h"
#include "settings/Settings.h"

namespace vantrel::cli {

namespace {

// How many names a report of a failed extraction lists before it counts the rest.
constexpr std::size_t kNamesListed = 5;

std::string DefaultFolder(const std::string& image) {
    const std::filesystem::path path = PathFromUtf8(image);
    std::string stem = Utf8FromPath(path.stem());
    if (stem.empty() || stem == Utf8FromPath(path.filename())) {
        stem += "-files";
    }
    return stem;
}

std::string NameList(const std::vector<std::string>& names) {
    std::string list;
    for (std::size_t i = 0; i < names.size() && i < kNamesListed; ++i) {
        list += (i == 0 ? "" : ", ") + PrintableText(names[i]);
    }
    if (names.size() > kNamesListed) {
        list += " and " + std::to_string(names.size() - kNamesListed) + " more";
    }
    return list;
}

std::string Files(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " file" : " files");
}

}  // namespace

int RunExtractCommand(const ExtractOptions& options, std::ostream& out, std::ostream& err) {
    auto image = ImageReader::Open(options.image);
    if (!image) {
        err << "Can't open " << PrintableText(options.image) << "\n(" << ErrorReason(image.error())
            << ")\n";
        return kExitFailed;
    }
    std::optional<std::int64_t> knownLength;
    ExtractionOptions extraction;
    extraction.settingsName = std::string(kSettingsFileName);
    extraction.force = options.force;
    extraction.inputs.push_back(options.image);
    if (options.emulator) {
        const auto emulator = OpenFileSource(*options.emulator);
        knownLength = emulator ? (*emulator)->LengthAtOpen() : std::nullopt;
        if (!knownLength) {
            err << "Can't open " << PrintableText(*options.emulator) << '\n';
            return kExitFailed;
        }
        extraction.inputs.push_back(*options.emulator);
    }
    PlanResult planned = PlanExtraction(*image, knownLength);
    const auto reportDamage = [&](const ImageDamage& damage) {
        err << PrintableText(options.image) << ": malformed image at offset "
            << DescribeOffset(damage.offset) << ": " << damage.problem << '\n';
    };
    if (planned.readFailed) {
        err << "Can't read " << PrintableText(options.image) << '.';
        if (planned.readReason) {
            err << "\n(" << ErrorReason(planned.readReason.value()) << ")";
        }
        err << '\n';
        return kExitFailed;
    }
    if (!planned.plan) {
        reportDamage(*planned.damage);
        return kExitFailed;
    }
    ExtractionPlan& plan = *planned.plan;
    for (const std::string& warning : plan.warnings) {
        err << warning << '\n';
    }

    const std::string folder = options.dir.value_or(DefaultFolder(options.image));
    const ExtractionResult result =
        WriteExtraction(*image, plan, folder, extraction, ExtractedSettingsText);
    if (!result.complete()) {
        for (const std::string& error : result.errors) {
            err << error << '\n';
        }
        err << "Not extracted: " << PrintableText(options.image) << " into "
            << PrintableText(folder) << ": wrote " << Files(result.written.size());
        if (!result.written.empty()) {
            err << " (" << NameList(result.written) << ")";
        }
        err << ", not " << Files(result.notWritten.size()) << " (" << NameList(result.notWritten)
            << ").\n";
        return kExitFailed;
    }
    const int bios = (plan.bios1 ? 1 : 0) + (plan.bios2 ? 1 : 0);
    out << (plan.damage ? "Extracted what lies before the damage of " : "Extracted ")
        << PrintableText(options.image) << " into " << PrintableText(folder) << ": "
        << plan.roms.size() << (plan.roms.size() == 1 ? " ROM" : " ROMs") << ", " << bios
        << " BIOS, " << (plan.splash ? "a splash screen" : "no splash screen")
        << (plan.biosGames ? ", the empty entry" : "") << '\n';
    if (plan.damage) {
        reportDamage(*plan.damage);
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace vantrel::cli
