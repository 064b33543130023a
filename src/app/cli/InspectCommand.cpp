#include "app/cli/InspectCommand.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iomanip>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/cli/ExitCodes.h"
#include "image/EntryHeader.h"
#include "image/ImageWriter.h"
#include "platform/File.h"
#include "romlist/Crc32.h"
#include "romlist/EntryFlags.h"
#include "romlist/RomCrc.h"
#include "romlist/RomEntry.h"

namespace vantrel::cli {

namespace {

constexpr std::size_t kChunk = 256 * 1024;  // a multiple of 4, so words never straddle
constexpr std::int64_t kHeaderSize = EntryHeader::kSize;
// Enough for any real list; bounds memory on a file full of stray magic words.
constexpr std::size_t kMaxCachedOffsets = 1 << 16;
constexpr std::array<std::uint8_t, 4> kMagicBytes = {0x53, 0x4D, 0x53, 0x1A};

std::string Hex(std::uint64_t value, int digits) {
    std::ostringstream s;
    s << "0x" << std::hex << std::uppercase << std::setfill('0') << std::setw(digits) << value;
    return s.str();
}

std::string Offset(std::int64_t offset) {
    return std::to_string(offset) + " (" + Hex(static_cast<std::uint64_t>(offset), 1) + ")";
}

// Where the image is broken and how.
struct Damage {
    std::int64_t offset = 0;
    std::string problem;
};

// Random access to the image, one header at a time.
class ImageReader {
  public:
    static std::optional<ImageReader> Open(const std::string& path) {
        FilePtr file = OpenForReading(path);
        if (!file) {
            return std::nullopt;
        }
        const auto size = SeekToEnd(file.get());
        if (!size) {
            return std::nullopt;
        }
        return ImageReader(std::move(file), *size);
    }

    std::int64_t size() const { return size_; }
    std::FILE* get() const { return file_.get(); }

    bool Read(std::int64_t offset, void* data, std::size_t size) {
        return SeekTo(file_.get(), offset) && std::fread(data, 1, size, file_.get()) == size;
    }

    std::optional<EntryHeader> HeaderAt(std::int64_t offset) {
        EntryHeader::Bytes bytes;
        if (size_ - offset < kHeaderSize || !Read(offset, bytes.data(), bytes.size())) {
            return std::nullopt;
        }
        return EntryHeader::Decode(bytes);
    }

  private:
    ImageReader(FilePtr file, std::int64_t size) : file_(std::move(file)), size_(size) {}

    FilePtr file_;
    std::int64_t size_ = 0;
};

// The offset after the entry at `offset`, or what keeps it from being one.
struct Hop {
    std::int64_t next = 0;
    std::string problem;
};

Hop NextEntry(ImageReader& image, std::int64_t offset) {
    const std::int64_t left = image.size() - offset;
    if (left < kHeaderSize) {
        return {0, std::to_string(left) + " bytes left over, too few for an entry header"};
    }
    const auto header = image.HeaderAt(offset);
    if (!header) {
        return {0, "no entry header (" + std::to_string(left) +
                       " bytes left over to the end of the file)"};
    }
    const std::int64_t length = header->dataLength;
    if (length % 4 != 0) {
        return {0, "entry data length " + std::to_string(length) + " is not a multiple of 4"};
    }
    if (length > left - kHeaderSize) {
        return {0, "entry data length " + std::to_string(length) +
                       " runs past the end of the file (" + std::to_string(left - kHeaderSize) +
                       " bytes follow the header)"};
    }
    return {offset + kHeaderSize + length, {}};
}

struct ChainEnd {
    bool complete = false;  // ends exactly at the end of the file
    Damage damage;          // where it broke, when not complete
    std::int64_t headers = 0;
};

// Follows entry lengths from a start offset. Remembers where chains went, since the scan
// for the first entry tries every later header of a broken chain again.
class ChainWalker {
  public:
    explicit ChainWalker(ImageReader& image) : image_(image) {}

    ChainEnd Walk(std::int64_t start) {
        std::vector<std::int64_t> path;
        std::int64_t hops = 0;
        ChainEnd end;
        std::int64_t offset = start;
        while (true) {
            if (const auto it = cache_.find(offset); it != cache_.end()) {
                end = it->second;
                break;
            }
            if (offset == image_.size()) {
                end.complete = true;
                break;
            }
            const Hop hop = NextEntry(image_, offset);
            if (!hop.problem.empty()) {
                end.damage = {offset, hop.problem};
                break;
            }
            if (cache_.size() + path.size() < kMaxCachedOffsets) {
                path.push_back(offset);
            }
            ++hops;
            offset = hop.next;
        }
        end.headers += hops;
        for (std::size_t i = 0; i < path.size(); ++i) {
            ChainEnd from = end;
            from.headers -= static_cast<std::int64_t>(i);
            cache_.emplace(path[i], std::move(from));
        }
        return end;
    }

