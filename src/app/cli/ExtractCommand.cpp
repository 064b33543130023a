#include "app/cli/ExtractCommand.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "app/cli/ExitCodes.h"
#include "app/cli/OutputFile.h"
#include "image/BuildProcedure.h"
#include "image/ImageReader.h"
#include "image/ImageWriter.h"
#include "image/SplashPicture.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/Utf8.h"
#include "romlist/RememberedSettings.h"
#include "settings/GamesSection.h"
#include "settings/Settings.h"

namespace vantrel::cli {

namespace {

namespace fs = std::filesystem;

constexpr char kSplashRawName[] = "splash.raw";
constexpr char kSplashPngName[] = "splash.png";
constexpr char kBios1Name[] = "smsbios.bin";
constexpr char kBios2Name[] = "ggbios.bin";
constexpr char kRomExtension[] = ".ngp";
constexpr char kUntitled[] = "untitled";
constexpr std::size_t kCopyChunk = 256 * 1024;

std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

// Bytes of one valid UTF-8 sequence at `at`, or 0.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return overlong || surrogate || code > 0x10FFFF ? 0 : length;
}

bool IsReservedOnWindows(std::string_view stem) {
    // CON, PRN, AUX, NUL, COM1-9, LPT1-9, whatever follows a dot and in any case.
    const std::string name = Folded(stem.substr(0, stem.find('.')));
    for (const char* reserved : {"con", "prn", "aux", "nul"}) {
        if (name == reserved) {
            return true;
        }
    }
    return name.size() == 4 && (name.starts_with("com") || name.starts_with("lpt")) &&
           name[3] >= '1' && name[3] <= '9';
}

// Copies `length` bytes of the image from `offset` into `path` with one atomic replace.
bool CopyOut(ImageReader& image, std::int64_t offset, std::int64_t length, const std::string& path,
             std::ostream& err) {
    errno = 0;
    auto file = AtomicFile::Create(path);
    bool ok = file.has_value();
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kCopyChunk);
    for (std::int64_t done = 0; ok && done < length;) {
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(kCopyChunk, length - done));
        if (!image.Read(offset + done, buffer.get(), want)) {
            err << "Can't read the image at offset " << DescribeOffset(offset + done) << '\n';
            if (file) {
                file->Discard();
            }
            return false;
        }
        ok = WriteAll(file->get(), buffer.get(), want);
        done += static_cast<std::int64_t>(want);
    }
    return FinishFile(file, ok, path, err);
}

bool AllZero(ImageReader& image, std::int64_t from, std::int64_t to) {
    std::array<std::uint8_t, 4> bytes{};
    const auto size = static_cast<std::size_t>(to - from);
    return size <= bytes.size() && image.Read(from, bytes.data(), size) &&
           std::all_of(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size),
                       [](std::uint8_t b) { return b == 0; });
}

// What the image holds, as files to write.
struct Plan {
    struct Part {
        std::string name;
        std::int64_t offset = 0;
        std::int64_t length = 0;
    };
    Part emulator;
    std::optional<std::int64_t> splashAt;
    std::optional<Part> bios1;
    std::optional<Part> bios2;
    bool biosGames = false;
    std::vector<Part> roms;
    std::vector<std::pair<std::uint32_t, RomSettings>> games;
};

