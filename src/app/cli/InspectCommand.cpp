/*
 * Prints how a compilation image is laid out: the emulator image, the splash screen and one row
 * per entry, and saves the splash screen as a PNG when asked. The layout comes first, either from
 * the length of a given emulator image or by searching the file, and gives the offsets that the
 * listing and the PNG start from. Rows are printed while the entries are read, so the line saying
 * that the structure is sound can only follow the last of them. A failed read and a malformed
 * image are reported differently, but both end in the same exit code.
 */
#include "app/cli/InspectCommand.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <iomanip>
#include <memory>
#include <sstream>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/cli/ExitCodes.h"
#include "app/cli/WholeFile.h"
#include "image/BuildProcedure.h"
#include "image/CartridgeLimit.h"
#include "image/CartridgeSplit.h"
#include "image/ImageReader.h"
#include "image/ImageWriter.h"
#include "image/SplashPicture.h"
#include "platform/ByteSource.h"
#include "platform/SystemError.h"
#include "platform/Utf8.h"
#include "romlist/EntryFlags.h"

namespace vantrel::cli {

namespace {

constexpr char kBeyondLimitMark[] = "[beyond 32 MiB]";
constexpr char kEndsBeyondLimitMark[] = "[ends beyond 32 MiB]";
// Of the data as the image holds it: see InspectRules().
constexpr char kStoredCrcColumn[] = "stored-crc";

bool SaveSplashPng(ImageReader& image, std::int64_t at, const std::string& path,
                   std::ostream& err) {
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(kSplashSize));
    if (!image.Read(at, raw.data(), raw.size())) {
        err << "Can't read the splash screen at offset " << DescribeOffset(at) << '\n';
        if (image.readError()) {
            err << '(' << ErrorReason(image.readError()->value()) << ")\n";
        }
        return false;
    }
    const std::vector<std::uint8_t> png = EncodeSplashPng(raw);
    return !png.empty() && WriteWholeFile(path, png.data(), png.size(), err);
}

// "Can't read IMAGE." and why: a failing disk is no damage in the image.
int ReadFailed(const std::string& path, const std::optional<std::error_code>& error,
               std::ostream& err) {
    // Returns the exit code so that callers can report and leave in one statement.
    err << "Can't read " << PrintableText(path) << '.';
    if (error) {
        err << "\n(" << ErrorReason(error->value()) << ')';
    }
    err << '\n';
    return kExitFailed;
}

// The digits are a minimum: 0x1A0 with 8 digits gives "0x000001A0", while a longer value is
// widened, not cut. The local stream keeps the hexadecimal and fill settings away from the
// caller's stream.
std::string Hex(std::uint64_t value, int digits) {
    std::ostringstream s;
    s << "0x" << std::hex << std::uppercase << std::setfill('0') << std::setw(digits) << value;
    return s.str();
}

// Without a default case, compilers can warn when an enumerator is added and not handled here. A
// new name longer than five characters would also push the columns of the listing out of line.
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

// A title as printed: quoted, with its quotes and backslashes escaped, and nothing that
// could move the cursor or turn the text around.
std::string Quoted(const std::string& title) {
    // Quotes and backslashes are escaped before PrintableText runs, so whatever it puts in place
    // of other characters is not escaped a second time. The title a"b is printed as "a\"b".
    std::string text = "\"";
    for (const char c : title) {
        if (c == '"' || c == '\\') {
            text.push_back('\\');
        }
        text.push_back(c);
    }
    return PrintableText(text) + "\"";
}

// `text` and enough spaces after it to fill `columns` on a terminal.
std::string PaddedTo(const std::string& text, std::size_t columns) {
    // Measured in terminal columns because setw counts bytes, which would misalign titles with
    // multi-byte characters. Text that is too wide is returned whole; the comparison also keeps
    // the unsigned subtraction from wrapping around.
    const std::size_t width = DisplayWidth(text);
    return text + std::string(width < columns ? columns - width : 0, ' ');
}

// The offset column is ten wide, "0x" and eight digits, plus two blanks, which the literal after
// "offset" fills by hand. The stream belongs to the caller, so right alignment is set again at the
// end.
void ListHeading(std::ostream& out) {
    // Same widths as the rows below.
    out << "  #  offset      " << std::left << std::setw(5) << "kind" << std::right << std::setw(10)
        << "length"
        << "  " << std::left << std::setw(10) << kStoredCrcColumn << "  " << std::right
        << std::setw(6) << "follow"
        << "  " << std::left << std::setw(33) << "title"
        << "  options\n"
        << std::right;
}

void ListEntry(std::size_t index, const ImageEntry& entry, std::ostream& out) {
    const EntryHeader& header = entry.header;
    std::ostringstream row;
    // The row is put together in its own stream, so its alignment settings never reach the
    // caller's.
    row << std::setw(3) << index << "  " << Hex(static_cast<std::uint64_t>(entry.offset), 8) << "  "
        << std::left << std::setw(5) << KindName(entry.kind) << std::right << std::setw(10)
        << header.dataLength << "  " << Hex(entry.crc, 8) << "  " << std::setw(6)
        << header.followValue << "  " << PaddedTo(Quoted(header.title), 33) << "  "
        << DescribeFlags(header.flags);
    // The start is tested first, since an entry that starts past the limit also ends past it. An
    // entry that starts exactly at the limit is already beyond, while one whose end() equals the
    // limit gets no mark.
    if (entry.offset >= kCartridgeLimit) {
        row << "  " << kBeyondLimitMark;
    } else if (entry.end() > kCartridgeLimit) {
        row << "  " << kEndsBeyondLimitMark;
    }
    row << '\n';
    out << row.str();
}

}  // namespace

