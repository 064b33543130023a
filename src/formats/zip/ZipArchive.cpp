#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/archive/Archive.h"
#include "formats/archive/ArchiveInflate.h"
#include "formats/checksum/Crc32.h"

namespace vantrel {

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kEnd64Signature = 0x06064b50;
constexpr std::uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kEnd64Size = 56;
constexpr std::size_t kEnd64LocatorSize = 20;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kMaxCommentSize = 0xFFFF;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
constexpr std::uint16_t kFlagUtf8 = 0x0800;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;
constexpr std::uint16_t kMethodAes = 99;

// Bytes read little-endian with every access checked against the end.
class Reader {
  public:
    explicit Reader(std::span<const unsigned char> bytes) : bytes_(bytes) {}
    bool Has(std::size_t count) const { return bytes_.size() - at_ >= count; }
    std::uint64_t Take(std::size_t width) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            value |= std::uint64_t{bytes_[at_ + i]} << (8 * i);
        }
        at_ += width;
        return value;
    }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Take(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Take(4)); }
    std::uint64_t U64() { return Take(8); }
    std::span<const unsigned char> Bytes(std::size_t count) {
        const auto part = bytes_.subspan(at_, count);
        at_ += count;
        return part;
    }
    void Skip(std::size_t count) { at_ += count; }

  private:
    std::span<const unsigned char> bytes_;
    std::size_t at_ = 0;
};

// What a name means without the UTF-8 flag: DOS code page 437, the format's old default.
constexpr std::array<char16_t, 128> kCp437 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

bool IsUtf8(std::span<const unsigned char> bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char lead = bytes[i];
        std::size_t more = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
        } else {
            return false;
        }
        if (bytes.size() - i <= more) {
            return false;
        }
        for (std::size_t k = 1; k <= more; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) {
                return false;
            }
        }
        i += more + 1;
    }
    return true;
}

// Archivers that set no flag mostly wrote the system's UTF-8 anyway; only a name that is
// no UTF-8 is taken as the old code page.
std::string NameText(std::span<const unsigned char> bytes, bool utf8Flag) {
    if (utf8Flag || IsUtf8(bytes)) {
        return {bytes.begin(), bytes.end()};
    }
    std::string text;
    for (const unsigned char byte : bytes) {
        if (byte < 0x80) {
            text += static_cast<char>(byte);
            continue;
        }
        const char16_t unit = kCp437[byte - 0x80];
        if (unit < 0x800) {
            text += static_cast<char>(0xC0 | (unit >> 6));
        } else {
            text += static_cast<char>(0xE0 | (unit >> 12));
            text += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        }
        text += static_cast<char>(0x80 | (unit & 0x3F));
    }
    return text;
}

struct Entry {
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t packedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t localOffset = 0;
    std::uint64_t dataLimit = 0;  // where the next member, or the directory, begins
};

bool ReadExactly(const ByteSource& source, std::int64_t offset, std::span<unsigned char> out) {
    const auto got = source.ReadAt(offset, out);
    return got && *got == out.size();
}

// Where an end record may be: at `at` in the file, with its comment reaching exactly to
// the file's end or not.
struct EndCandidate {
    std::int64_t at = 0;
    bool exact = false;
};

// The most end records tried: a comment may hold signatures, a hostile tail thousands.
constexpr std::size_t kMaxEndCandidates = 16;

// Where a member's packed data lies: [at, end) of the archive.
struct MemberData {
    std::int64_t at = 0;
    std::int64_t end = 0;
};

class ZipArchive final : public Archive {
  public:
    // The problem that stops the directory being read; empty when it was read.
    std::string Load(std::unique_ptr<ByteSource> source);
    MemberRead Read(std::size_t index, const ByteSink& sink) const override;
    MemberRead ReadWhole(std::size_t index, std::vector<unsigned char>& bytes,
                         std::int64_t limit) const override;

  private:
    // The member's packed data, or nothing with `problem` saying what its records refuse.
    std::optional<MemberData> Locate(std::size_t index, std::string& problem) const;
    // What the reading of a member came to, checked against its record.
    static MemberRead Finish(const Unpacked& unpacked, const Entry& entry);
    std::string LoadFrom(std::span<const unsigned char> endRecord, std::int64_t endAt);
    std::string ReadDirectory(std::span<const unsigned char> directory, std::uint64_t count,
                              std::uint64_t shift);

    std::unique_ptr<ByteSource> source_;
    std::int64_t length_ = 0;
    std::uint64_t directoryOffset_ = 0;
    std::vector<Entry> entries_;
};