Plan MakePlan(const ImageLayout& layout, const std::vector<ImageEntry>& entries,
              std::int64_t emulatorLength, std::ostream& err) {
    Plan plan;
    plan.emulator = {kEmulatorFileName, 0, emulatorLength};
    plan.splashAt = layout.splashAt;
    std::unordered_set<std::string> used;
    for (const char* name : {kEmulatorFileName, kSettingsFileName.data(), kSplashRawName,
                             kSplashPngName, kBios1Name, kBios2Name}) {
        used.insert(Folded(name));
    }

    std::size_t index = 0;
    // What a build writes for a BIOS: marker set, no title, no follow value.
    const auto isBios = [&](std::int32_t flags) {
        if (index >= entries.size()) {
            return false;
        }
        const ImageEntry& entry = entries[index];
        return entry.kind == EntryKind::kBios && entry.header.title.empty() &&
               entry.header.followValue == 0 && entry.header.flags == flags;
    };
    const auto part = [&](const char* name) {
        const ImageEntry& entry = entries[index++];
        return Plan::Part{name, entry.dataOffset(), entry.header.dataLength};
    };
    if (isBios(0)) {
        plan.bios1 = part(kBios1Name);
    }
    if (isBios(kBios2Flags)) {
        plan.bios2 = part(kBios2Name);
    }
    std::size_t last = entries.size();
    if (last > index && entries[last - 1].kind == EntryKind::kEmpty) {
        plan.biosGames = true;
        --last;
        if (!plan.bios1 && !plan.bios2) {
            err << "Warning: the image ends with the empty entry but holds no BIOS; a build "
                   "writes that entry only with a BIOS, so a rebuild leaves it out.\n";
        }
    }

    // The first row of each game: where it is, and what it is called there.
    std::map<std::uint32_t, std::pair<std::int64_t, std::size_t>> firstOfCrc;
    for (; index < last; ++index) {
        const ImageEntry& entry = entries[index];
        const EntryHeader& header = entry.header;
        std::string name = SafeFileName(header.title, kRomExtension, used);
        RomSettings settings{header.title, header.flags, header.followValue};
        const auto [seen, isNew] =
            firstOfCrc.emplace(entry.crc, std::make_pair(entry.offset, plan.games.size()));
        if (!isNew) {
            const RomSettings& earlier = plan.games[seen->second.second].second;
            if (earlier.title != settings.title || earlier.flags != settings.flags ||
                earlier.followValue != settings.followValue) {
                err << "Warning: the entries at offsets " << DescribeOffset(seen->second.first)
                    << " and " << DescribeOffset(entry.offset) << " hold the same data (CRC-32 "
                    << GameKey(entry.crc)
                    << ") but different titles or options; NGP.ini remembers one title and "
                       "set of options per game, so a rebuild gives every copy the last "
                       "one's.\n";
            }
        }
        plan.roms.push_back({std::move(name), entry.dataOffset(), header.dataLength});
        plan.games.emplace_back(entry.crc, std::move(settings));
    }
    return plan;
}

std::string Relative(std::string_view name) {
    return JoinPath(".", name);
}

bool WriteSettings(const std::string& path, const Plan& plan, std::ostream& err) {
    Settings settings(path);
    if (!settings.BeginBatch()) {
        err << "Can't read " << path << '\n';
        return false;
    }
    settings.SaveConfig(true, plan.biosGames, plan.splashAt ? Relative(kSplashRawName) : "",
                        plan.bios1 ? Relative(kBios1Name) : "",
                        plan.bios2 ? Relative(kBios2Name) : "");
    settings.SaveRomListCount(static_cast<int>(plan.roms.size()));
    for (std::size_t row = 0; row < plan.roms.size(); ++row) {
        settings.SaveRomListPath(static_cast<int>(row), Relative(plan.roms[row].name));
    }
    settings.SaveGames(plan.games);
    if (!settings.CommitBatch()) {
        err << CantWriteTo(path) << '\n';
        return false;
    }
    return true;
}

std::string DefaultFolder(const std::string& image) {
    const fs::path path = PathFromUtf8(image);
    std::string stem = Utf8FromPath(path.stem());
    if (stem.empty() || stem == Utf8FromPath(path.filename())) {
        stem += "-files";
    }
    return stem;
}

}  // namespace

std::string SafeFileName(std::string_view title, std::string_view extension,
                         std::unordered_set<std::string>& used) {
    std::string name;
    for (std::size_t i = 0; i < title.size();) {
        const std::size_t length = Utf8Length(title, i);
        const auto byte = static_cast<unsigned char>(title[i]);
        if (length == 0) {
            name.push_back('_');
            ++i;
            continue;
        }
        if (length == 1 && (byte < 0x20 || byte == 0x7F ||
                            std::string_view("<>:\"/\\|?*").find(title[i]) != std::string::npos)) {
            name.push_back('_');
        } else {
            name.append(title.substr(i, length));
        }
        i += length;
    }
    // Windows drops trailing dots and blanks; leading blanks are easy to miss.
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
        name.pop_back();
    }
    while (!name.empty() && name.front() == ' ') {
        name.erase(name.begin());
    }
    if (name.empty()) {
        name = kUntitled;
    }
    if (IsReservedOnWindows(name)) {
        // Windows reads "LPT1.txt_" as the device too: the mark goes before the first dot.
        name.insert(std::min(name.find('.'), name.size()), "_");
    }
    std::string candidate = name + std::string(extension);
    for (int n = 2; used.contains(Folded(candidate)); ++n) {
        candidate = name + " (" + std::to_string(n) + ")" + std::string(extension);
    }
    used.insert(Folded(candidate));
    return candidate;
}

