#include "romlist/RomEntry.h"

#include <limits>

#include "platform/File.h"
#include "platform/Path.h"
#include "romlist/RomCrc.h"
#include "romlist/Title.h"

namespace vantrel {

std::string RomEntry::FullPath() const {
    return JoinPath(directory ? std::string_view(*directory) : std::string_view(), fileName);
}

std::optional<std::int32_t> PaddedSize(std::FILE* file) {
    const auto length = SeekToEnd(file);
    if (!length) {
        return std::nullopt;
    }
    const std::int64_t padded = RoundUp4(*length);
    if (padded > std::numeric_limits<std::int32_t>::max() - kEntryHeaderSize) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(padded);
}

std::int32_t DefaultFlags(std::string_view fileName) {
    const bool gameGear = fileName.find(".gg") != std::string_view::npos ||
                          fileName.find(".WS") != std::string_view::npos;
    return gameGear ? kFlagGameGear : 0;
}

std::optional<RomEntry> CreateRomEntry(std::shared_ptr<const std::string> directory,
                                       std::string_view fileName, const RememberedSettings& memory,
                                       const FileOpener& open) {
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
    const FilePtr file = open(path);
    if (!file) {
        return std::nullopt;
    }
    // Measured before the CRC so an oversized file is refused without reading it.
    const auto padded = PaddedSize(file.get());
    if (!padded) {
        return std::nullopt;
    }
    entry.size = *padded + kEntryHeaderSize;
    entry.crc = ComputeRomCrc(file.get());
    // A CRC of the bytes before a read error would name another game.
    if (std::ferror(file.get()) != 0) {
        return std::nullopt;
    }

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
