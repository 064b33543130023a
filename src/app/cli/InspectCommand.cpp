#include "app/cli/InspectCommand.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <iomanip>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/cli/ExitCodes.h"
#include "app/cli/OutputFile.h"
#include "image/BuildProcedure.h"
#include "image/CartridgeLimit.h"
#include "image/ImageReader.h"
#include "image/ImageWriter.h"
#include "image/SplashPicture.h"
#include "platform/File.h"
#include "platform/Utf8.h"
#include "romlist/EntryFlags.h"

namespace vantrel::cli {

namespace {

constexpr char kBeyondLimitMark[] = "[beyond 32 MiB]";
constexpr char kEndsBeyondLimitMark[] = "[ends beyond 32 MiB]";

bool SaveSplashPng(ImageReader& image, std::int64_t at, const std::string& path,
                   std::ostream& err) {
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(kSplashSize));
    if (!image.Read(at, raw.data(), raw.size())) {
        err << "Can't read the splash screen at offset " << DescribeOffset(at) << '\n';
        return false;
    }
    const std::vector<std::uint8_t> png = EncodeSplashPng(raw);
    return !png.empty() && WriteWholeFile(path, png.data(), png.size(), err);
}

std::string Hex(std::uint64_t value, int digits) {
    std::ostringstream s;
    s << "0x" << std::hex << std::uppercase << std::setfill('0') << std::setw(digits) << value;
    return s.str();
}

const char* KindName(EntryKind kind) {
    switch (kind) {
        case EntryKind::kBios:
            return "BIOS";
        case EntryKind::kEmpty:
            return "empty";
        case EntryKind::kRom:
            break;
    }
    return "ROM";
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

void ListHeading(std::ostream& out) {
    // Same widths as the rows below.
    out << "  #  offset      " << std::left << std::setw(5) << "kind" << std::right << std::setw(10)
        << "length"
        << "  " << std::left << std::setw(10) << "crc32"
        << "  " << std::right << std::setw(6) << "follow"
        << "  " << std::left << std::setw(33) << "title"
        << "  options\n"
        << std::right;
}

void ListEntry(std::size_t index, const ImageEntry& entry, std::ostream& out) {
    const EntryHeader& header = entry.header;
    std::ostringstream row;
    row << std::setw(3) << index << "  " << Hex(static_cast<std::uint64_t>(entry.offset), 8) << "  "
        << std::left << std::setw(5) << KindName(entry.kind) << std::right << std::setw(10)
        << header.dataLength << "  " << Hex(entry.crc, 8) << "  " << std::setw(6)
        << header.followValue << "  " << std::left << std::setw(33) << Quoted(header.title) << "  "
        << Options(header.flags);
    if (entry.offset >= kCartridgeLimit) {
        row << "  " << kBeyondLimitMark;
    } else if (entry.end() > kCartridgeLimit) {
        row << "  " << kEndsBeyondLimitMark;
    }
    row << '\n';
    out << row.str();
}

}  // namespace

int RunInspectCommand(const InspectOptions& options, std::ostream& out, std::ostream& err) {
    auto image = ImageReader::Open(options.image);
    if (!image) {
        err << "Can't open " << options.image << '\n';
        return kExitFailed;
    }
    LayoutResult found;
    if (options.emulator) {
        const FilePtr emulator = OpenForReading(*options.emulator);
        const auto length = emulator ? SeekToEnd(emulator.get()) : std::nullopt;
        if (!length) {
            err << "Can't open " << *options.emulator << '\n';
            return kExitFailed;
        }
        found = image->LayoutAfterEmulator(*length);
    } else {
        found = image->FindLayout();
    }
    if (!found.layout) {
        err << options.image << ": malformed image at offset "
            << DescribeOffset(found.damage.offset) << ": " << found.damage.problem << '\n';
        return kExitFailed;
    }

    const ImageLayout& layout = *found.layout;
    const char* guess = layout.inferred ? " (inferred)" : "";
    out << options.image << ": " << image->size() << " bytes\n";
    out << "emulator image: offset 0, " << layout.emulatorLength << " bytes" << guess << '\n';
    if (layout.splashAt) {
        out << "splash screen: offset " << DescribeOffset(*layout.splashAt) << ", " << kSplashSize
            << " bytes" << guess << '\n';
    } else {
        out << "splash screen: none" << guess << '\n';
    }
    // Listed as they are read, so that a file of a million tiny entries needs no memory
    // for them.
    ListHeading(out);
    std::size_t count = 0;
    std::size_t beyond = 0;
    const bool read = image->ForEachEntry(layout.firstEntry, std::nullopt, [&](ImageEntry&& entry) {
        ListEntry(count++, entry, out);
        beyond += entry.end() > kCartridgeLimit ? 1 : 0;
    });
    if (!read) {
        err << "Can't read " << options.image << '\n';
        return kExitFailed;
    }
    out << "structure OK: " << count << (count == 1 ? " entry" : " entries") << " from offset "
        << DescribeOffset(layout.firstEntry) << " to the end of the file\n";
    if (beyond > 0) {
        out << "beyond reach: " << beyond << (beyond == 1 ? " entry lies" : " entries lie")
            << " wholly or partly past the first " << kCartridgeLimit
            << " bytes (32 MiB) the console can address\n";
    }
    if (options.splashPng) {
        if (!layout.splashAt) {
            err << options.image << " has no splash screen to save.\n";
            return kExitFailed;
        }
        std::error_code ec;
        if (std::filesystem::equivalent(PathFromUtf8(options.image),
                                        PathFromUtf8(*options.splashPng), ec) &&
            !ec) {
            err << CantWriteTo(*options.splashPng) << "\nIt is the image itself.\n";
            return kExitFailed;
        }
        if (!SaveSplashPng(*image, *layout.splashAt, *options.splashPng, err)) {
            return kExitFailed;
        }
        out << "splash screen saved as " << *options.splashPng << '\n';
    }
    return kExitOk;
}

}  // namespace vantrel::cli
