/*
 * Presents a gzip file as an archive with one member and unpacks it into a sink. OpenGzipArchive
 * reads the first header to turn other files away and to settle the member's name;
 * GzipArchive::Read begins again at offset 0 and walks the parts, each a header, deflate data and
 * a trailer. ReadHeader tells where a part's data starts and Inflate how much of it was used,
 * which together place the trailer and the next part. The sink is served before the trailer is
 * checked, so its output counts only once Read reports it complete.
 */
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "formats/archive/Archive.h"
#include "formats/archive/ArchiveInflate.h"

namespace vantrel {

namespace {

constexpr unsigned char kMagic0 = 0x1F;
constexpr unsigned char kMagic1 = 0x8B;
constexpr unsigned char kMethodDeflate = 8;
constexpr unsigned char kFlagHeaderCrc = 0x02;
constexpr unsigned char kFlagExtra = 0x04;
constexpr unsigned char kFlagName = 0x08;
constexpr unsigned char kFlagComment = 0x10;
constexpr unsigned char kFlagsReserved = 0xE0;
constexpr std::size_t kFixedHeaderSize = 10;
constexpr std::size_t kTrailerSize = 8;
// A comment longer than this is taken for damage rather than read on.
constexpr std::size_t kMaxCommentSize = 64 * 1024;

// Reads a source byte by byte through a small block.
class Cursor {
  public:
    // Keeps a reference, so the source must outlive the cursor.
    Cursor(const ArchiveSource& source, std::int64_t at) : source_(source), at_(at) {}
    std::optional<unsigned char> Next() {
        if (next_ == filled_) {
            const auto got = source_.ReadAt(at_, block_);
            // A read error and the end of the source look the same to the caller: no byte.
            if (!got || *got == 0) {
                return std::nullopt;
            }
            at_ += static_cast<std::int64_t>(*got);
            filled_ = *got;
            next_ = 0;
        }
        return block_[next_++];
    }
    // `at_` is already past the whole block, so the bytes not yet handed out are taken off: after
    // 10 bytes of a 4096-byte block read from 0, 4096 - 4086 gives 10.
    std::int64_t position() const { return at_ - static_cast<std::int64_t>(filled_ - next_); }

  private:
    const ArchiveSource& source_;
    std::int64_t at_;
    std::array<unsigned char, 4096> block_{};
    std::size_t filled_ = 0;
    std::size_t next_ = 0;
};

struct Header {
    std::int64_t dataAt = 0;
    std::string storedName;  // Latin-1 in the file, UTF-8 here
};

// The optional fields carry no tags of their own, only flags, so they must be passed in the order
// the format sets: extra, name, comment, header CRC. Skipping one wrongly would move `dataAt`,
// where the deflate data begins.
std::optional<Header> ReadHeader(const ArchiveSource& source, std::int64_t at) {
    Cursor cursor(source, at);
    std::array<unsigned char, kFixedHeaderSize> fixed{};
    for (auto& byte : fixed) {
        const auto next = cursor.Next();
        if (!next) {
            return std::nullopt;
        }
        byte = *next;
    }
    const unsigned char flags = fixed[3];
    // A reserved flag could announce a field of unknown length, and the start of the data could
    // then not be found.
    if (fixed[0] != kMagic0 || fixed[1] != kMagic1 || fixed[2] != kMethodDeflate ||
        (flags & kFlagsReserved) != 0) {
        return std::nullopt;
    }
    Header header;
    if ((flags & kFlagExtra) != 0) {
        const auto low = cursor.Next();
        const auto high = cursor.Next();
        if (!low || !high) {
            return std::nullopt;
        }
        // The length is little-endian: 02 then 01 means 258 bytes to pass over.
        for (std::size_t i = 0; i < (std::size_t{*high} << 8 | *low); ++i) {
            if (!cursor.Next()) {
                return std::nullopt;
            }
        }
    }
    // Reads up to the ending zero, which may come at index `limit` at the latest, so a text of
    // exactly `limit` bytes passes. With `keep` null the text is only skipped.
    const auto zeroEnded = [&cursor](std::size_t limit, std::string* keep) {
        for (std::size_t i = 0;; ++i) {
            const auto next = cursor.Next();
            if (!next || i > limit) {
                return false;
            }
            if (*next == 0) {
                return true;
            }
            if (keep == nullptr) {
                continue;
            }
            // Latin-1 codes equal the first 256 of Unicode, so two UTF-8 bytes are enough: E9
            // becomes C3 A9.
            if (*next < 0x80) {
                *keep += static_cast<char>(*next);
            } else {
                *keep += static_cast<char>(0xC0 | (*next >> 6));
                *keep += static_cast<char>(0x80 | (*next & 0x3F));
            }
        }
    };
    if ((flags & kFlagName) != 0 && !zeroEnded(kMaxArchiveMemberName, &header.storedName)) {
        return std::nullopt;
    }
    if ((flags & kFlagComment) != 0 && !zeroEnded(kMaxCommentSize, nullptr)) {
        return std::nullopt;
    }
    // Two bytes are read just to step over the field; their value is not compared.
    if ((flags & kFlagHeaderCrc) != 0 && (!cursor.Next() || !cursor.Next())) {
        return std::nullopt;
    }
    header.dataAt = cursor.position();
    return header;
}

// Whether [at, end) of `source` holds zeros only; nothing on a read error.
std::optional<bool> OnlyZerosFrom(const ArchiveSource& source, std::int64_t at, std::int64_t end) {
    std::array<unsigned char, 4096> block{};
    while (at < end) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), end - at));
        const auto got = source.ReadAt(at, std::span(block).first(want));
        if (!got) {
            return std::nullopt;
        }
        if (*got == 0) {
            return true;
        }
        if (std::any_of(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(*got),
                        [](unsigned char byte) { return byte != 0; })) {
            return false;
        }
        // Moves on by what was read, not by what was asked for, so short reads leave no gap.
        at += static_cast<std::int64_t>(*got);
    }
    return true;
}