  private:
    ImageReader& image_;
    std::unordered_map<std::int64_t, ChainEnd> cache_;
};

struct Layout {
    std::int64_t emulatorLength = 0;
    std::optional<std::int64_t> splashAt;
    std::int64_t firstEntry = 0;
    bool inferred = false;
};

struct Found {
    std::optional<Layout> layout;
    Damage damage;
};

Found Broken(std::int64_t offset, std::string problem) {
    return {std::nullopt, {offset, std::move(problem)}};
}

// A raw 240x160 picture of 15-bit pixels: bit 15 clear everywhere, and not one colour
// (which is what zero padding at the end of a program would look like).
bool LooksLikeSplash(ImageReader& image, std::int64_t at) {
    std::vector<std::uint8_t> pixels(kSplashSize);
    if (!image.Read(at, pixels.data(), pixels.size())) {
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

Found LayoutAfterEmulator(ImageReader& image, std::int64_t emulatorLength) {
    const std::int64_t start = RoundUp4(emulatorLength);
    if (start > image.size()) {
        return Broken(image.size(), "the file ends inside the emulator image, which is " +
                                        std::to_string(start) + " bytes long padded");
    }
    Layout layout{start, std::nullopt, start, false};
    if (start == image.size() || image.HeaderAt(start)) {
        return {layout, {}};
    }
    const std::int64_t afterSplash = start + kSplashSize;
    if (afterSplash == image.size() ||
        (afterSplash < image.size() && image.HeaderAt(afterSplash))) {
        layout.splashAt = start;
        layout.firstEntry = afterSplash;
        return {layout, {}};
    }
    return Broken(start, "no entry header after the emulator image, nor at offset " +
                             Offset(afterSplash) + " after a splash screen");
}

// The first offset from which the entries end exactly at the end of the file.
Found FindLayout(const std::string& path, ImageReader& image, ChainWalker& walker) {
    auto scan = ImageReader::Open(path);
    if (!scan || !SeekTo(scan->get(), 0)) {
        return Broken(0, "read error");
    }
    std::optional<Damage> firstProblem;
    std::optional<ChainEnd> longestBroken;
    std::int64_t longestStart = 0;
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kChunk);
    std::int64_t base = 0;
    std::optional<std::int64_t> first;
    while (!first) {
        const std::size_t got = std::fread(buffer.get(), 1, kChunk, scan->get());
        if (got == 0) {
            break;
        }
        for (std::size_t i = 0; i + 4 <= got; i += 4) {
            if (!std::equal(kMagicBytes.begin(), kMagicBytes.end(), buffer.get() + i)) {
                continue;
            }
            const std::int64_t offset = base + static_cast<std::int64_t>(i);
            ChainEnd end = walker.Walk(offset);
            if (end.complete) {
                first = offset;
                break;
            }
            if (!firstProblem) {
                firstProblem = end.damage;
            }
            if (end.headers > 0 && (!longestBroken || end.headers > longestBroken->headers)) {
                longestStart = offset;
                longestBroken = std::move(end);
            }
        }
        base += static_cast<std::int64_t>(got);
    }
    if (longestBroken) {
        // Whole entries that lead nowhere: more likely a damaged list than program bytes.
        return Broken(longestBroken->damage.offset,
                      longestBroken->damage.problem + "; the chain of entries from offset " +
                          Offset(longestStart) + " breaks there (pass --emulator if it lies " +
                          "inside the emulator image)");
    }
    if (!first) {
        if (firstProblem) {
            return Broken(firstProblem->offset, firstProblem->problem +
                                                    "; no chain of entries ends at the end "
                                                    "of the file");
        }
        return Broken(0, "no entry header anywhere in the file");
    }
    Layout layout{*first, std::nullopt, *first, true};
    if (*first >= kSplashSize && LooksLikeSplash(image, *first - kSplashSize)) {
        layout.splashAt = *first - kSplashSize;
        layout.emulatorLength = *layout.splashAt;
    }
    return {layout, {}};
}

std::string Options(std::uint16_t flags) {
    std::string text = (flags & kFlagGameGear) ? "GameGear" : "SMS";
    const auto add = [&](const char* name) { text.append(", ").append(name); };
    if (flags & kFlagSms2) {
        add("SMS2");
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
        add(("other bits " + Hex(other, 4)).c_str());
    }
    return text;
}

std::string Quoted(const std::string& title) {
    std::string text = "\"";
    for (const char c : title) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '"' || c == '\\') {
            text += (c == '"' || c == '\\') ? std::string{'\\', c} : "\\" + Hex(byte, 2).substr(1);
        } else {
            text.push_back(c);
        }
    }
    return text + "\"";
}

// Streams every entry once for its CRC; the structure was checked before.
bool ListEntries(ImageReader& image, std::int64_t first, std::ostream& out, std::int64_t& count) {
    if (!SeekTo(image.get(), first)) {
        return false;
    }
    // Same widths as the rows below.
    out << "  #  offset      " << std::left << std::setw(5) << "kind" << std::right << std::setw(10)
        << "length"
        << "  " << std::left << std::setw(10) << "crc32"
        << "  " << std::right << std::setw(6) << "follow"
        << "  " << std::left << std::setw(33) << "title"
        << "  options\n"
        << std::right;
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kChunk);
    std::int64_t offset = first;
    for (count = 0; offset < image.size(); ++count) {
        EntryHeader::Bytes bytes;
        if (std::fread(bytes.data(), 1, bytes.size(), image.get()) != bytes.size()) {
            return false;
        }
        const auto header = EntryHeader::Decode(bytes);
        if (!header) {
            return false;
        }
        std::uint32_t crc = 0;
        bool allFF = true;
        std::int64_t done = 0;
        while (done < header->dataLength) {
            const auto want =
                static_cast<std::size_t>(std::min<std::int64_t>(kChunk, header->dataLength - done));
            if (std::fread(buffer.get(), 1, want, image.get()) != want) {
                return false;
            }
            const auto skip = static_cast<std::size_t>(std::clamp<std::int64_t>(
                static_cast<std::int64_t>(kRomCrcSkip) - done, 0, static_cast<std::int64_t>(want)));
            crc = Crc32(crc, buffer.get() + skip, want - skip);
            allFF = allFF && std::all_of(buffer.get(), buffer.get() + want,
                                         [](std::uint8_t b) { return b == 0xFF; });
            done += static_cast<std::int64_t>(want);
        }
        const char* kind = header->biosMarker == 1                      ? "BIOS"
                           : header->title == kEmptyEntryTitle && allFF ? "empty"
                                                                        : "ROM";
        std::ostringstream row;
        row << std::setw(3) << count << "  " << Hex(static_cast<std::uint64_t>(offset), 8) << "  "
            << std::left << std::setw(5) << kind << std::right << std::setw(10)
            << header->dataLength << "  " << Hex(crc, 8) << "  " << std::setw(6)
            << header->followValue << "  " << std::left << std::setw(33) << Quoted(header->title)
            << "  " << Options(header->flags) << '\n';
        out << row.str();
        offset += kHeaderSize + header->dataLength;
    }
    return true;
}

}  // namespace

