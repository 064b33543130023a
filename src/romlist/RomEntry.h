#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ByteSource.h"
#include "platform/ErrorOr.h"
#include "romlist/EntryFlags.h"
#include "romlist/RememberedSettings.h"

namespace vantrel {

// Bytes an entry's header takes in the image.
inline constexpr std::int32_t kEntryHeaderSize = 64;

// Between an archive's path and a member's name where a row names both.
inline constexpr char kMemberSeparator = '|';

// One game of the list. The folder string is shared by the entries added together.
struct RomEntry {
    std::shared_ptr<const std::string> directory;
    std::string fileName;
    // A ROM inside the archive directory/fileName: its name there and its place in the
    // archive's directory. Empty for a ROM file.
    std::string member;
    std::size_t memberIndex = 0;
    // The archive holds no other ROM, so its path alone names this one.
    bool soleMember = false;
    std::string title;  // at most kMaxTitleLength bytes
    std::int32_t flags = 0;
    std::int32_t followValue = 0;
    std::int32_t size = 0;  // padded file length + header
    std::uint32_t crc = 0;
    // The row as the settings file spelled it, when the entry came from there: written
    // back as it was, so that a row relative to that file stays relative.
    std::string rememberedAs;

    // The file to open: the ROM, or the archive that holds it.
    std::string FullPath() const;
    // "archive|member" for a member, the full path otherwise: what messages name.
    std::string ShownPath() const;
    // What the settings file remembers: the archive alone for its only ROM, since builders
    // that know no archives skip a path they cannot open.
    std::string StoredPath() const;
};

// Length rounded up to a multiple of 4, the rule every block of the image follows.
constexpr std::int64_t RoundUp4(std::int64_t length) {
    return (length + 3) & ~std::int64_t{3};
}

// The rounded length; nothing when the entry (length + header) would not fit a signed
// 32-bit size.
std::optional<std::int32_t> PaddedLength(std::int64_t length);

// The rounded length of the file as opened; nothing when it cannot be measured or its
// entry (length + header) would not fit a signed 32-bit size.
std::optional<std::int32_t> PaddedSize(const ByteSource& file);

// "GameGear" for names containing ".gg" or ".WS", letter case significant.
std::int32_t DefaultFlags(std::string_view fileName);

// Makes the entry for directory/fileName, or says why not: the file does not open, cannot
// be read whole, its full path is longer than kMaxPathLength, or it is too large for an
// entry.
ErrorOr<RomEntry> CreateRomEntry(std::shared_ptr<const std::string> directory,
                                 std::string_view fileName, const RememberedSettings& memory);

// The entry CreateRomEntry makes when nothing is remembered, without reading the file:
// measured and named, with a CRC of 0 for a writer that sums the file as it copies it.
// Fails where CreateRomEntry fails, read errors aside.
ErrorOr<RomEntry> MeasureRomEntry(std::shared_ptr<const std::string> directory,
                                  std::string_view fileName);

}  // namespace vantrel