std::string ZipArchive::Load(std::unique_ptr<ByteSource> source) {
    constexpr char kNotZip[] = "it is not a ZIP archive, or its end is damaged";
    source_ = std::move(source);
    const auto length = source_ ? source_->Length() : std::nullopt;
    if (!length) {
        return "it could not be read";
    }
    length_ = *length;
    if (length_ < static_cast<std::int64_t>(kEndSize)) {
        return kNotZip;
    }
    const std::size_t tailSize =
        static_cast<std::size_t>(std::min<std::int64_t>(length_, kEndSize + kMaxCommentSize));
    std::vector<unsigned char> tail(tailSize);
    const std::int64_t tailAt = length_ - static_cast<std::int64_t>(tailSize);
    if (!ReadExactly(*source_, tailAt, tail)) {
        return "it could not be read";
    }
    // An end record whose comment ends with the file comes first; then, from the end, ones
    // with bytes after their comment or a comment cut short, as other readers take them.
    std::vector<EndCandidate> candidates;
    for (std::size_t i = tailSize - kEndSize + 1; i-- > 0;) {
        Reader r{std::span(tail).subspan(i)};
        if (r.U32() != kEndSignature) {
            continue;
        }
        r.Skip(16);
        candidates.push_back(
            {tailAt + static_cast<std::int64_t>(i), i + kEndSize + r.U16() == tailSize});
    }
    std::stable_partition(candidates.begin(), candidates.end(),
                          [](const EndCandidate& c) { return c.exact; });
    if (candidates.size() > kMaxEndCandidates) {
        candidates.resize(kMaxEndCandidates);
    }
    std::string first;
    for (const EndCandidate& candidate : candidates) {
        const auto record =
            std::span(tail).subspan(static_cast<std::size_t>(candidate.at - tailAt), kEndSize);
        std::string problem = LoadFrom(record, candidate.at);
        if (problem.empty()) {
            return {};
        }
        if (first.empty()) {
            first = std::move(problem);
        }
        members_.clear();
        entries_.clear();
        warning_.clear();
    }
    return first.empty() ? kNotZip : first;
}

std::string ZipArchive::LoadFrom(std::span<const unsigned char> endRecord, std::int64_t endAt) {
    Reader end{endRecord.subspan(4)};
    std::uint32_t disk = end.U16();
    std::uint32_t directoryDisk = end.U16();
    end.Skip(2);
    std::uint64_t count = end.U16();
    std::uint64_t directorySize = end.U32();
    std::uint64_t directoryOffset = end.U32();
    std::int64_t directoryEnd = endAt;
    const bool needsZip64 = disk == 0xFFFF || directoryDisk == 0xFFFF || count == 0xFFFF ||
                            directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF;

    // A ZIP64 end record, when its locator sits right before the end record. Bytes that
    // only look like a locator (the end of a name or comment) are passed over unless the
    // end record needs ZIP64.
    const std::int64_t locatorAt = endAt - static_cast<std::int64_t>(kEnd64LocatorSize);
    std::array<unsigned char, kEnd64LocatorSize> locator{};
    bool zip64 = false;
    if (locatorAt >= static_cast<std::int64_t>(kEnd64Size) &&
        ReadExactly(*source_, locatorAt, locator) &&
        Reader(locator).U32() == kEnd64LocatorSignature) {
        Reader l{std::span(locator).subspan(8)};
        const std::uint64_t stated = l.U64();
        // Data in front of an archive that was not told of it moves the record; it then
        // sits right before the locator, where it always is.
        const std::uint64_t before = static_cast<std::uint64_t>(locatorAt) - kEnd64Size;
        std::array<unsigned char, kEnd64Size> end64{};
        for (const std::uint64_t at : {stated, before}) {
            if (at > before || !ReadExactly(*source_, static_cast<std::int64_t>(at), end64) ||
                Reader(end64).U32() != kEnd64Signature) {
                continue;
            }
            Reader e{std::span(end64).subspan(16)};
            disk = e.U32();
            directoryDisk = e.U32();
            e.Skip(8);
            count = e.U64();
            directorySize = e.U64();
            directoryOffset = e.U64();
            directoryEnd = static_cast<std::int64_t>(at);
            zip64 = true;
            break;
        }
    }
    if (needsZip64 && !zip64) {
        return "its ZIP64 end record is damaged";
    }
    if (disk != 0 || directoryDisk != 0) {
        return "it is split over several files";
    }
    if (directorySize > kMaxArchiveDirectorySize) {
        return "its directory is too large";
    }
    // The directory ends where the end records begin; what its offset says less than
    // that is data in front of the archive that its offsets do not count.
    if (directorySize > static_cast<std::uint64_t>(directoryEnd) ||
        directoryOffset > static_cast<std::uint64_t>(directoryEnd) - directorySize) {
        return "its directory is damaged";
    }
    const std::uint64_t directoryAt = static_cast<std::uint64_t>(directoryEnd) - directorySize;
    std::vector<unsigned char> directory(static_cast<std::size_t>(directorySize));
    if (!ReadExactly(*source_, static_cast<std::int64_t>(directoryAt), directory)) {
        return "it could not be read";
    }
    directoryOffset_ = directoryAt;
    return ReadDirectory(directory, count, directoryAt - directoryOffset);
}

