/*
 * Builds list entries from a folder and a file name. Both creators go through OpenAndMeasure,
 * which checks the path, opens the file and sets the entry's size. CreateRomEntry then sums the
 * content and uses the CRC to look up a remembered title and options, with TakeDefaults as the
 * fallback. MeasureRomEntry leaves the content unread and goes straight to the defaults.
 */
#include "romlist/RomEntry.h"

#include <limits>

#include "platform/DirectFile.h"
#include "platform/Path.h"
#include "romlist/RomCrc.h"
#include "romlist/Title.h"

namespace vantrel {

std::string RomEntry::FullPath() const {
    // A null directory counts as an empty folder name here, whereas OpenAndMeasure refuses it.
    return JoinPath(directory ? std::string_view(*directory) : std::string_view(), fileName);
}

std::string RomEntry::ShownPath() const {
    std::string path = FullPath();
    if (!member.empty()) {
        path.append(1, kMemberSeparator).append(member);
    }
    return path;
}

std::string RomEntry::StoredPath() const {
    return soleMember ? FullPath() : ShownPath();
}

std::optional<std::int32_t> PaddedLength(std::int64_t length) {
    const std::int64_t padded = RoundUp4(length);
    // The limit is 2147483583, so 2147483580 is the longest file accepted; one byte more rounds up
    // to 2147483584. The sign needs its own test, since -1 would round to 0 and pass.
    if (length < 0 || padded > std::numeric_limits<std::int32_t>::max() - kEntryHeaderSize) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(padded);
}

std::optional<std::int32_t> PaddedSize(const ByteSource& file) {
    const auto length = file.LengthAtOpen();
    if (!length) {
        return std::nullopt;
    }
    return PaddedLength(*length);
}

std::int32_t DefaultFlags(std::string_view fileName) {
    // The text may stand anywhere in the name, so "a.gg.zip" matches as well.
    const bool gameGear = fileName.find(".gg") != std::string_view::npos ||
                          fileName.find(".WS") != std::string_view::npos;
    return gameGear ? kFlagGameGear : 0;
}

namespace {

// Opens and measures the file; the open file comes back for reading on.
ErrorOr<ReadOnlyFile> OpenAndMeasure(RomEntry& entry, std::int64_t& length) {
    if (!entry.directory) {
        return Failure(std::make_error_code(std::errc::no_such_file_or_directory));
    }
    const std::string path = entry.FullPath();
    if (path.size() > kMaxPathLength) {
        return Failure(std::make_error_code(std::errc::filename_too_long));
    }
    // The system would take the path as ending at the NUL and could open a different file.
    if (path.find('\0') != std::string::npos) {
        return Failure(std::make_error_code(std::errc::no_such_file_or_directory));
    }
    auto file = ReadOnlyFile::Open(path);
    if (!file) {
        return file;
    }
    // Measured before the CRC so an oversized file is refused without reading it.
    const auto measured = file->LengthAtOpen();
    const auto padded = measured ? PaddedLength(*measured) : std::nullopt;
    if (!padded) {
        return Failure(
            std::make_error_code(measured ? std::errc::file_too_large : std::errc::io_error));
    }
    // The caller gets the unpadded length, for the CRC, while the size is padded: a 5-byte file
    // gives 5 here and 8 + 64 = 72 below.
    length = *measured;
    entry.size = *padded + kEntryHeaderSize;
    return file;
}

void TakeDefaults(RomEntry& entry) {
    entry.flags = DefaultFlags(entry.fileName);
    entry.title = DeriveTitle(entry.fileName);
}

}  // namespace

ErrorOr<RomEntry> CreateRomEntry(std::shared_ptr<const std::string> directory,
                                 std::string_view fileName, const RememberedSettings& memory) {
    RomEntry entry;
    entry.directory = std::move(directory);
    entry.fileName = std::string(fileName);
    std::int64_t length = 0;
    const auto file = OpenAndMeasure(entry, length);
    if (!file) {
        return Failure(file.error());
    }
    // A file cut short since it was measured reads as a failing one.
    const auto crc = ComputeRomCrc(*file, length);
    if (!crc) {
        return Failure(std::make_error_code(std::errc::io_error));
    }
    entry.crc = *crc;

    if (auto remembered = memory.FindRememberedSettings(entry.crc)) {
        // The optional is this function's own, so moving the title out leaves the memory as it
        // was.
        entry.title = std::move(remembered->title);
        entry.flags = remembered->flags;
        entry.followValue = remembered->followValue;
    } else {
        TakeDefaults(entry);
    }
    return entry;
}

ErrorOr<RomEntry> MeasureRomEntry(std::shared_ptr<const std::string> directory,
                                  std::string_view fileName) {
    RomEntry entry;
    entry.directory = std::move(directory);
    entry.fileName = std::string(fileName);
    std::int64_t length = 0;
    if (const auto file = OpenAndMeasure(entry, length); !file) {
        return Failure(file.error());
    }
    TakeDefaults(entry);
    return entry;
}

}  // namespace vantrel
