/*
 * Splits a ROM list over several cartridge images and writes them as one build. RunSplitBuild
 * measures the fixed parts, lets PlanCartridges deal out the games by size, writes a temporary
 * file per part, and then flushes, backs up and renames in three separate passes, so that an early
 * failure has replaced nothing. On this path a game is known by its place within a part, by its
 * place among the sized games and by its row in the whole list, and the indices must be translated
 * in that order. PartPath, PartNameOf and FindPartOfSet tie the images together by name alone,
 * with no record in the images themselves.
 */
#include "image/CartridgeSplit.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/File.h"
#include "platform/FileSetBackup.h"
#include "platform/Utf8.h"
#include "romlist/RomEntry.h"

namespace vantrel {

namespace {

constexpr std::int64_t kMiB = 1024 * 1024;

// Keeps the order of first appearance. The search is linear over what is already there, and two
// messages count as the same only when they compare equal as a whole.
void AddMessages(std::vector<BuildMessage>& to, const std::vector<BuildMessage>& from) {
    // Every image measures the same splash and BIOS files: say each thing once.
    for (const BuildMessage& message : from) {
        if (std::find(to.begin(), to.end(), message) == to.end()) {
            to.push_back(message);
        }
    }
}

std::string NotPutBackText(const std::string& path) {
    return "The earlier " + PrintableText(path) +
           " could not be put back: it holds this build's image.";
}

// Parts numbered on from the last one written are an earlier build's: inspect would count
// them into this set. They may be the user's own files, so they are named, never removed.
std::optional<BuildMessage> StalePartsWarning(const std::string& outputPath, std::size_t written) {
    std::vector<std::string> stale;
    std::error_code ec;
    // Stops at the first missing number, as FindPartOfSet does. With 2 parts written and -3, -4
    // and -6 on disk, it names -3 and -4 and warns of "part 1 of 4"; -6 lies past the gap and
    // would not be counted either.
    for (std::size_t next = written + 1;
         next < kMaxPartsLookedFor &&
         std::filesystem::is_regular_file(PathFromUtf8(PartPath(outputPath, next)), ec);
         ++next) {
        stale.push_back(PrintableText(PartPath(outputPath, next)));
    }
    if (stale.empty()) {
        return std::nullopt;
    }
    std::string names = stale.front();
    for (std::size_t i = 1; i < stale.size(); ++i) {
        names += (i + 1 == stale.size() ? " and " : ", ") + stale[i];
    }
    const bool one = stale.size() == 1;
    return BuildMessage{"Warning: " + names + (one ? " is not an image" : " are not images") +
                            " of this build, which wrote " + std::to_string(written) +
                            "; inspect counts " + (one ? "it" : "them") +
                            " into the set (\"part 1 of " + std::to_string(written + stale.size()) +
                            "\") until " + (one ? "it is" : "they are") + " removed.",
                        BuildMessageKind::kWarning};
}

}  // namespace

// One pass, first come first served: only the last part is open, and earlier ones are never
// revisited to fill a gap. With fixed parts of 10, a cartridge of 32 and games of 12, 8, 15 and
// 25, the parts are {0, 1} at 30 bytes and {2} at 25, while game 3 would need 35 and goes to
// tooLarge.
CartridgePlan PlanCartridges(std::int64_t fixedSize, const std::vector<std::int64_t>& gameSizes,
                             std::int64_t cartridgeSize) {
    CartridgePlan plan;
    std::int64_t used = 0;
    for (std::size_t game = 0; game < gameSizes.size(); ++game) {
        const std::int64_t size = gameSizes[game];
        // Tested against an empty cartridge, before a part is opened, so no part is ever created
        // without a game and an oversized game does not close the current one.
        if (fixedSize + size > cartridgeSize) {
            plan.tooLarge.push_back(game);
            continue;
        }
        if (plan.parts.empty() || used + size > cartridgeSize) {
            plan.parts.emplace_back();
            plan.partSizes.push_back(fixedSize);
            used = fixedSize;
        }
        plan.parts.back().push_back(game);
        used += size;
        plan.partSizes.back() = used;
    }
    return plan;
}

std::string PartPath(const std::string& outputPath, std::size_t number) {
    const std::size_t nameStart = outputPath.find_last_of("/\\");
    const std::size_t dot = outputPath.rfind('.');
    // A dot counts only inside the last path component and not as its first character after a
    // folder: "out.d/NGP" has its last dot in the folder, so part 2 is "out.d/NGP-2".
    const bool hasExtension =
        dot != std::string::npos && (nameStart == std::string::npos || dot > nameStart + 1);
    const std::string suffix = "-" + std::to_string(number);
    if (!hasExtension) {
        return outputPath + suffix;
    }
    return outputPath.substr(0, dot) + suffix + outputPath.substr(dot);
}

std::string FillPercent(std::int64_t size, std::int64_t cartridgeSize) {
    // Multiplied before dividing, since the integer quotient alone would be 0 for any image short
    // of full. The result is rounded down: 33,519,616 of 33,554,432 bytes shows 99%, and 100%
    // appears only once the cartridge is really full.
    const std::int64_t percent = cartridgeSize > 0 ? size * 100 / cartridgeSize : 0;
    return std::to_string(percent) + "%";
}

std::string FillText(std::int64_t size, std::int64_t cartridgeSize) {
    const std::string cartridge = cartridgeSize % kMiB == 0
                                      ? std::to_string(cartridgeSize / kMiB) + " MiB"
                                      : GroupedDigits(cartridgeSize) + " bytes";
    return FillPercent(size, cartridgeSize) + " of " + cartridge;
}

std::string OversizeSplitQuestion(std::int64_t size, std::size_t images) {
    std::string text = OversizeQuestion(size);
    text += "\n\"Split\" writes " + std::to_string(images) + " images instead, each one cartridge.";
    return text;
}

std::string PartLine(const WrittenPart& part) {
    return part.path + ": " + std::to_string(part.games) +
           (part.games == 1 ? " game, " : " games, ") + GroupedDigits(part.bytes) + " bytes";
}

std::optional<PartName> PartNameOf(const std::string& path) {
    // Without a separator find_last_of gives npos, and adding 1 wraps it to 0.
    const std::size_t nameStart = path.find_last_of("/\\") + 1;  // 0 without a folder
    const std::size_t dot = path.rfind('.');
    const std::size_t end = dot != std::string::npos && dot > nameStart ? dot : path.size();
    std::size_t digits = end;
    // Walks back from the extension over the trailing digits. For "NGP-12.GBA", end is 6 and
    // digits stops at 4, which gives the set "NGP.GBA" and number 12.
    while (digits > nameStart && path[digits - 1] >= '0' && path[digits - 1] <= '9') {
        --digits;
    }
    // "-K" with K from 1, written without leading zeros, after a name that is not empty.
    if (digits == end || end - digits > 3 || path[digits] == '0' || digits < nameStart + 2 ||
        path[digits - 1] != '-') {
        return std::nullopt;
    }
    return PartName{path.substr(0, digits - 1) + path.substr(end),
                    std::stoul(path.substr(digits, end - digits))};
}

std::optional<PartOfSet> FindPartOfSet(const std::string& path) {
    const std::optional<PartName> part = PartNameOf(path);
    if (!part) {
        return std::nullopt;
    }
    const std::size_t number = part->number;
    std::size_t count = 0;
    // Counts from 1 without a gap, whatever number was asked about. A file that cannot be examined
    // ends the count just like a missing one.
    for (std::size_t next = 1; next <= kMaxPartsLookedFor; ++next) {
        const std::string name = PartPath(part->set, next);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(PathFromUtf8(name), ec)) {
            break;
        }
        count = next;
    }
    // A lone -1 is no set, and a number beyond the gap belongs to none: with -1, -2 and -4 on
    // disk, count is 2 and part 4 is refused. Reaching the search limit means the end was never
    // seen, so no count can be given.
    if (count < 2 || number > count || count == kMaxPartsLookedFor) {
        return std::nullopt;
    }
    return PartOfSet{number, count};
}

