/*
 * Writes the contents of one or more compilation images back as files in one folder and returns an
 * exit code. The images are first put in order, checked for duplicates, opened and planned, and
 * several of them are joined into one reader and one plan, so WriteExtraction is called the same
 * way in both cases. Each reader moves from the opened list into an ExtractedImage beside its
 * plan, and later steps work from there. Damage that still leaves a plan does not stop the
 * writing: it is reported last and makes the exit code a failure.
 */
#include "app/cli/ExtractCommand.h"

#include <filesystem>

#include "app/cli/ExitCodes.h"
#include "compilation/ExtractedList.h"
#include "image/BuildProcedure.h"
#include "image/CartridgeSplit.h"
#include "image/Extraction.h"
#include "image/ExtractionSet.h"
#include "image/ImageReader.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/SystemError.h"
#include "platform/Utf8.h"
#include "settings/Settings.h"

namespace vantrel::cli {

namespace {

// How many names a report of a failed extraction lists before it counts the rest.
constexpr std::size_t kNamesListed = 5;

// The stem drops the directories, so the result is relative to the current folder: "dir/games.gba"
// gives "games". A name without an extension equals its own stem and would make the folder collide
// with an image lying in the current folder, so "games" gives "games-files".
std::string DefaultFolder(const std::string& image) {
    const std::filesystem::path path = PathFromUtf8(image);
    std::string stem = Utf8FromPath(path.stem());
    if (stem.empty() || stem == Utf8FromPath(path.filename())) {
        stem += "-files";
    }
    return stem;
}

// Seven names come out as the first five, separated by commas, then " and 2 more"; an empty list
// gives an empty string.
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

// "A, what lies before the damage of B and C": the images as the report names them.
std::string ImageNames(const std::vector<ExtractedImage>& images) {
    std::string names;
    for (std::size_t i = 0; i < images.size(); ++i) {
        // The test for the first name must come before the test for the last, because a single
        // image is both and takes no separator.
        names += i == 0 ? "" : i + 1 == images.size() ? " and " : ", ";
        names += images[i].plan.damage ? "what lies before the damage of " : "";
        names += PrintableText(images[i].path);
    }
    return names;
}

void ReportDamage(const std::string& image, const ImageDamage& damage, std::ostream& err) {
    err << PrintableText(image) << ": malformed image at offset " << DescribeOffset(damage.offset)
        << ": " << damage.problem << '\n';
}

// The plan of one image, or nothing when there is none (the reason is written).
std::optional<ExtractionPlan> Plan(const std::string& path, ImageReader& image,
                                   std::optional<std::int64_t> knownLength, std::ostream& err) {
    // There are three outcomes: the read failed, there is no plan but a damage to report, or there
    // is a plan, which may carry a damage of its own.
    PlanResult planned = PlanExtraction(image, knownLength);
    if (planned.readFailed) {
        err << "Can't read " << PrintableText(path) << '.';
        if (planned.readReason) {
            err << "\n(" << ErrorReason(planned.readReason.value()) << ")";
        }
        err << '\n';
        return std::nullopt;
    }
    if (!planned.plan) {
        ReportDamage(path, *planned.damage, err);
    }
    // The plan is a member of a local object, which a return would copy, so the move is spelled
    // out.
    return std::move(planned.plan);
}

}  // namespace

int RunExtractCommand(const ExtractOptions& options, std::ostream& out, std::ostream& err) {
    // From here on the images are known by their place in this order, not by their place on the
    // command line; paths, opened and images share the same index.
    const std::vector<std::size_t> order = ExtractionOrder(options.images);
    std::vector<std::string> paths;
    paths.reserve(order.size());
    for (const std::size_t index : order) {
        paths.push_back(options.images[index]);
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (SameFile(paths[i], paths[j])) {
                err << PrintableText(paths[i]) << " is given twice.\n";
                return kExitUsage;
            }
        }
    }
    std::vector<std::optional<ImageReader>> opened;
    for (const std::string& path : paths) {
        // Cleared before each attempt, so that a reason left by an earlier call is not printed for
        // an open that failed without setting errno.
        errno = 0;
        opened.push_back(ImageReader::Open(path));
        if (!opened.back()) {
            err << "Can't open " << PrintableText(path);
            if (errno != 0) {
                err << "\n(" << ErrorReason(errno) << ")";
            }
            err << '\n';
            return kExitFailed;
        }
    }
    std::optional<std::int64_t> knownLength;
    ExtractionOptions extraction;
    extraction.settingsName = std::string(kSettingsFileName);
    extraction.force = options.force;
    extraction.inputs = paths;
    if (options.emulator) {
        const FilePtr emulator = OpenForReading(*options.emulator);
        // Only the length is needed from the emulator image; a file that opens but whose end can't
        // be found is refused like one that doesn't open.
        knownLength = emulator ? SeekToEnd(emulator.get()) : std::nullopt;
        if (!knownLength) {
            err << "Can't open " << PrintableText(*options.emulator) << '\n';
            return kExitFailed;
        }
        extraction.inputs.push_back(*options.emulator);
    }
    std::vector<ExtractedImage> images;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::optional<ExtractionPlan> plan = Plan(paths[i], *opened[i], knownLength, err);
        if (!plan) {
            return kExitFailed;
        }
        // This empties the reader in opened[i], so it must not be used after this line.
        images.push_back({paths[i], std::move(*opened[i]), std::move(*plan)});
    }
    const bool several = images.size() > 1;
    for (const ExtractedImage& image : images) {
        for (const std::string& warning : image.plan.warnings) {
            err << (several ? PrintableText(image.path) + ": " : "") << warning << '\n';
        }
    }
    for (const std::string& left : several ? PartsLeftOut(paths) : std::vector<std::string>()) {
        err << "Warning: " << PrintableText(left)
            << " is not among the images extracted, so NGP.ini lists none of its games.\n";
    }
    const std::optional<std::string> set = several ? SetOfParts(paths) : std::nullopt;
    // A folder given by the user wins; otherwise the name comes from the set the parts belong to
    // or, failing that, from the first image in extraction order.
    const std::string folder = options.dir.value_or(DefaultFolder(set.value_or(paths.front())));

    // Declared outside the block below because the references taken after it must stay valid until
    // the extraction is written.
    std::optional<ImageReader> joinedImage;
    ExtractionPlan joinedPlan;
    if (several) {
        JoinedExtraction joined = JoinExtractions(images);
        if (!joined.refusal.empty()) {
            err << joined.refusal << '\n';
            return kExitFailed;
        }
        for (const std::string& warning : joined.plan.warnings) {
            err << warning << '\n';
        }
        joinedImage = std::move(joined.image);
        joinedPlan = std::move(joined.plan);
    }
    ImageReader& image = several ? *joinedImage : images.front().image;
    ExtractionPlan& plan = several ? joinedPlan : images.front().plan;
    // From here one image and several are handled alike; only the messages still go back to the
    // separate images.
    const ExtractionResult result =
        WriteExtraction(image, plan, folder, extraction, ExtractedSettingsText);
    if (!result.complete()) {
        for (const std::string& error : result.errors) {
            err << error << '\n';
        }
        err << "Not extracted: " << ImageNames(images) << " into " << PrintableText(folder)
            << ": wrote " << Files(result.written.size());
        // Skipped when nothing was written, which would print an empty pair of parentheses.
        if (!result.written.empty()) {
            err << " (" << NameList(result.written) << ")";
        }
        err << ", not " << Files(result.notWritten.size()) << " (" << NameList(result.notWritten)
            << ").\n";
        return kExitFailed;
    }
    const int bios = (plan.bios1 ? 1 : 0) + (plan.bios2 ? 1 : 0);
    out << "Extracted " << ImageNames(images) << " into " << PrintableText(folder) << ": "
        << plan.roms.size() << (plan.roms.size() == 1 ? " ROM" : " ROMs") << ", " << bios
        << " BIOS, " << (plan.splash ? "a splash screen" : "no splash screen")
        << (plan.biosGames ? ", the empty entry" : "") << '\n';
    // The damage is looked up in the plans of the separate images, so each report names the file
    // it belongs to and gives the offset from that image's own plan. The files are written by now,
    // yet the exit code is a failure, so a script can't take a partial extraction for a whole one.
    bool damaged = false;
    for (const ExtractedImage& part : images) {
        if (part.plan.damage) {
            ReportDamage(part.path, *part.plan.damage, err);
            damaged = true;
        }
    }
    return damaged ? kExitFailed : kExitOk;
}

}  // namespace vantrel::cli