// The records are read to the directory's stated size, whatever the end record counts:
// writers that lose count still wrote every record.
std::string ZipArchive::ReadDirectory(std::span<const unsigned char> directory, std::uint64_t count,
                                      std::uint64_t shift) {
    constexpr char kDamaged[] = "its directory is damaged";
    Reader r(directory);
    while (r.Has(1)) {
        if (entries_.size() == kMaxArchiveMembers) {
            return "it has more than " + std::to_string(kMaxArchiveMembers) + " members";
        }
        if (!r.Has(kCentralSize) || r.U32() != kCentralSignature) {
            return kDamaged;
        }
        Entry entry;
        r.Skip(4);
        entry.flags = r.U16();
        entry.method = r.U16();
        r.Skip(4);
        entry.crc = r.U32();
        entry.packedSize = r.U32();
        entry.size = r.U32();
        const std::size_t nameLength = r.U16();
        const std::size_t extraLength = r.U16();
        const std::size_t commentLength = r.U16();
        const std::uint16_t disk = r.U16();
        r.Skip(6);
        entry.localOffset = r.U32();
        if (!r.Has(nameLength + extraLength + commentLength)) {
            return kDamaged;
        }
        const auto name = r.Bytes(nameLength);
        if (nameLength > kMaxArchiveMemberName ||
            std::find(name.begin(), name.end(), 0) != name.end()) {
            return kDamaged;
        }
        // Only the fields that are full in the record follow in the ZIP64 field, in order.
        Reader extra(r.Bytes(extraLength));
        bool sizeOk = entry.size != 0xFFFFFFFF;
        bool packedOk = entry.packedSize != 0xFFFFFFFF;
        bool offsetOk = entry.localOffset != 0xFFFFFFFF;
        while (extra.Has(4)) {
            const std::uint16_t id = extra.U16();
            const std::size_t size = extra.U16();
            if (!extra.Has(size)) {
                return kDamaged;
            }
            Reader field(extra.Bytes(size));
            if (id != kZip64ExtraId) {
                continue;
            }
            const auto take = [&field](std::uint64_t& value, bool& ok) {
                if (!ok && field.Has(8)) {
                    value = field.U64();
                    ok = true;
                }
            };
            take(entry.size, sizeOk);
            take(entry.packedSize, packedOk);
            take(entry.localOffset, offsetOk);
        }
        if (!sizeOk || !packedOk || !offsetOk || (disk != 0 && disk != 0xFFFF) ||
            entry.localOffset > UINT64_MAX - shift) {
            return kDamaged;
        }
        entry.localOffset += shift;
        r.Skip(commentLength);
        ArchiveMember member;
        member.name = NameText(name, (entry.flags & kFlagUtf8) != 0);
        member.size = entry.size > static_cast<std::uint64_t>(INT64_MAX)
                          ? INT64_MAX
                          : static_cast<std::int64_t>(entry.size);
        members_.push_back(std::move(member));
        entries_.push_back(entry);
    }
    if (entries_.size() != count) {
        warning_ = "its end record counts " + std::to_string(count) +
                   (count == 1 ? " member" : " members") + ", its directory holds " +
                   std::to_string(entries_.size());
    }
    // Every member's data before the next member and the directory: members that share
    // data are the trick of the smallest ZIP bombs.
    std::vector<Entry*> byOffset;
    for (Entry& entry : entries_) {
        byOffset.push_back(&entry);
    }
    std::sort(byOffset.begin(), byOffset.end(),
              [](const Entry* a, const Entry* b) { return a->localOffset < b->localOffset; });
    for (std::size_t i = 0; i < byOffset.size(); ++i) {
        const std::uint64_t next =
            i + 1 < byOffset.size() ? byOffset[i + 1]->localOffset : directoryOffset_;
        Entry& entry = *byOffset[i];
        entry.dataLimit = next;
        if (entry.localOffset > next || entry.packedSize > next - entry.localOffset ||
            next - entry.localOffset - entry.packedSize < kLocalSize) {
            return "its members overlap";
        }
    }
    return {};
}

