#include "image/ImageReader.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "formats/checksum/Crc32.h"
#include "image/ImageWriter.h"
#include "platform/File.h"
#include "romlist/EntryFlags.h"
#include "romlist/RomCrc.h"
#include "romlist/RomEntry.h"

namespace vantrel {

namespace {

// A multiple of 4, so words never straddle two reads.
constexpr std::size_t kChunk = kFileBlockSize;
static_assert(kChunk % 4 == 0);
constexpr std::int64_t kHeaderSize = EntryHeader::kSize;

// The magic as it lies in the file.
constexpr std::array<std::uint8_t, 4> MagicBytes() {
    return {static_cast<std::uint8_t>(EntryHeader::kMagic),
            static_cast<std::uint8_t>(EntryHeader::kMagic >> 8),
            static_cast<std::uint8_t>(EntryHeader::kMagic >> 16),
            static_cast<std::uint8_t>(EntryHeader::kMagic >> 24)};
}

LayoutResult Broken(std::int64_t offset, std::string problem) {
    return {std::nullopt, {offset, std::move(problem)}, std::nullopt};
}

struct ChainEnd {
    bool complete = false;  // ends exactly at the end of the file
    // Where it ends: the end of the file, or the broken header. Not known when the walk
    // joined a chain walked before (ChainWalker::FollowToEnd finds it).
    std::optional<std::int64_t> at;
    std::int64_t headers = 0;
};

// The headers walked so far, each with the number of headers its chain has from there
// and whether it ends at the end of the file. A slot per 8 bytes of the file, allocated a
// page at a time where headers are found, so a sound image costs next to nothing and the
// most hostile one half its size.
class VisitedHeaders {
  public:
    // Two headers are never 4 bytes apart, since the length field after the magic word
    // would hold the magic, which is no multiple of 4: 8 bytes give each its own slot.
    static_assert(EntryHeader::kMagic % 4 != 0);
    static constexpr std::int64_t kSlotBytes = 8;
    static constexpr std::size_t kPageSlots = 4096;
    static constexpr std::uint32_t kComplete = 0x8000'0000U;
    // Counts saturate here: only a file of more than 128 GiB holds more headers.
    static constexpr std::uint32_t kMaxHeaders = kComplete - 1;

    explicit VisitedHeaders(std::int64_t fileSize)
        : pages_(static_cast<std::size_t>(fileSize / kSlotBytes) / kPageSlots + 1) {}

    // Nothing for a header not walked yet.
    std::optional<std::uint32_t> Find(std::int64_t offset) const {
        const auto [page, slot] = Place(offset);
        if (page >= pages_.size() || !pages_[page] || pages_[page][slot] == 0) {
            return std::nullopt;
        }
        return pages_[page][slot];
    }

    void Mark(std::int64_t offset, bool complete, std::int64_t headers) {
        const auto [page, slot] = Place(offset);
        auto& cells = pages_[page];
        if (!cells) {
            cells = std::make_unique<std::uint32_t[]>(kPageSlots);
        }
        const auto count = static_cast<std::uint32_t>(std::min<std::int64_t>(headers, kMaxHeaders));
        cells[slot] = count | (complete ? kComplete : 0);
    }

  private:
    static std::pair<std::size_t, std::size_t> Place(std::int64_t offset) {
        const auto index = static_cast<std::size_t>(offset / kSlotBytes);
        return {index / kPageSlots, index % kPageSlots};
    }

    std::vector<std::unique_ptr<std::uint32_t[]>> pages_;
};

// Follows entry lengths from a start offset. Every header leads further into the file, so
// chains only ever run forward and join: each header on one is walked once and marked
// with what its chain holds from there. The scan for the first entry starts a walk at
// every magic word and stops at a marked header, so it stays linear in the file's size
// whatever the file holds.
class ChainWalker {
  public:
    explicit ChainWalker(ImageReader& image) : image_(image), visited_(image.size()) {}

