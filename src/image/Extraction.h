#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "image/ExtractionNames.h"
#include "image/ImageReader.h"
#include "platform/OutputFolder.h"
#include "romlist/ListedSettings.h"
#include "romlist/RememberedSettings.h"

namespace vantrel {

// The names an extraction gives the parts that are not games.
inline constexpr char kSplashRawName[] = "splash.raw";
inline constexpr char kSplashPngName[] = "splash.png";
inline constexpr char kBios1FileName[] = "smsbios.bin";
inline constexpr char kBios2FileName[] = "ggbios.bin";
inline constexpr char kExtractedRomExtension[] = ".ngp";

// One file an extraction writes: bytes of the image, or bytes made from them (the PNG).
struct ExtractedPart {
    std::string name;  // as planned; the folder may make it another (see ExtractionResult)
    std::int64_t offset = 0;
    std::int64_t length = 0;
    std::string stem;  // what a name is made from when the planned one is taken
};

// What an image holds, as the files to write and the settings that rebuild it.
struct ExtractionPlan {
    ExtractedPart emulator;
    std::optional<ExtractedPart> splash;
    std::optional<ExtractedPart> bios1;
    std::optional<ExtractedPart> bios2;
    bool biosGames = false;
    std::vector<ExtractedPart> roms;
    std::vector<std::pair<std::uint32_t, RomSettings>> games;  // one per ROM, in order
    // Why a rebuild from these files will not give the same image, one line per kind.
    std::vector<std::string> warnings;
    // Where the image is damaged: the plan then holds what lies before.
    std::optional<ImageDamage> damage;
    FileNamer names;
};

// The plan, or why there is none: a read error, or damage before the first entry.
struct PlanResult {
    std::optional<ExtractionPlan> plan;
    bool readFailed = false;
    std::error_code readReason;  // empty when the system gave none (a file cut short)
    std::optional<ImageDamage> damage;
};

// `emulatorLength`: the length of the emulator image the image was built with, when known.
PlanResult PlanExtraction(ImageReader& image, std::optional<std::int64_t> emulatorLength);

struct ExtractionOptions {
    std::string settingsName;  // NGP.ini
    bool force = false;        // replace what is there under a name, never writing through it
    // Files read for the extraction, which it never writes over, under any name.
    std::vector<std::string> inputs;
};

// The text of NGP.ini for these settings; `existing` is what an NGP.ini already there
// holds when it is replaced (its other keys are kept). Nothing when it cannot be made.
using SettingsTextMaker = std::function<std::optional<std::string>(
    const ListedSettings& settings, const std::optional<std::string>& existing)>;

struct ExtractionResult {
    // Names written and made durable, in the order written; NGP.ini last when written.
    std::vector<std::string> written;
    // Planned files left unwritten (when an error stopped the extraction).
    std::vector<std::string> notWritten;
    // What went wrong, one message each, in order; empty when everything was written.
    std::vector<std::string> errors;
    bool settingsWritten = false;
    bool complete() const { return errors.empty(); }
};

// Writes the plan's files into `folder`, which is created when missing: first every file,
// then each made durable and the folder, NGP.ini last and only when every file it lists is
// in place. An existing name is refused unless options.force; an input is never replaced.
ExtractionResult WriteExtraction(ImageReader& image, ExtractionPlan& plan,
                                 const std::string& folder, const ExtractionOptions& options,
                                 const SettingsTextMaker& settingsText);

}  // namespace vantrel