std::optional<MemberData> ZipArchive::Locate(std::size_t index, std::string& problem) const {
    const auto fail = [&problem](std::string why) {
        problem = std::move(why);
        return std::nullopt;
    };
    if (index >= entries_.size()) {
        return fail("it is not in the archive");
    }
    const Entry& entry = entries_[index];
    if ((entry.flags & (kFlagEncrypted | kFlagStrongEncryption)) != 0 ||
        entry.method == kMethodAes) {
        return fail("it is encrypted");
    }
    if (entry.method != kMethodStored && entry.method != kMethodDeflated) {
        return fail("it is packed with method " + std::to_string(entry.method) +
                    ", which is not supported");
    }
    if (entry.size > static_cast<std::uint64_t>(kMaxArchiveMemberSize)) {
        return fail("it is larger than " + std::to_string(kMaxArchiveMemberSize >> 20) + " MiB (" +
                    std::to_string(entry.size) + " bytes)");
    }
    std::array<unsigned char, kLocalSize> local{};
    if (!ReadExactly(*source_, static_cast<std::int64_t>(entry.localOffset), local) ||
        Reader(local).U32() != kLocalSignature) {
        return fail("its local header is damaged");
    }
    Reader header{std::span(local).subspan(26)};
    const std::uint64_t dataAt = entry.localOffset + kLocalSize + header.U16() + header.U16();
    // Checked at opening: the member's header and data start before the next member, and
    // the header's two lengths add at most 128 KiB, so this cannot overflow.
    const std::uint64_t dataEnd = dataAt + entry.packedSize;
    if (dataEnd > entry.dataLimit) {
        return fail("its data runs into the next member");
    }
    if (entry.method == kMethodStored && entry.packedSize != entry.size) {
        return fail("its stored size is not its declared size");
    }
    return MemberData{static_cast<std::int64_t>(dataAt), static_cast<std::int64_t>(dataEnd)};
}

MemberRead ZipArchive::Finish(const Unpacked& unpacked, const Entry& entry) {
    MemberRead read;
    read.bytes = unpacked.produced;
    if (unpacked.status == UnpackStatus::kStopped) {
        read.stopped = true;
    } else if (unpacked.status != UnpackStatus::kComplete) {
        read.readFailed = unpacked.status == UnpackStatus::kReadError;
        read.problem = UnpackProblem(unpacked.status);
    } else if (static_cast<std::uint64_t>(unpacked.produced) != entry.size) {
        read.problem = "it unpacks to less than its declared size";
    } else if (unpacked.crc != entry.crc) {
        read.problem = "its data is damaged (the CRC does not match)";
    } else {
        read.complete = true;
    }
    return read;
}

MemberRead ZipArchive::Read(std::size_t index, const ByteSink& sink) const {
    MemberRead read;
    const std::optional<MemberData> data = Locate(index, read.problem);
    if (!data) {
        return read;
    }
    const Entry& entry = entries_[index];
    const Unpacked unpacked =
        entry.method == kMethodStored
            ? CopyStored(*source_, data->at, data->end, sink)
            : Inflate(*source_, data->at, data->end, static_cast<std::int64_t>(entry.size), sink);
    return Finish(unpacked, entry);
}

MemberRead ZipArchive::ReadWhole(std::size_t index, std::vector<unsigned char>& bytes,
                                 std::int64_t limit) const {
    // Whatever this way cannot settle is read again piece by piece, which says why.
    const auto byPieces = [&] { return Archive::ReadWhole(index, bytes, limit); };
    std::string problem;
    const std::optional<MemberData> data = Locate(index, problem);
    if (!data || limit < 0) {
        return byPieces();
    }
    const Entry& entry = entries_[index];
    if (entry.size > static_cast<std::uint64_t>(limit)) {
        return byPieces();
    }
    // The members before may have left more; growing the memory to the size is all it costs.
    bytes.resize(static_cast<std::size_t>(entry.size));
    Unpacked unpacked;
    if (entry.method == kMethodStored) {
        if (!ReadExactly(*source_, data->at, bytes)) {
            return byPieces();
        }
        unpacked.consumed = unpacked.produced = static_cast<std::int64_t>(bytes.size());
        unpacked.crc = Crc32(0, bytes.data(), bytes.size());
    } else {
        const std::optional<Unpacked> whole = InflateInto(*source_, data->at, data->end, bytes);
        if (!whole) {
            return byPieces();
        }
        bytes.resize(static_cast<std::size_t>(whole->produced));
        // libdeflate takes a few streams that zlib refuses (code lengths repeated past their
        // end): what it gives counts only at the declared size and CRC, and anything else is
        // read again, so that zlib's reason stands.
        MemberRead read = Finish(*whole, entry);
        return read.complete ? read : byPieces();
    }
    return Finish(unpacked, entry);
}

}  // namespace

OpenedArchive OpenZipArchive(std::unique_ptr<ByteSource> source) {
    auto archive = std::make_unique<ZipArchive>();
    std::string problem = archive->Load(std::move(source));
    if (!problem.empty()) {
        return {nullptr, std::move(problem)};
    }
    return {std::move(archive), {}};
}

}  // namespace vantrel
