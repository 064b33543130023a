/*
 * Turns what an ImageReader finds in an image into a plan: byte ranges to copy, file names,
 * settings for NGP.ini and warnings about what a rebuild would change. Nothing is written here.
 * PlanExtraction settles the layout first, takes the BIOS entries off the front and the empty
 * entry off the end, and treats what lies between as ROMs. HeaderOddities gathers counts during
 * two passes over the entries and becomes warning lines at the end. A failed read gives no plan,
 * while damage still gives one if a partial layout was found.
 */
#include <algorithm>
#include <array>
#include <map>

#include "image/BuildProcedure.h"
#include "image/EntryHeader.h"
#include "image/Extraction.h"
#include "image/ImageWriter.h"
#include "romlist/RomEntry.h"

namespace vantrel {

namespace {

// Header bytes that a build always writes as 0: beside the flags, and after the marker.
constexpr std::size_t kReservedAfterFlags = 10;
constexpr std::size_t kReservedAfterFlagsEnd = 12;
constexpr std::size_t kMarkerOffset = 16;
constexpr std::size_t kReservedAfterMarkerEnd = EntryHeader::kTitleOffset;

std::string Entries(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

// What the header of one entry says that the files and NGP.ini cannot tell a rebuild.
struct HeaderOddities {
    std::size_t reserved = 0;      // non-zero reserved bytes
    std::size_t marker = 0;        // a BIOS marker a rebuild would not give the ROM
    std::size_t unterminated = 0;  // a title filling all 32 bytes
    std::size_t afterTitle = 0;    // bytes after the title's NUL
    std::size_t biosAsRom = 0;     // BIOS entries where a rebuild cannot put them back

    // Counts what the raw bytes alone can show. The marker and biosAsRom counts depend on an
    // entry's CRC and place, so PlanExtraction raises those itself.
    void Check(const EntryHeader::Bytes& bytes) {
        const auto nonZero = [&](std::size_t from, std::size_t to) {
            return std::any_of(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                               bytes.begin() + static_cast<std::ptrdiff_t>(to),
                               [](std::uint8_t b) { return b != 0; });
        };
        // The second range starts one past the marker, since a build may set that byte to 1. An
        // entry with oddities in both ranges counts once.
        if (nonZero(kReservedAfterFlags, kReservedAfterFlagsEnd) ||
            nonZero(kMarkerOffset + 1, kReservedAfterMarkerEnd)) {
            ++reserved;
        }
        // The title field runs to the end of the header. "ABC", a NUL and zeros count as nothing;
        // "ABC", a NUL and then "X" counts in afterTitle.
        const auto title = bytes.begin() + EntryHeader::kTitleOffset;
        const auto nul = std::find(title, bytes.end(), std::uint8_t{0});
        if (nul == bytes.end()) {
            ++unterminated;
        } else if (std::any_of(nul, bytes.end(), [](std::uint8_t b) { return b != 0; })) {
            ++afterTitle;
        }
    }

    void Report(std::vector<std::string>& warnings) const {
        const auto say = [&](std::size_t count, const std::string& what) {
            if (count > 0) {
                warnings.push_back("Warning: " + Entries(count) + " with " + what +
                                   "; a rebuild from these files will differ there.");
            }
        };
        say(reserved, "non-zero bytes where a build writes 0 (header offsets 10-11, 17-31)");
        say(marker,
            "a BIOS marker (header offset 16) other than the one a build gives "
            "(1 for a ROM whose CRC is 0, else 0)");
        say(unterminated, "a title of 32 bytes and no NUL, which a build cuts to 31");
        say(afterTitle, "bytes after the NUL that ends its title");
        if (biosAsRom > 0) {
            warnings.push_back("Warning: " + Entries(biosAsRom) +
                               " marked as BIOS where a build cannot put a BIOS back (it writes "
                               "the SMS BIOS with flags 0 first, then the GG BIOS with flags 4); "
                               "they are extracted as ROMs, and a rebuild from these files will "
                               "differ there.");
        }
    }
};

// The flag is set apart from the reason because the error code may be empty, so the code alone
// would not show that a read failed.
PlanResult ReadFailed(const ImageReader& image) {
    return {std::nullopt, true, image.readError().value_or(std::error_code()), {}};
}

// The CRC as NGP.ini's games section spells it.
std::string CrcText(std::uint32_t crc) {
    // Digits are filled from the right, lowest four bits first, which keeps leading zeros: 0x1A2B
    // becomes "00001A2B".
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, crc >>= 4) {
        text[static_cast<std::size_t>(i)] = kDigits[crc & 0xF];
    }
    return text;
}

}  // namespace

PlanResult PlanExtraction(ImageReader& image, std::optional<std::int64_t> emulatorLength) {
    const LayoutResult found =
        emulatorLength ? image.LayoutAfterEmulator(*emulatorLength) : image.FindLayout();
    // Must come before the layout is judged, or an unreadable file would be reported as a damaged
    // image.
    if (image.readError()) {
        return ReadFailed(image);
    }
    // Without a full layout the image is damaged, and the partial one, if there is any, stands in
    // for it.
    const bool damaged = !found.layout;
    const std::optional<ImageLayout> layout = damaged ? found.partial : found.layout;
    ExtractionPlan plan;
    if (damaged) {
        plan.damage = found.damage;
    }
    if (!layout) {
        return {std::nullopt, false, {}, std::move(plan.damage)};
    }
    // For a damaged image the offset of the damage is handed over as the limit, so the plan holds
    // the entries before it.
    const auto entries = image.ReadEntries(
        layout->firstEntry,
        damaged ? std::optional<std::int64_t>(found.damage.offset) : std::nullopt);
    if (!entries) {
        return ReadFailed(image);
    }

    // The program's own length when it is known and the build's padding is all that follows.
    std::int64_t length = layout->emulatorLength;
    // With a known length of 1001 and a layout that says 1004, the three bytes from 1001 are read,
    // and 1001 is used if they are all 0. A gap of 4 or more, or a non-zero byte, keeps the
    // layout's length, so no content is cut off.
    if (emulatorLength && *emulatorLength < length && length - *emulatorLength < 4) {
        std::array<std::uint8_t, 4> padding{};
        const auto size = static_cast<std::size_t>(length - *emulatorLength);
        if (!image.Read(*emulatorLength, padding.data(), size)) {
            return ReadFailed(image);
        }
        if (std::all_of(padding.begin(), padding.begin() + static_cast<std::ptrdiff_t>(size),
                        [](std::uint8_t b) { return b == 0; })) {
            length = *emulatorLength;
        }
    }
    // All five are reserved before any ROM is named, even for parts this image lacks.
    for (const char* name :
         {kEmulatorFileName, kSplashRawName, kSplashPngName, kBios1FileName, kBios2FileName}) {
        plan.names.Reserve(name);
    }
    plan.emulator = {kEmulatorFileName, 0, length, {}};
    if (layout->splashAt) {
        plan.splash = ExtractedPart{kSplashRawName, *layout->splashAt, kSplashSize, {}};
    }

    // Shared by the two lambdas below: isBios looks at the entry here, and part takes it and moves
    // on.
    std::size_t index = 0;
    // What a build writes for a BIOS: marker set, no title, no follow value.
    const auto isBios = [&](std::int32_t flags) {
        if (index >= entries->size()) {
            return false;
        }
        const ImageEntry& entry = (*entries)[index];
        return entry.kind == EntryKind::kBios && entry.header.title.empty() &&
               entry.header.followValue == 0 && entry.header.flags == flags;
    };
    HeaderOddities odd;
    // Does no bounds check of its own, so call it only after isBios has accepted the current
    // entry.
    const auto part = [&](const char* name) {
        const ImageEntry& entry = (*entries)[index++];
        return ExtractedPart{name, entry.dataOffset(), entry.header.dataLength, {}};
    };
    if (isBios(0)) {
        plan.bios1 = part(kBios1FileName);
    }
    // The order of the two tests matters. If the GG BIOS comes first and the SMS BIOS second, the
    // first test fails, this one takes the GG BIOS, and the SMS BIOS is left to the ROM loop,
    // because a build would not write it there.
    if (isBios(kBios2Flags)) {
        plan.bios2 = part(kBios2FileName);
    }
    std::size_t last = entries->size();
    // Comparing with index covers an image with no entries and keeps an entry already taken as a
    // BIOS from being looked at again.
    if (last > index && (*entries)[last - 1].kind == EntryKind::kEmpty) {
        plan.biosGames = true;
        --last;
        if (!plan.bios1 && !plan.bios2) {
            plan.warnings.emplace_back(
                "Warning: the image ends with the empty entry but holds no BIOS; a build "
                "writes that entry only with a BIOS, so a rebuild leaves it out.");
        }
    }

    // Covers BIOS entries and the empty entry too, not just the ROMs.
    for (const ImageEntry& entry : *entries) {
        EntryHeader::Bytes bytes;
        if (!image.Read(entry.offset, bytes.data(), bytes.size())) {
            return ReadFailed(image);
        }
        odd.Check(bytes);
    }

    // The first row of each game: where it is, and what it is called there.
    std::map<std::uint32_t, std::pair<std::int64_t, std::size_t>> firstOfCrc;
    std::size_t sameDataCount = 0;
    std::string firstSameData;
    for (; index < last; ++index) {
        const ImageEntry& entry = (*entries)[index];
        const EntryHeader& header = entry.header;
        const bool biosLike = entry.kind == EntryKind::kBios && header.title.empty() &&
                              header.followValue == 0 &&
                              (header.flags == 0 || header.flags == kBios2Flags);
        // A rebuild marks exactly the ROMs whose CRC is 0.
        if (header.biosMarker != (entry.crc == 0 ? 1 : 0)) {
            // An entry whose marker a rebuild would reproduce counts as neither. Marker 1 with a
            // non-zero CRC counts as biosAsRom if the entry otherwise looks like a BIOS, else as
            // marker.
            ++(biosLike ? odd.biosAsRom : odd.marker);
        }
        // Two entries titled "Demo" become "Demo.ngp" and "Demo (2).ngp", but both keep the stem
        // "Demo", from which JoinExtractions names them afresh.
        std::string stem = SafeFileStem(header.title);
        std::string name = plan.names.Next(stem, kExtractedRomExtension);
        RomSettings settings{header.title, header.flags, header.followValue};
        // The current size of plan.games is the index this entry gets when it is appended below,
        // so this must run before that.
        const auto [seen, isNew] =
            firstOfCrc.emplace(entry.crc, std::make_pair(entry.offset, plan.games.size()));
        if (!isNew) {
            // Each copy is compared with the first one of its CRC, not with the one just before
            // it.
            const RomSettings& earlier = plan.games[seen->second.second].second;
            if (earlier.title != settings.title || earlier.flags != settings.flags ||
                earlier.followValue != settings.followValue) {
                if (sameDataCount++ == 0) {
                    firstSameData = "the entries at offsets " + DescribeOffset(seen->second.first) +
                                    " and " + DescribeOffset(entry.offset) +
                                    " hold the same data (CRC-32 " + CrcText(entry.crc) + ")";
                }
            }
        }
        // ROMs and games are appended together, so the same index in both lists means the same
        // entry.
        plan.roms.push_back(
            {std::move(name), entry.dataOffset(), header.dataLength, std::move(stem)});
        plan.games.emplace_back(entry.crc, std::move(settings));
    }
    if (sameDataCount > 0) {
        const std::string tail =
            " but different titles or options; NGP.ini remembers one title and set of options "
            "per game, so a rebuild gives every copy the last one's.";
        plan.warnings.push_back(sameDataCount == 1
                                    ? "Warning: " + firstSameData + tail
                                    : "Warning: " + Entries(sameDataCount) +
                                          " hold the same data as an earlier one (the first: " +
                                          firstSameData + ")" + tail);
    }
    // Has to follow the ROM loop, which raises two of the counts.
    odd.Report(plan.warnings);
    // Damage to a planned image is found in plan.damage; the result's own damage field stays empty
    // here.
    return {std::move(plan), false, {}, {}};
}

}  // namespace vantrel