    ChainEnd Walk(std::int64_t start) {
        std::vector<std::int64_t> path;
        ChainEnd end;
        std::int64_t offset = start;
        while (true) {
            if (offset == image_.size()) {
                end = {true, offset, 0};
                break;
            }
            if (const auto known = visited_.Find(offset)) {
                end = {(*known & VisitedHeaders::kComplete) != 0, std::nullopt,
                       *known & VisitedHeaders::kMaxHeaders};
                break;
            }
            const ImageReader::Step step = image_.HeaderAt(offset);
            if (!step.header) {
                end = {false, offset, 0};
                break;
            }
            path.push_back(offset);
            offset += kHeaderSize + step.header->dataLength;
        }
        const std::int64_t tail = end.headers;
        for (std::size_t i = 0; i < path.size(); ++i) {
            visited_.Mark(path[i], end.complete, tail + static_cast<std::int64_t>(path.size() - i));
        }
        end.headers = tail + static_cast<std::int64_t>(path.size());
        return end;
    }

    // Where the chain from `start` ends, walked again without marks.
    std::int64_t FollowToEnd(std::int64_t start) {
        std::int64_t offset = start;
        while (offset != image_.size()) {
            const ImageReader::Step step = image_.HeaderAt(offset);
            if (!step.header) {
                break;
            }
            offset += kHeaderSize + step.header->dataLength;
        }
        return offset;
    }

    std::int64_t EndOf(std::int64_t start, const ChainEnd& end) {
        return end.at ? *end.at : FollowToEnd(start);
    }

  private:
    ImageReader& image_;
    VisitedHeaders visited_;
};

// "0x0040": unknown flag bits.
std::string HexWord(std::uint16_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex = "0x";
    for (int shift = 12; shift >= 0; shift -= 4) {
        hex.push_back(kDigits[(value >> shift) & 0xF]);
    }
    return hex;
}

}  // namespace

std::string DescribeOffset(std::int64_t offset) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    auto value = static_cast<std::uint64_t>(offset);
    do {
        hex.insert(hex.begin(), kDigits[value % 16]);
        value /= 16;
    } while (value != 0);
    return std::to_string(offset) + " (0x" + hex + ")";
}

std::string DescribeFlags(std::uint16_t flags) {
    // The machine: SMS unless an entry asks for another, as the dialog's choice shows it.
    std::string text;
    const auto add = [&](const char* name) { text.append(text.empty() ? "" : ", ").append(name); };
    if (flags & kFlagGameGear) {
        add("GameGear");
    }
    if (flags & kFlagSms2) {
        add("SMS2");
    }
    if (text.empty()) {
        add("SMS");
    }
    if (flags & kFlagPalTiming) {
        add("PAL timing");
    }
    if (flags & kFlagSpeedHack) {
        add("speed hack");
    }
    add((flags & kFlagFollowMem) ? "follow mem" : "follow sprite");
    constexpr std::uint16_t kKnown =
        kFlagGameGear | kFlagSms2 | kFlagPalTiming | kFlagSpeedHack | kFlagFollowMem;
    if (const auto other = static_cast<std::uint16_t>(flags & ~kKnown)) {
        add(("other bits " + HexWord(other)).c_str());
    }
    return text;
}

ErrorOr<ImageReader> ImageReader::Open(const std::string& path) {
    return Open(path, OpenFileSource(path));
}

ErrorOr<ImageReader> ImageReader::Open(std::string path, OpenedSource source) {
    if (!source) {
        return Failure(source.error());
    }
    const auto size = (*source)->LengthAtOpen();
    if (!size) {
        return Failure(std::make_error_code(std::errc::io_error));
    }
    return ImageReader(std::move(path), std::move(*source), *size);
}

bool ImageReader::Read(std::int64_t offset, void* data, std::size_t size) {
    return ReadExactly(offset, {static_cast<unsigned char*>(data), size});
}

bool ImageReader::ReadExactly(std::int64_t offset, std::span<unsigned char> buffer) {
    const ReadResult got = source_->ReadAt(offset, buffer);
    if (!got) {
        if (!readError_) {
            readError_ = got.error();
        }
        return false;
    }
    return *got == buffer.size();
}