// Cuts at either kind of slash, whichever comes last: "a/b\c.txt" gives "c.txt".
std::string LastComponent(const std::string& name) {
    const auto slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

class GzipArchive final : public Archive {
  public:
    GzipArchive(std::unique_ptr<ArchiveSource> source, std::int64_t length, std::string name)
        : source_(std::move(source)), length_(length) {
        members_.push_back({std::move(name), std::nullopt});
    }

    // Counts the output of all parts in `read.bytes` and sets `complete` only when the walk
    // reaches the end of the file or its zero padding.
    MemberRead Read(std::size_t index, const MemberSink& sink) const override {
        MemberRead read;
        // Returns a copy of `read` as it stands, so flags such as `readFailed` must be set before
        // the call.
        const auto fail = [&read](std::string problem) {
            read.problem = std::move(problem);
            return read;
        };
        if (index != 0) {
            return fail("it is not in the archive");
        }
        // Files joined one after the other unpack to their contents joined.
        std::int64_t at = 0;
        // Each turn moves `at` past at least a header and a trailer, 18 bytes, so the walk ends;
        // the cap on parts bounds it further for a file made of many tiny ones.
        for (std::size_t part = 0; at < length_; ++part) {
            if (part == kMaxArchiveMembers) {
                return fail("it has more than " + std::to_string(kMaxArchiveMembers) + " parts");
            }
            const auto header = ReadHeader(*source_, at);
            // Only after a finished part can a missing header mean padding; at part 0 it is
            // damage.
            if (!header && part > 0) {
                // Zeros after the end fill a tape's or a disk's block, as gzip takes them.
                const auto zeros = OnlyZerosFrom(*source_, at, length_);
                if (!zeros) {
                    read.readFailed = true;
                    return fail("the archive could not be read");
                }
                if (*zeros) {
                    break;
                }
                return fail("it has data after its end");
            }
            if (!header) {
                return fail("its header is damaged");
            }
            // The allowance shrinks by what earlier parts gave, so the size limit holds for the
            // joined contents and not for each part alone.
            const Unpacked unpacked = Inflate(*source_, header->dataAt, length_,
                                              kMaxArchiveMemberSize - read.bytes, sink);
            // Added before the status is looked at, so a failed or stopped read still reports how
            // much was unpacked.
            read.bytes += unpacked.produced;
            if (unpacked.status == UnpackStatus::kStopped) {
                read.stopped = true;
                return read;
            }
            if (unpacked.status == UnpackStatus::kTooLarge) {
                return fail("it is larger than " + std::to_string(kMaxArchiveMemberSize >> 20) +
                            " MiB");
            }
            if (unpacked.status != UnpackStatus::kComplete) {
                // Tells a source that could not be read apart from data that is bad.
                read.readFailed = unpacked.status == UnpackStatus::kReadError;
                return fail(UnpackProblem(unpacked.status));
            }
            const std::int64_t trailerAt = header->dataAt + unpacked.consumed;
            std::array<unsigned char, kTrailerSize> trailer{};
            const auto got = source_->ReadAt(trailerAt, trailer);
            if (!got || *got != kTrailerSize) {
                return fail("its data is cut short");
            }
            // Trailer numbers are little-endian: 78 56 34 12 gives 0x12345678. The CRC is at 0,
            // the size at 4.
            const auto word = [&trailer](std::size_t from) {
                return std::uint32_t{trailer[from]} | std::uint32_t{trailer[from + 1]} << 8 |
                       std::uint32_t{trailer[from + 2]} << 16 |
                       std::uint32_t{trailer[from + 3]} << 24;
            };
            // Both values cover this part alone, hence `unpacked.produced` and not `read.bytes`.
            // The format stores the size modulo 2^32, which the cast matches.
            if (word(0) != unpacked.crc ||
                word(4) != static_cast<std::uint32_t>(unpacked.produced)) {
                return fail("its data is damaged (the CRC does not match)");
            }
            at = trailerAt + static_cast<std::int64_t>(kTrailerSize);
        }
        read.complete = true;
        return read;
    }

  private:
    std::unique_ptr<ArchiveSource> source_;
    std::int64_t length_;
};

}  // namespace

// Takes ownership of the source; on failure the archive is null, the text says why, and the source
// is released.
OpenedArchive OpenGzipArchive(std::unique_ptr<ArchiveSource> source, std::string_view fileName) {
    const auto length = source ? source->Length() : std::nullopt;
    if (!length) {
        return {nullptr, "it could not be read"};
    }
    const auto header = ReadHeader(*source, 0);
    if (!header) {
        return {nullptr, "it is not a gzip file, or its header is damaged"};
    }
    // The name gunzip gives the file; the name stored inside only when that says nothing.
    std::string name(fileName);
    if (ArchiveKindOf(name) == ArchiveKind::kGzip) {
        name.resize(name.size() - 3);
    }
    // A name without a dot tells nothing about the type: "backup.gz" cut to "backup" gives way to
    // a stored "notes.txt", while "list.csv" stays. Only the last component of the stored name is
    // used, so folders written in the file are dropped.
    if (name.find('.') == std::string::npos && !header->storedName.empty()) {
        name = LastComponent(header->storedName);
    }
    return {std::make_unique<GzipArchive>(std::move(source), *length, std::move(name)), {}};
}

}  // namespace vantrel