// The splash size, the screen size and the byte limit are filled in from the constants, so they
// follow a change there. The two marks, the column name and "32 MiB" are written out in the text
// and must be changed by hand together with the constants above.
std::string InspectRules() {
    const std::string splash = std::to_string(kSplashSize);
    const std::string screen = std::to_string(kSplashWidth) + "x" + std::to_string(kSplashHeight);
    return std::string(
        "Where things are:\n"
        "  With --emulator, the entries start right after the emulator image (its length\n"
        "  rounded up to 4), or " +
        splash +
        " bytes later when a splash screen is there.\n"
        "  Without it, the first entry is the first offset (a multiple of 4) from which a\n"
        "  chain of entry headers ends exactly at the end of the file; a chain of entries\n"
        "  that starts earlier and breaks is reported as damage. The " +
        splash +
        " bytes before the\n"
        "  first entry are taken for a splash screen when they look like a " +
        screen +
        " picture\n"
        "  of 15-bit pixels (bit 15 clear in every pixel, not all one colour). That is a\n"
        "  guess, marked \"(inferred)\"; pass --emulator to be sure.\n"
        "Kinds: BIOS when the header's marker byte (16) is 1, empty when titled\n"
        "  \"-- Empty --\" with data all 0xFF, else ROM.\n"
        "stored-crc: the CRC-32 of the entry's data as the image stores it, from its\n"
        "  offset 16 on, with the zero bytes that pad it to a multiple of 4. For a ROM whose\n"
        "  length is a multiple of 4 it is the game's CRC that the dialog and NGP.ini's games\n"
        "  section use; for any other ROM the game's CRC leaves the padding out, and differs.\n"
        "32 MiB: the console reaches only the first " +
        GroupedDigits(kCartridgeLimit) +
        " bytes; an entry that starts\n"
        "  beyond them is marked \"[beyond 32 MiB]\", one that only ends beyond them\n"
        "  \"[ends beyond 32 MiB]\".\n"
        "Exit status: 0 when the structure is sound, 1 when it is not or the file can't be read.");
}

int RunInspectCommand(const InspectOptions& options, std::ostream& out, std::ostream& err) {
    auto image = ImageReader::Open(options.image);
    if (!image) {
        err << "Can't open " << PrintableText(options.image) << '\n';
        return kExitFailed;
    }
    LayoutResult found;
    if (options.emulator) {
        const auto emulator = OpenFileSource(*options.emulator);
        // An emulator image that opens but has no known length is refused too, because the entries
        // are located from that length.
        const auto length = emulator ? (*emulator)->LengthAtOpen() : std::nullopt;
        if (!length) {
            err << "Can't open " << PrintableText(*options.emulator) << '\n';
            return kExitFailed;
        }
        found = image->LayoutAfterEmulator(*length);
    } else {
        found = image->FindLayout();
    }
    // Checked before the layout, because a failed read can also leave no layout and would then be
    // reported as a malformed image.
    if (image->readError()) {
        return ReadFailed(options.image, image->readError(), err);
    }
    if (!found.layout) {
        err << PrintableText(options.image) << ": malformed image at offset "
            << DescribeOffset(found.damage.offset) << ": " << found.damage.problem << '\n';
        return kExitFailed;
    }

    const ImageLayout& layout = *found.layout;
    // Added to the emulator and splash lines alike, since both rest on the same guess about where
    // the first entry starts.
    const char* guess = layout.inferred ? " (inferred)" : "";
    out << PrintableText(options.image) << ": " << image->size() << " bytes\n";
    if (const auto part = FindPartOfSet(options.image)) {
        out << "part " << part->number << " of " << part->count << '\n';
    }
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
    // Rows are numbered from 0, and after the last one the counter holds the total. The second
    // counter takes in both kinds of marked entries, because one that starts at or past the limit
    // ends past it as well.
    const bool read = image->ForEachEntry(layout.firstEntry, std::nullopt, [&](ImageEntry&& entry) {
        ListEntry(count++, entry, out);
        beyond += entry.end() > kCartridgeLimit ? 1 : 0;
    });
    // Rows already printed stay on the output; what is withheld is the line that calls the
    // structure sound.
    if (!read) {
        return ReadFailed(options.image, image->readError(), err);
    }
    out << "structure OK: " << count << (count == 1 ? " entry" : " entries") << " from offset "
        << DescribeOffset(layout.firstEntry) << " to the end of the file\n";
    if (beyond > 0) {
        out << "beyond reach: " << beyond << (beyond == 1 ? " entry lies" : " entries lie")
            << " wholly or partly past the first " << GroupedDigits(kCartridgeLimit)
            << " bytes (32 MiB) the console can address\n";
    }
    // Done last, so a refusal or a failed write here still leaves the whole listing printed, but
    // the exit code is a failure even though the structure is sound.
    if (options.splashPng) {
        if (!layout.splashAt) {
            err << PrintableText(options.image) << " has no splash screen to save.\n";
            return kExitFailed;
        }
        // The files being read are never written.
        if (SameFile(*options.splashPng, options.image)) {
            err << CantWriteTo(*options.splashPng) << "\nIt is the image itself.\n";
            return kExitFailed;
        }
        if (options.emulator && SameFile(*options.splashPng, *options.emulator)) {
            err << CantWriteTo(*options.splashPng) << "\nIt is the emulator image.\n";
            return kExitFailed;
        }
        // The reader is used again after the listing; the offset is passed explicitly, so it
        // doesn't matter where the walk through the entries ended.
        if (!SaveSplashPng(*image, *layout.splashAt, *options.splashPng, err)) {
            return kExitFailed;
        }
        out << "splash screen saved as " << PrintableText(*options.splashPng) << '\n';
    }
    return kExitOk;
}

}  // namespace vantrel::cli
