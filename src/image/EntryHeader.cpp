/*
 * Converts an entry's header between its fields and the fixed bytes stored in the image. Encode
 * and Decode each spell out the offsets (magic 0, length 4, flags 8, follow value 12, marker 16,
 * title 32), so a change to one must be made in the other.
 */
#include "image/EntryHeader.h"

#include <algorithm>

#include "romlist/RomEntry.h"
#include "romlist/Title.h"

namespace vantrel {

namespace {

void Put16(EntryHeader::Bytes& out, std::size_t at, std::uint16_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(EntryHeader::Bytes& out, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint32_t Get32(std::span<const std::uint8_t, EntryHeader::kSize> in, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= std::uint32_t{in[at + i]} << (8 * i);
    }
    return value;
}

}  // namespace

EntryHeader::Bytes EntryHeader::Encode() const {
    // Starting from zeros fills what no field covers: bytes 10-11, 17-31 and the rest of the title
    // field.
    Bytes out{};
    Put32(out, 0, kMagic);
    Put32(out, 4, dataLength);
    Put16(out, 8, flags);
    // The cast keeps the bit pattern, so -1 is stored as four 0xFF bytes and Decode's cast back
    // gives -1 again.
    Put32(out, 12, static_cast<std::uint32_t>(followValue));
    out[16] = biosMarker;
    const std::string cut = CutTitle(title);
    std::copy(cut.begin(), cut.end(), out.begin() + kTitleOffset);
    return out;
}

std::optional<EntryHeader> EntryHeader::Decode(std::span<const std::uint8_t, kSize> bytes) {
    if (Get32(bytes, 0) != kMagic) {
        return std::nullopt;
    }
    EntryHeader header;
    header.dataLength = Get32(bytes, 4);
    header.flags = static_cast<std::uint16_t>(bytes[8] | (bytes[9] << 8));
    header.followValue = static_cast<std::int32_t>(Get32(bytes, 12));
    header.biosMarker = bytes[16];
    const auto* title = bytes.data() + kTitleOffset;
    // The title ends at its first NUL, or after kMaxTitleLength bytes when there is none.
    const auto* end = std::find(title, title + kMaxTitleLength, std::uint8_t{0});
    header.title.assign(title, end);
    return header;
}

EntryHeader EntryHeader::ForEntry(const RomEntry& entry, std::uint32_t dataLength) {
    EntryHeader header;
    header.dataLength = dataLength;
    // Only the low 16 bits fit the field: 0x10004 is stored as 4.
    header.flags = static_cast<std::uint16_t>(entry.flags & 0xFFFF);
    header.followValue = entry.followValue;
    header.biosMarker = entry.crc == 0 ? 1 : 0;
    header.title = entry.title;
    return header;
}

}  // namespace vantrel