int RunExtractCommand(const ExtractOptions& options, std::ostream& out, std::ostream& err) {
    auto image = ImageReader::Open(options.image);
    if (!image) {
        err << "Can't open " << options.image << '\n';
        return kExitFailed;
    }
    LayoutResult found;
    std::optional<std::int64_t> knownLength;
    if (options.emulator) {
        const FilePtr emulator = OpenForReading(*options.emulator);
        knownLength = emulator ? SeekToEnd(emulator.get()) : std::nullopt;
        if (!knownLength) {
            err << "Can't open " << *options.emulator << '\n';
            return kExitFailed;
        }
        found = image->LayoutAfterEmulator(*knownLength);
    } else {
        found = image->FindLayout();
    }
    const bool damaged = !found.layout;
    const auto reportDamage = [&] {
        err << options.image << ": malformed image at offset "
            << DescribeOffset(found.damage.offset) << ": " << found.damage.problem << '\n';
    };
    const std::optional<ImageLayout> layout = damaged ? found.partial : found.layout;
    if (!layout) {
        reportDamage();
        return kExitFailed;
    }
    const auto entries = image->ReadEntries(
        layout->firstEntry,
        damaged ? std::optional<std::int64_t>(found.damage.offset) : std::nullopt);
    if (!entries) {
        err << "Can't read " << options.image << '\n';
        return kExitFailed;
    }

    // The program's own length when it is known and the build's padding is all that follows.
    std::int64_t emulatorLength = layout->emulatorLength;
    if (knownLength && *knownLength < emulatorLength &&
        AllZero(*image, *knownLength, emulatorLength)) {
        emulatorLength = *knownLength;
    }
    const Plan plan = MakePlan(*layout, *entries, emulatorLength, err);

    const fs::path folder = PathFromUtf8(options.dir.value_or(DefaultFolder(options.image)));
    std::vector<std::string> targets = {kEmulatorFileName, std::string(kSettingsFileName)};
    if (plan.splashAt) {
        targets.insert(targets.end(), {kSplashRawName, kSplashPngName});
    }
    for (const auto* bios : {&plan.bios1, &plan.bios2}) {
        if (*bios) {
            targets.push_back((*bios)->name);
        }
    }
    for (const Plan::Part& rom : plan.roms) {
        targets.push_back(rom.name);
    }
    const auto full = [&folder](const std::string& name) {
        return Utf8FromPath(folder / PathFromUtf8(name));
    };
    std::error_code ec;
    for (const std::string& name : targets) {
        const std::string path = full(name);
        if (!fs::exists(fs::symlink_status(PathFromUtf8(path), ec))) {
            continue;
        }
        const auto same = [&](const std::string& other) {
            return fs::equivalent(PathFromUtf8(path), PathFromUtf8(other), ec) && !ec;
        };
        const bool input = same(options.image) || (options.emulator && same(*options.emulator));
        if (input) {
            err << CantWriteTo(path) << "\nIt is one of the files extracted from.\n";
            return kExitFailed;
        }
        if (!options.force) {
            err << path << " is there already; pass --force to replace it.\n";
            return kExitFailed;
        }
    }
    fs::create_directories(folder, ec);
    if (ec) {
        err << "Can't create the folder " << Utf8FromPath(folder) << " (" << ec.message() << ")\n";
        return kExitFailed;
    }

    bool ok = CopyOut(*image, 0, plan.emulator.length, full(kEmulatorFileName), err);
    if (plan.splashAt) {
        ok = CopyOut(*image, *plan.splashAt, kSplashSize, full(kSplashRawName), err) && ok;
        std::vector<std::uint8_t> raw(static_cast<std::size_t>(kSplashSize));
        const auto png = image->Read(*plan.splashAt, raw.data(), raw.size())
                             ? EncodeSplashPng(raw)
                             : std::vector<std::uint8_t>();
        ok =
            !png.empty() && WriteWholeFile(full(kSplashPngName), png.data(), png.size(), err) && ok;
    }
    for (const auto* bios : {&plan.bios1, &plan.bios2}) {
        if (*bios) {
            ok = CopyOut(*image, (*bios)->offset, (*bios)->length, full((*bios)->name), err) && ok;
        }
    }
    for (const Plan::Part& rom : plan.roms) {
        ok = CopyOut(*image, rom.offset, rom.length, full(rom.name), err) && ok;
    }
    ok = WriteSettings(full(std::string(kSettingsFileName)), plan, err) && ok;

    const int bios = (plan.bios1 ? 1 : 0) + (plan.bios2 ? 1 : 0);
    out << "Extracted " << options.image << " into " << Utf8FromPath(folder) << ": "
        << plan.roms.size() << (plan.roms.size() == 1 ? " ROM" : " ROMs") << ", " << bios
        << " BIOS, " << (plan.splashAt ? "a splash screen" : "no splash screen")
        << (plan.biosGames ? ", the empty entry" : "") << '\n';
    if (damaged) {
        reportDamage();
        return kExitFailed;
    }
    return ok ? kExitOk : kExitFailed;
}

}  // namespace vantrel::cli