SplitResult RunSplitBuild(const BuildInputs& inputs, std::int64_t cartridgeSize, bool dryRun) {
    SplitResult result;
    // Despite its name this runs after every step, successful or not: it gathers messages and lets
    // a forgotten flag, once set, stay set.
    const auto failed = [&result](const BuildResult& from) {
        AddMessages(result.messages, from.messages);
        result.splashForgotten = result.splashForgotten || from.splashForgotten;
        result.bios1Forgotten = result.bios1Forgotten || from.bios1Forgotten;
        result.bios2Forgotten = result.bios2Forgotten || from.bios2Forgotten;
    };

    BuildResult measured;
    const std::optional<std::int64_t> fixedSize = MeasureFixedParts(inputs, measured);
    failed(measured);
    if (!fixedSize) {
        return result;
    }
    std::vector<std::int64_t> sizes;
    // Null entries have no size and are skipped, so plan indices drift from rows. With row 1 null
    // among three, rowOf is {0, 2} and game 1 of the plan is row 2.
    std::vector<std::size_t> rowOf;  // the row of each sized game
    for (std::size_t row = 0; row < inputs.entries.size(); ++row) {
        if (const RomEntry* entry = inputs.entries[row]) {
            sizes.push_back(entry->size);
            rowOf.push_back(row);
        }
    }
    const CartridgePlan plan = PlanCartridges(*fixedSize, sizes, cartridgeSize);
    for (const std::size_t game : plan.tooLarge) {
        result.tooLargeRows.push_back(rowOf[game]);
        const RomEntry& entry = *inputs.entries[rowOf[game]];
        result.leftOut.push_back({entry.ShownPath(), "too large for a cartridge of " +
                                                         GroupedDigits(cartridgeSize) + " bytes"});
    }
    // An empty list and a list in which every game is too large both end here, with different
    // texts. The games left out stay in the result, since they explain the refusal.
    if (plan.parts.empty()) {
        result.messages.push_back(
            {sizes.empty() ? std::string(kNothingToBuildText)
                           : std::string("Not written: no ROM of the list fits a cartridge."),
             BuildMessageKind::kNotWritten});
        return result;
    }

    // Outside a dry run, files[i] and result.parts[i] are the same image; the later passes rely on
    // that.
    std::vector<AtomicFile> files;
    for (std::size_t part = 0; part < plan.parts.size(); ++part) {
        BuildInputs partInputs = inputs;
        partInputs.outputPath = PartPath(inputs.outputPath, part + 1);
        partInputs.approveOversize = nullptr;
        partInputs.entries.clear();
        for (const std::size_t game : plan.parts[part]) {
            partInputs.entries.push_back(inputs.entries[rowOf[game]]);
        }
        WrittenPart written{
            partInputs.outputPath, plan.parts[part].size(), plan.partSizes[part], {}};
        // A dry run takes its figures from the plan and opens nothing, so the passes over `files`
        // below have nothing to do.
        if (dryRun) {
            for (const std::size_t game : plan.parts[part]) {
                written.rows.push_back(rowOf[game]);
            }
            result.parts.push_back(std::move(written));
            continue;
        }
        BuildResult built;
        auto out = WriteBuild(partInputs, built);
        failed(built);
        if (!out) {
            // The earlier images are dropped with `files`: none replaces its target.
            result.parts.clear();
            result.leftOut.clear();
            return result;
        }
        // The planned figures give way to what was really written, as a ROM that no longer opens
        // drops out of its part.
        written.games = built.writtenRows.size();
        written.bytes = built.bytesWritten;
        for (const std::size_t row : built.writtenRows) {
            // Three steps back to the list: a row in this part's entries, then a game of the plan,
            // then a row of the whole list.
            written.rows.push_back(rowOf[plan.parts[part][row]]);
        }
        result.leftOut.insert(result.leftOut.end(), built.leftOut.begin(), built.leftOut.end());
        result.parts.push_back(std::move(written));
        files.push_back(std::move(*out));
    }
    // Whatever the disk still refuses shows here, before any image replaces its target.
    for (std::size_t part = 0; part < files.size(); ++part) {
        if (const auto flushed = files[part].Flush(); !flushed) {
            result.messages.push_back({CantWriteTo(result.parts[part].path, flushed.error()),
                                       BuildMessageKind::kNotWritten});
            result.parts.clear();
            result.leftOut.clear();
            return result;
        }
    }
    // Every old image is kept until the last new one is in place, so a rename that fails
    // midway puts the earlier ones back.
    FileSetBackup backup;
    std::vector<std::size_t> kept(files.size());
    for (std::size_t part = 0; part < files.size(); ++part) {
        // All targets are kept before the first Commit, so a failure here still leaves every old
        // image in place. kept[part] is the slot that Replaced needs later.
        if (const std::error_code error = backup.Keep(files[part].target(), kept[part])) {
            result.messages.push_back(
                {CantWriteTo(result.parts[part].path, error), BuildMessageKind::kNotWritten});
            result.parts.clear();
            result.leftOut.clear();
            return result;
        }
    }
    for (std::size_t part = 0; part < files.size(); ++part) {
        const auto committed = files[part].Commit();
        const std::error_code& error = committed.error();
        // Asked before looking at the outcome, because a commit can fail after its rename. The
        // backup must know of that replacement too, or a later Undo would miss it.
        if (files[part].renamed()) {
            backup.Replaced(kept[part]);
        }
        if (committed) {
            continue;
        }
        // The new image is in place under its name but its sync failed, so this is a warning and
        // the remaining parts go on.
        if (files[part].renamed()) {
            result.messages.push_back(
                {NotSyncedText(result.parts[part].path, error), BuildMessageKind::kWarning});
            continue;
        }
        // Only a rename can fail here, after every byte is on disk.
        result.messages.push_back(
            {CantWriteTo(result.parts[part].path, error), BuildMessageKind::kNotWritten});
        std::vector<WrittenPart> placed;
        // Undo returns the targets it could not restore. If part 3 fails, part 1 is restored and
        // part 2 is not, only part 2 stays in the result, because its file now holds the new
        // image.
        for (const std::string& target : backup.Undo()) {
            for (std::size_t earlier = 0; earlier < part; ++earlier) {
                if (files[earlier].target() == target) {
                    placed.push_back(result.parts[earlier]);
                    result.messages.push_back({NotPutBackText(result.parts[earlier].path),
                                               BuildMessageKind::kNotWritten});
                }
            }
        }
        result.parts = std::move(placed);
        result.leftOut.clear();
        return result;
    }
    // Only after the last rename: until then an Undo may still need the old images.
    backup.Done();
    if (std::optional<BuildMessage> stale = StalePartsWarning(inputs.outputPath, files.size())) {
        result.messages.push_back(std::move(*stale));
    }
    // Reached with warnings or left-out games as well; success says that the images are in place,
    // not that every game is in one.
    result.success = true;
    return result;
}

}  // namespace vantrel
