#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/BuildProcedure.h"
#include "image/CartridgeLimit.h"

namespace vantrel {

// How a list falls into cartridges: each holds the fixed parts, then as many games as fit
// in list order. A game is never cut or moved ahead of an earlier one; one that does not
// fit a cartridge even alone is left out.
struct CartridgePlan {
    std::vector<std::vector<std::size_t>> parts;  // indices into the sizes, in order
    std::vector<std::size_t> tooLarge;            // indices of the games left out
    std::vector<std::int64_t> partSizes;          // bytes of each image

    bool operator==(const CartridgePlan&) const = default;
};
CartridgePlan PlanCartridges(std::int64_t fixedSize, const std::vector<std::int64_t>& gameSizes,
                             std::int64_t cartridgeSize);

// "NGP-2.GBA" for part 2 of "NGP.GBA"; the number goes before the extension.
std::string PartPath(const std::string& outputPath, std::size_t number);

// "41% of 32 MiB": how much of one cartridge `size` fills.
std::string FillText(std::int64_t size, std::int64_t cartridgeSize = kCartridgeLimit);
// "41%": the same, for where the cartridge's size goes without saying.
std::string FillPercent(std::int64_t size, std::int64_t cartridgeSize = kCartridgeLimit);

// Where an image stands in a set written by one split build. Told from the names alone:
// the images are exactly what a single build writes, byte for byte, so no reader of the
// format meets anything new. "NAME-K.EXT" is part K of N when NAME-1.EXT to NAME-N.EXT lie
// beside it and NAME-(N+1).EXT does not.
struct PartOfSet {
    std::size_t number = 0;
    std::size_t count = 0;

    bool operator==(const PartOfSet&) const = default;
};
std::optional<PartOfSet> FindPartOfSet(const std::string& path);

// "NAME-K.EXT" read as part K of the set "NAME.EXT", as PartPath writes it; nothing for
// a name of another form.
struct PartName {
    std::string set;
    std::size_t number = 0;

    bool operator==(const PartName&) const = default;
};
std::optional<PartName> PartNameOf(const std::string& path);
// How many parts a set is looked for in before it is taken for no set at all.
inline constexpr std::size_t kMaxPartsLookedFor = 1000;

// The question before an image larger than a cartridge is written, when the list could be
// split into `images` cartridges instead.
std::string OversizeSplitQuestion(std::int64_t size, std::size_t images);

struct WrittenPart {
    std::string path;
    std::size_t games = 0;
    std::int64_t bytes = 0;
    std::vector<std::size_t> rows;  // rows of the whole list in this image

    bool operator==(const WrittenPart&) const = default;
};

struct SplitResult {
    // Every image is on disk under its name; with dryRun, the plan is made.
    bool success = false;
    std::vector<BuildMessage> messages;
    std::vector<WrittenPart> parts;
    // Games too large for a cartridge, and files that no longer opened when due.
    std::vector<LeftOutFile> leftOut;
    // Rows of the games too large for a cartridge: in no image, but still in the list.
    std::vector<std::size_t> tooLargeRows;
    bool splashForgotten = false;
    bool bios1Forgotten = false;
    bool bios2Forgotten = false;
};

// "NGP-1.GBA: 38 games, 33,519,616 bytes"
std::string PartLine(const WrittenPart& part);

// Writes the list as images of at most `cartridgeSize` bytes, named by PartPath. They are
// one build: each stays temporary until all are complete, so a failure replaces none. With
// `dryRun`, nothing is written and the parts say what each image would hold.
SplitResult RunSplitBuild(const BuildInputs& inputs, std::int64_t cartridgeSize, bool dryRun);

}  // namespace vantrel