ImageReader::Step ImageReader::HeaderAt(std::int64_t offset) {
    const std::int64_t left = size_ - offset;
    if (left < kHeaderSize) {
        return {std::nullopt,
                std::to_string(left) + " bytes left over, too few for an entry header"};
    }
    std::optional<EntryHeader> header = DecodeAt(offset);
    if (!header) {
        return {std::nullopt, "no entry header (" + std::to_string(left) +
                                  " bytes left over to the end of the file)"};
    }
    const std::int64_t length = header->dataLength;
    if (length % 4 != 0) {
        return {std::nullopt,
                "entry data length " + std::to_string(length) + " is not a multiple of 4"};
    }
    if (length > left - kHeaderSize) {
        return {std::nullopt, "entry data length " + std::to_string(length) +
                                  " runs past the end of the file (" +
                                  std::to_string(left - kHeaderSize) + " bytes follow the header)"};
    }
    return {std::move(header), {}};
}

std::optional<EntryHeader> ImageReader::DecodeAt(std::int64_t offset) {
    EntryHeader::Bytes bytes;
    if (size_ - offset < kHeaderSize || !Read(offset, bytes.data(), bytes.size())) {
        return std::nullopt;
    }
    return EntryHeader::Decode(bytes);
}

// A raw 240x160 picture of 15-bit pixels: bit 15 clear everywhere, and not one colour
// (which is what zero padding at the end of a program would look like).
bool ImageReader::LooksLikeSplash(std::int64_t at) {
    std::vector<std::uint8_t> pixels(kSplashSize);
    if (!Read(at, pixels.data(), pixels.size())) {
        return false;
    }
    bool oneColour = true;
    for (std::size_t i = 0; i < pixels.size(); i += 2) {
        if (pixels[i + 1] & 0x80) {
            return false;
        }
        oneColour = oneColour && pixels[i] == pixels[0] && pixels[i + 1] == pixels[1];
    }
    return !oneColour;
}

ImageLayout ImageReader::GuessSplash(std::int64_t first) {
    ImageLayout layout{first, std::nullopt, first, true};
    if (first >= kSplashSize && LooksLikeSplash(first - kSplashSize)) {
        layout.splashAt = first - kSplashSize;
        layout.emulatorLength = *layout.splashAt;
    }
    return layout;
}

LayoutResult ImageReader::LayoutAfterEmulator(std::int64_t emulatorLength) {
    const std::int64_t start = RoundUp4(emulatorLength);
    if (start > size_) {
        return Broken(size_, "the file ends inside the emulator image, which is " +
                                 std::to_string(start) + " bytes long padded");
    }
    ImageLayout layout{start, std::nullopt, start, false};
    const std::int64_t afterSplash = start + kSplashSize;
    if (start != size_ && !DecodeAt(start)) {
        if (afterSplash != size_ && !(afterSplash < size_ && DecodeAt(afterSplash))) {
            return Broken(start, "no entry header after the emulator image, nor at offset " +
                                     DescribeOffset(afterSplash) + " after a splash screen");
        }
        layout.splashAt = start;
        layout.firstEntry = afterSplash;
    }
    ChainWalker walker(*this);
    const ChainEnd end = walker.Walk(layout.firstEntry);
    if (!end.complete) {
        const std::int64_t at = walker.EndOf(layout.firstEntry, end);
        LayoutResult broken = Broken(at, HeaderAt(at).problem);
        broken.partial = layout;
        return broken;
    }
    return {layout, {}, {}};
}