int RunInspectCommand(const InspectOptions& options, std::ostream& out, std::ostream& err) {
    auto image = ImageReader::Open(options.image);
    if (!image) {
        err << "Can't open " << options.image << '\n';
        return kExitFailed;
    }
    ChainWalker walker(*image);
    Found found;
    if (options.emulator) {
        const FilePtr emulator = OpenForReading(*options.emulator);
        const auto length = emulator ? SeekToEnd(emulator.get()) : std::nullopt;
        if (!length) {
            err << "Can't open " << *options.emulator << '\n';
            return kExitFailed;
        }
        found = LayoutAfterEmulator(*image, *length);
        if (found.layout) {
            const ChainEnd end = walker.Walk(found.layout->firstEntry);
            if (!end.complete) {
                found = Broken(end.damage.offset, end.damage.problem);
            }
        }
    } else {
        found = FindLayout(options.image, *image, walker);
    }
    if (!found.layout) {
        err << options.image << ": malformed image at offset " << Offset(found.damage.offset)
            << ": " << found.damage.problem << '\n';
        return kExitFailed;
    }

    const Layout& layout = *found.layout;
    const char* guess = layout.inferred ? " (inferred)" : "";
    out << options.image << ": " << image->size() << " bytes\n";
    out << "emulator image: offset 0, " << layout.emulatorLength << " bytes" << guess << '\n';
    if (layout.splashAt) {
        out << "splash screen: offset " << Offset(*layout.splashAt) << ", " << kSplashSize
            << " bytes" << guess << '\n';
    } else {
        out << "splash screen: none" << guess << '\n';
    }
    std::int64_t count = 0;
    if (!ListEntries(*image, layout.firstEntry, out, count)) {
        err << "Can't read " << options.image << '\n';
        return kExitFailed;
    }
    out << "structure OK: " << count << (count == 1 ? " entry" : " entries") << " from offset "
        << Offset(layout.firstEntry) << " to the end of the file\n";
    return kExitOk;
}

}  // namespace vantrel::cli
