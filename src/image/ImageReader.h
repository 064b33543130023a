#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "image/EntryHeader.h"
#include "platform/ByteSource.h"

namespace vantrel {

// What an entry holds, as its header and data tell.
enum class EntryKind {
    kRom,
    kBios,   // the header's marker byte is 1
    kEmpty,  // the placeholder: titled "-- Empty --", data all 0xFF
};

struct ImageEntry {
    std::int64_t offset = 0;  // of its header
    EntryHeader header;
    EntryKind kind = EntryKind::kRom;
    std::uint32_t crc = 0;  // of the data from offset 16 on, as the list computes it

    std::int64_t dataOffset() const {
        return offset + static_cast<std::int64_t>(EntryHeader::kSize);
    }
    std::int64_t end() const { return dataOffset() + header.dataLength; }
};

// Where an image is broken, and how.
struct ImageDamage {
    std::int64_t offset = 0;
    std::string problem;
};

// Where the parts of an image lie.
struct ImageLayout {
    std::int64_t emulatorLength = 0;
    std::optional<std::int64_t> splashAt;
    std::int64_t firstEntry = 0;
    bool inferred = false;  // found by looking, not from the emulator image's length
};

// A layout whose entries end exactly at the end of the file, or the damage.
struct LayoutResult {
    std::optional<ImageLayout> layout;
    ImageDamage damage;
    // With damage inside a chain of entries: where that chain starts, so the sound
    // entries before the damage can still be read.
    std::optional<ImageLayout> partial;
};

// Reads compilation images. No user interface: every failure is a value.
class ImageReader {
  public:
    // Why not when the file does not open or cannot be measured.
    static ErrorOr<ImageReader> Open(const std::string& path);
    // The same over any source as opened: tests hand in one that fails.
    static ErrorOr<ImageReader> Open(std::string path, OpenedSource source);

    std::int64_t size() const { return size_; }

    // The entries start right after an emulator image of this length (rounded up to
    // 4), or a splash screen later when one is there.
    LayoutResult LayoutAfterEmulator(std::int64_t emulatorLength);
    // Without the emulator image: the first offset, a multiple of 4, from which a chain
    // of entries ends exactly at the end of the file. A chain that starts earlier and
    // breaks counts as damage. The 76800 bytes before that are taken for a splash
    // screen when they look like a picture (a guess).
    LayoutResult FindLayout();

    // The header at `offset`, or what keeps it from being one that fits the file.
    struct Step {
        std::optional<EntryHeader> header;
        std::string problem;
    };
    Step HeaderAt(std::int64_t offset);

    // Every entry from `first` to the end of the file, or up to `until` (the offset where
    // a partial layout's damage lies), with its kind and CRC; nothing when an entry cannot
    // be read (the layout was found sound before).
    std::optional<std::vector<ImageEntry>> ReadEntries(std::int64_t first,
                                                       std::optional<std::int64_t> until = {});
    // The same, one entry at a time and in order, so that memory stays flat however many
    // entries there are; false when an entry cannot be read, after those before it.
    bool ForEachEntry(std::int64_t first, std::optional<std::int64_t> until,
                      const std::function<void(ImageEntry&&)>& visit);

    // Exactly `size` bytes at `offset`, or false.
    bool Read(std::int64_t offset, void* data, std::size_t size);

    // Why the first read that the system refused failed (EIO, ...): a failing disk is not
    // damage, though what it leaves unread looks like it. Nothing while every read worked.
    const std::optional<std::error_code>& readError() const { return readError_; }

  private:
    ImageReader(std::string path, std::unique_ptr<ByteSource> source, std::int64_t size)
        : path_(std::move(path)), source_(std::move(source)), size_(size) {}

    // The header at `offset` if its magic is there, whatever its length says.
    std::optional<EntryHeader> DecodeAt(std::int64_t offset);
    bool LooksLikeSplash(std::int64_t at);
    // Exactly buffer.size() bytes at `offset`; a refused read is noted in readError_.
    bool ReadExactly(std::int64_t offset, std::span<unsigned char> buffer);
    // The layout of entries found from `first` on, without the emulator's length.
    ImageLayout GuessSplash(std::int64_t first);

    std::string path_;
    std::unique_ptr<ByteSource> source_;
    std::int64_t size_ = 0;
    std::optional<std::error_code> readError_;
};

// "1234 (0x4D2)": how offsets read in damage reports.
std::string DescribeOffset(std::int64_t offset);

// "SMS2, PAL timing, follow mem": an entry's options as the dialog names them, the
// machine first (SMS when neither GameGear nor SMS2 is set), unknown bits last.
std::string DescribeFlags(std::uint16_t flags);

}  // namespace vantrel
