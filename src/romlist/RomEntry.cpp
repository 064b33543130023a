#include "romlist/RomEntry.h"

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

std::optional<RomEntry> CreateRomEntry(std::shared_ptr<const std::string> directory,
                                       std::string_view fileName,
                                       const RememberedSettings& memory) {
    if (!directory) {
        return std::nullopt;
    }
    RomEntry entry;
    entry.directory = std::move(directory);
    entry.fileName = std::string(fileName);
    const std::string path = entry.FullPath();
    if (path.size() > kMaxPathLength || path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    const auto file = ReadOnlyFile::Open(path);
    if (!file) {
        return std::nullopt;
    }
    // Measured before the CRC so an oversized file is refused without reading it.
    const auto length = file->Length();
    const auto padded = length ? PaddedLength(*length) : std::nullopt;
    if (!padded) {
        return std::nullopt;
    }
    const auto crc = ComputeRomCrc(*file, *length);
    if (!crc) {
        return std::nullopt;
    }
    entry.size = *padded + kEntryHeaderSize;
    entry.crc = *crc;

    if (auto remembered = memory.FindRememberedSettings(entry.crc)) {
        entry.title = std::move(remembered->title);
        entry.flags = remembered->flags;
        entry.followValue = remembered->followValue;
    } else {
        entry.flags = DefaultFlags(entry.fileName);
        entry.title = DeriveTitle(entry.fileName);
    }
    return entry;
}

}  // namespace vantrel
