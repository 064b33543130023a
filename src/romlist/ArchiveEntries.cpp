/*
 * Turns a file into rows of the ROM list: a plain ROM through the file readers, an archive by
 * reading its members in turn. CreateRomEntries chooses by the file's name, opens the archive and
 * hands the wanted members to EntryFromMember, which measures them, sums their CRC and looks up
 * remembered settings. A refused member becomes a line of text and the loop goes on, so it does
 * not cost its neighbours, while a running total bounds what one archive may unpack to.
 * ParseStoredPath splits a stored path into archive and member.
 */
#include "romlist/ArchiveEntries.h"

#include <algorithm>

#include "formats/archive/Archive.h"
#include "formats/checksum/Crc32.h"
#include "platform/Path.h"
#include "romlist/RomCrc.h"
#include "romlist/Title.h"

namespace vantrel {

namespace {

// Whether the chooser's pattern starts with "*.EXT;" for each ROM kind, in the list's order.
constexpr bool PatternOffersEachRomKind() {
    std::string_view pattern = kRomAndArchivePattern;
    for (const std::string_view extension : kRomExtensions) {
        // The 3 stands for "*." and the ";" after the extension: "*.NGP;" needs 3 + 3 characters.
        // The last ROM kind therefore needs a pattern after it.
        if (!pattern.starts_with("*.") || pattern.size() < extension.size() + 3) {
            return false;
        }
        for (std::size_t i = 0; i < extension.size(); ++i) {
            // This shift to upper case holds for the letters a to z alone; a digit in an extension
            // would fail the assertion.
            if (pattern[2 + i] != extension[i] - 'a' + 'A') {
                return false;
            }
        }
        pattern.remove_prefix(extension.size() + 2);
        if (!pattern.starts_with(';')) {
            return false;
        }
        pattern.remove_prefix(1);
    }
    return true;
}
static_assert(PatternOffersEachRomKind(), "the chooser offers every ROM kind");

// Takes what follows the last dot, so "a.b.NGP" gives "ngp"; no dot or a final dot gives an empty
// string, which matches no ROM kind. Bytes outside A to Z pass unchanged, whatever the locale.
std::string LowerExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return {};
    }
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return extension;
}

// Both slashes count as separators on every platform, so "set\a/b.ngp" gives "b.ngp"; a name
// ending in a slash gives an empty one.
std::string_view BaseName(std::string_view member) {
    const auto slash = member.find_last_of("/\\");
    return slash == std::string_view::npos ? member : member.substr(slash + 1);
}

// Unpacks the member once to measure it and sum its CRC, as CreateRomEntry reads a file.
// With `measureOnly` a member that declares its size is taken at that size, unpacked only
// as far as its first bytes, so that what its directory record refuses is said now; the
// writer checks the rest while it unpacks the member for the image.
std::optional<RomEntry> EntryFromMember(const Archive& archive, std::size_t index,
                                        const std::shared_ptr<const std::string>& directory,
                                        std::string_view fileName, const RememberedSettings& memory,
                                        bool measureOnly, std::string& problem) {
    const ArchiveMember& member = archive.members()[index];
    const std::string& name = member.name;
    // False only when the member declares its size, which is what makes `*member.size` valid
    // further down.
    const bool whole = !measureOnly || !member.size;
    std::uint32_t crc = 0;
    std::int64_t seen = 0;
    const MemberRead read = archive.Read(index, [&](std::span<const unsigned char> bytes) {
        // The skip counts from the start of the member, not of the chunk: it may cover several
        // chunks whole, end inside one, and is 0 from then on.
        const auto skip = static_cast<std::size_t>(std::clamp<std::int64_t>(
            std::int64_t{kRomCrcSkip} - seen, 0, static_cast<std::int64_t>(bytes.size())));
        crc = Crc32(crc, bytes.data() + skip, bytes.size() - skip);
        seen += static_cast<std::int64_t>(bytes.size());
        return whole;
    });
    // When only measuring, the callback itself stops the read after the first chunk, so that stop
    // is no failure; any other incomplete read is.
    if (!read.complete && !(read.stopped && !whole)) {
        problem = read.problem;
        return std::nullopt;
    }
    const auto padded = PaddedLength(whole ? read.bytes : *member.size);
    if (!padded) {
        problem = "it is too large";
        return std::nullopt;
    }
    RomEntry entry;
    entry.directory = directory;
    entry.fileName = std::string(fileName);
    entry.member = name;
    entry.memberIndex = index;
    entry.size = *padded + kEntryHeaderSize;
    // A partial read leaves a CRC of the first chunk alone, which would match the wrong remembered
    // settings, so 0 is stored and no lookup is made.
    entry.crc = whole ? crc : 0;
    if (auto remembered = whole ? memory.FindRememberedSettings(crc) : std::nullopt) {
        entry.title = std::move(remembered->title);
        entry.flags = remembered->flags;
        entry.followValue = remembered->followValue;
    } else {
        const std::string_view base = BaseName(name);
        entry.title = DeriveTitle(base);
        entry.flags = DefaultFlags(base);
    }
    return entry;
}

}  // namespace

bool IsRomName(std::string_view name) {
    const std::string extension = LowerExtension(name);
    return std::find(kRomExtensions.begin(), kRomExtensions.end(), extension) !=
           kRomExtensions.end();
}

