#include "romlist/RomEntry.h"

#include <cerrno>
#include <limits>

#include "platform/DirectFile.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "romlist/RomCrc.h"
#include "romlist/Title.h"

namespace vantrel {

std::string RomEntry::FullPath() const {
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
    if (length < 0 || padded > std::numeric_limits<std::int32_t>::max() - kEntryHeaderSize) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(padded);
}

std::optional<std::int32_t> PaddedSize(std::FILE* file) {
    const auto length = SeekToEnd(file);
    if (!length) {
        return std::nullopt;
    }
    return PaddedLength(*length);
}

std::int32_t DefaultFlags(std::string_view fileName) {
    const bool gameGear = fileName.find(".gg") != std::string_view::npos ||
                          fileName.find(".WS") != std::string_view::npos;
    return gameGear ? kFlagGameGear : 0;
}

namespace {

// Opens and measures the file; the open file comes back for reading on.
std::optional<ReadOnlyFile> OpenAndMeasure(RomEntry& entry, std::int64_t& length) {
    if (!entry.directory) {
        errno = ENOENT;
        return std::nullopt;
    }
    const std::string path = entry.FullPath();
    if (path.size() > kMaxPathLength || path.find('\0') != std::string::npos) {
        errno = path.size() > kMaxPathLength ? ENAMETOOLONG : ENOENT;
        return std::nullopt;
    }
    auto file = ReadOnlyFile::Open(path);
    if (!file) {
        return std::nullopt;
    }
    // Measured before the CRC so an oversized file is refused without reading it.
    const auto measured = file->LengthAtOpen();
    const auto padded = measured ? PaddedLength(*measured) : std::nullopt;
    if (!padded) {
        errno = measured ? EFBIG : errno;
        return std::nullopt;
    }
    length = *measured;
    entry.size = *padded + kEntryHeaderSize;
    return file;
}

void TakeDefaults(RomEntry& entry) {
    entry.flags = DefaultFlags(entry.fileName);
    entry.title = DeriveTitle(entry.fileName);
}

}  // namespace

std::optional<RomEntry> CreateRomEntry(std::shared_ptr<const std::string> directory,
                                       std::string_view fileName,
                                       const RememberedSettings& memory) {
    RomEntry entry;
    entry.directory = std::move(directory);
    entry.fileName = std::string(fileName);
    std::int64_t length = 0;
    const auto file = OpenAndMeasure(entry, length);
    if (!file) {
        return std::nullopt;
    }
    const auto crc = ComputeRomCrc(*file, length);
    if (!crc) {
        return std::nullopt;
    }
    entry.crc = *crc;

    if (auto remembered = memory.FindRememberedSettings(entry.crc)) {
        entry.title = std::move(remembered->title);
        entry.flags = remembered->flags;
        entry.followValue = remembered->followValue;
    } else {
        TakeDefaults(entry);
    }
    return entry;
}

std::optional<RomEntry> MeasureRomEntry(std::shared_ptr<const std::string> directory,
                                        std::string_view fileName) {
    RomEntry entry;
    entry.directory = std::move(directory);
    entry.fileName = std::string(fileName);
    std::int64_t length = 0;
    if (!OpenAndMeasure(entry, length)) {
        return std::nullopt;
    }
    TakeDefaults(entry);
    return entry;
}

}  // namespace vantrel
