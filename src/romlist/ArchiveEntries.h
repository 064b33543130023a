#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "romlist/RememberedSettings.h"
#include "romlist/RomEntry.h"

namespace vantrel {

// The kinds of ROM, by their extension in any letter case (".gg" makes a GameGear game):
// one list for the chooser's first filter, a folder's walk, an archive's members and the
// files of a dropped folder, so that each offers the same games.
inline constexpr std::array<std::string_view, 3> kRomExtensions = {"ngp", "ws", "gg"};

// A ROM by its name, letter case ignored. Only such members of an archive become rows.
bool IsRomName(std::string_view name);
// What the add-files chooser offers and a folder's walk takes: ROMs and archives.
bool IsOfferedName(std::string_view name);
// The most one archive's ROMs are unpacked to, together, when it is added: eight times what
// the console reaches, more than any set of its games, and still quick to unpack. Each
// member is bounded on its own by kMaxArchiveMemberSize.
inline constexpr std::int64_t kMaxArchiveRomsSize = std::int64_t{256} << 20;
// The patterns of the add-files chooser: every ROM kind, then the archives.
inline constexpr char kRomAndArchivePattern[] = "*.NGP;*.WS;*.GG;*.ZIP;*.GZ";

struct AddedRoms {
    std::vector<RomEntry> entries;
    // One line for each archive or member left out, naming both: "Left out ...", and
    // one for an archive read past an oddity: "Warning: ARCHIVE: ...".
    std::vector<std::string> problems;
    bool isArchive = false;
    // Why the file gave no row and no line: the reason of its open, read or measure.
    std::error_code error;
};

// The rows a file gives: one for a ROM file (as CreateRomEntry, or MeasureRomEntry when
// `measureOnly`), one for each ROM inside an archive, in the archive's order; with
// `measureOnly` a member that declares its size is not unpacked whole (CRC 0, nothing
// remembered looked up), so a writer that sums it as it copies it unpacks it once. Members
// that are no ROMs are passed over; refused ones are named in `problems`. An archive
// that does not open gives nothing and no line, as a ROM file that does not open.
// With `onlyMember`, the archive gives that member alone.
AddedRoms CreateRomEntries(const std::shared_ptr<const std::string>& directory,
                           std::string_view fileName, const RememberedSettings& memory,
                           bool measureOnly = false,
                           const std::optional<std::string>& onlyMember = std::nullopt);

// "Left out MEMBER in ARCHIVE: PROBLEM.", the line for a member refused.
std::string LeftOutMemberText(std::string_view member, std::string_view archive,
                              std::string_view problem);

// A path as the settings file keeps it, "folder/a.zip|member.ngp" for one ROM of a larger
// archive: the file and the member, if any.
struct StoredRom {
    std::string path;
    std::optional<std::string> member;
};
StoredRom ParseStoredPath(std::string_view value);

}  // namespace vantrel