bool IsOfferedName(std::string_view name) {
    return IsRomName(name) || ArchiveKindOf(name) != ArchiveKind::kNone;
}

AddedRoms CreateRomEntries(const std::shared_ptr<const std::string>& directory,
                           std::string_view fileName, const RememberedSettings& memory,
                           bool measureOnly, const std::optional<std::string>& onlyMember) {
    AddedRoms added;
    const ArchiveKind kind = ArchiveKindOf(fileName);
    if (kind == ArchiveKind::kNone) {
        auto entry = measureOnly ? MeasureRomEntry(directory, fileName)
                                 : CreateRomEntry(directory, fileName, memory);
        if (entry) {
            added.entries.push_back(std::move(*entry));
        } else {
            added.error = entry.error();
        }
        return added;
    }
    added.isArchive = true;
    if (!directory) {
        added.error = std::make_error_code(std::errc::no_such_file_or_directory);
        return added;
    }
    const std::string path = JoinPath(*directory, fileName);
    if (path.size() > kMaxPathLength) {
        added.error = std::make_error_code(std::errc::filename_too_long);
        return added;
    }
    auto source = OpenFileSource(path);
    if (!source) {
        added.error = source.error();
        return added;
    }
    const OpenedArchive opened = OpenArchive(std::move(*source), kind, fileName);
    // A file that cannot be opened is reported through `error`; one that opens but does not read
    // as an archive gets a line here instead.
    if (!opened.archive) {
        added.problems.push_back("Left out " + path + ": " + opened.problem + ".");
        return added;
    }
    if (!opened.archive->warning().empty()) {
        added.problems.push_back("Warning: " + path + ": " + opened.archive->warning() + ".");
    }
    // Taken after the archive's own warning, so that a later comparison sees only the members left
    // out.
    const std::size_t warnings = added.problems.size();
    const auto& members = opened.archive->members();
    bool found = false;
    std::int64_t unpacked = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::string& name = members[i].name;
        // A member asked for by name must match its full name exactly, folders and letter case
        // included, and need not have a ROM's extension.
        if (onlyMember ? name != *onlyMember : !IsRomName(BaseName(name))) {
            continue;
        }
        found = true;
        // A member over the member limit is refused unread, so it costs nothing here.
        const std::int64_t declared = std::min(members[i].size.value_or(0), kMaxArchiveMemberSize);
        // The total can already be past the limit, since a member without a declared size is
        // counted after it is unpacked. With 255 MiB counted and such a member of 2 MiB, the
        // remainder is -1 MiB, and even a declared size of 0 stops the loop.
        if (declared > kMaxArchiveRomsSize - unpacked) {
            std::string problem = "Left out " + name;
            problem += " and the ROMs after it in " + path;
            problem += ": the archive's ROMs unpack to more than ";
            problem += std::to_string(kMaxArchiveRomsSize >> 20) + " MiB together.";
            added.problems.push_back(std::move(problem));
            break;
        }
        // Counted before the reading: a member that fails still cost its declared size.
        unpacked += declared;
        std::string problem;
        if (auto entry = EntryFromMember(*opened.archive, i, directory, fileName, memory,
                                         measureOnly, problem)) {
            // Sized members were counted before the read; this adds the padded length, without the
            // header, for the others.
            if (!members[i].size) {
                unpacked += entry->size - kEntryHeaderSize;
            }
            added.entries.push_back(std::move(*entry));
        } else {
            added.problems.push_back(LeftOutMemberText(name, path, problem));
        }
        // The first member of that name settles it, even when it was refused.
        if (onlyMember) {
            break;
        }
    }
    // `found` is set before the size limit and the read are tried, so an archive whose ROMs were
    // all refused is not also said to hold none.
    if (!found) {
        added.problems.push_back(
            onlyMember ? LeftOutMemberText(*onlyMember, path, "it is not in the archive")
                       : "Left out " + path + ": it holds no ROM.");
    }
    // One ROM alone is remembered by the archive's path, which older builders skip too.
    if (!onlyMember && added.entries.size() == 1 && added.problems.size() == warnings) {
        // One row is not enough: if another ROM was left out, the archive's path alone would not
        // say which member is meant.
        added.entries.front().soleMember = true;
    }
    return added;
}

std::string LeftOutMemberText(std::string_view member, std::string_view archive,
                              std::string_view problem) {
    return "Left out " + std::string(member) + " in " + std::string(archive) + ": " +
           std::string(problem) + ".";
}

StoredRom ParseStoredPath(std::string_view value) {
    // Tries each separator from the left until the text before it names a zip, since a path may
    // hold the character too: "a|b.zip|c.ngp" fails at "a", then splits into "a|b.zip" and
    // "c.ngp". Later separators stay in the member's name. With nothing after the separator, as in
    // "a.zip|", the whole value is kept as the path.
    for (auto at = value.find(kMemberSeparator); at != std::string_view::npos;
         at = value.find(kMemberSeparator, at + 1)) {
        if (ArchiveKindOf(value.substr(0, at)) == ArchiveKind::kZip && at + 1 < value.size()) {
            return {std::string(value.substr(0, at)), std::string(value.substr(at + 1))};
        }
    }
    return {std::string(value), std::nullopt};
}

}  // namespace vantrel