LayoutResult ImageReader::FindLayout() {
    constexpr auto kMagic = MagicBytes();
    ChainWalker walker(*this);
    std::optional<std::int64_t> firstProblem;
    std::optional<ChainEnd> longestBroken;
    std::int64_t longestStart = 0;
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kChunk);
    std::int64_t base = 0;
    std::optional<std::int64_t> first;
    while (!first) {
        // Read in order while the walker reads where the headers lead.
        const ReadResult read = source_->ReadAt(base, {buffer.get(), kChunk});
        if (!read) {
            if (!readError_) {
                readError_ = read.error();
            }
            return Broken(base, "read error");
        }
        const std::size_t got = *read;
        if (got == 0) {
            break;
        }
        for (std::size_t i = 0; i + 4 <= got; i += 4) {
            if (!std::equal(kMagic.begin(), kMagic.end(), buffer.get() + i)) {
                continue;
            }
            const std::int64_t offset = base + static_cast<std::int64_t>(i);
            ChainEnd end = walker.Walk(offset);
            if (end.complete) {
                first = offset;
                break;
            }
            if (!firstProblem) {
                firstProblem = walker.EndOf(offset, end);
            }
            if (end.headers > 0 && (!longestBroken || end.headers > longestBroken->headers)) {
                longestStart = offset;
                longestBroken = end;
            }
        }
        base += static_cast<std::int64_t>(got);
    }
    if (longestBroken) {
        // Whole entries that lead nowhere: more likely a damaged list than program bytes.
        const std::int64_t at = walker.EndOf(longestStart, *longestBroken);
        LayoutResult broken =
            Broken(at, HeaderAt(at).problem + "; the chain of entries from offset " +
                           DescribeOffset(longestStart) + " breaks there (pass --emulator if it " +
                           "lies inside the emulator image)");
        broken.partial = GuessSplash(longestStart);
        return broken;
    }
    if (!first) {
        if (firstProblem) {
            return Broken(*firstProblem, HeaderAt(*firstProblem).problem +
                                             "; no chain of entries ends at the end of the file");
        }
        return Broken(0, "no entry header anywhere in the file");
    }
    return {GuessSplash(*first), {}, {}};
}

bool ImageReader::ForEachEntry(std::int64_t first, std::optional<std::int64_t> until,
                               const std::function<void(ImageEntry&&)>& visit) {
    std::int64_t at = first;
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kChunk);
    const std::int64_t last = std::min(size_, until.value_or(size_));
    for (std::int64_t offset = first; offset < last;) {
        EntryHeader::Bytes bytes;
        if (!ReadExactly(at, bytes)) {
            return false;
        }
        at += static_cast<std::int64_t>(bytes.size());
        auto header = EntryHeader::Decode(bytes);
        if (!header) {
            return false;
        }
        std::uint32_t crc = 0;
        bool allFF = true;
        std::int64_t done = 0;
        while (done < header->dataLength) {
            const auto want =
                static_cast<std::size_t>(std::min<std::int64_t>(kChunk, header->dataLength - done));
            if (!ReadExactly(at, {buffer.get(), want})) {
                return false;
            }
            at += static_cast<std::int64_t>(want);
            const auto skip = static_cast<std::size_t>(std::clamp<std::int64_t>(
                static_cast<std::int64_t>(kRomCrcSkip) - done, 0, static_cast<std::int64_t>(want)));
            crc = Crc32(crc, buffer.get() + skip, want - skip);
            allFF = allFF && std::all_of(buffer.get(), buffer.get() + want,
                                         [](std::uint8_t b) { return b == 0xFF; });
            done += static_cast<std::int64_t>(want);
        }
        const EntryKind kind = header->biosMarker == 1                      ? EntryKind::kBios
                               : header->title == kEmptyEntryTitle && allFF ? EntryKind::kEmpty
                                                                            : EntryKind::kRom;
        ImageEntry entry{offset, std::move(*header), kind, crc};
        offset = entry.end();
        visit(std::move(entry));
    }
    return true;
}

std::optional<std::vector<ImageEntry>> ImageReader::ReadEntries(std::int64_t first,
                                                                std::optional<std::int64_t> until) {
    std::vector<ImageEntry> entries;
    if (!ForEachEntry(first, until,
                      [&entries](ImageEntry&& entry) { entries.push_back(std::move(entry)); })) {
        return std::nullopt;
    }
    return entries;
}

}  // namespace vantrel
