/*
 * Reads a profile whole, decodes it to text and cuts the text into a table of lines. The lines
 * read hold offsets into `text_` instead of copies, so the text must stay as it was parsed; text
 * that replaces or adds to it lives in `owned_`. Reading ends in the constructor that calls
 * Parse(), which fills `lines_` and `sections_`. LineText() and At() then lead from a line or a
 * reference back to its text or entry.
 */
#include "formats/profile/ProfileFile.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <span>
#include <utility>

#include "formats/profile/ProfileGrammar.h"
#include "platform/ByteSource.h"
#include "platform/SystemError.h"

namespace vantrel {

using namespace profile;

namespace {

constexpr std::size_t kReadChunk = 1 << 20;

ProfileRead Unread(const std::error_code& error) {
    return {std::nullopt, ErrorReason(error), error};
}

}  // namespace

ProfileFile::ProfileFile(std::string path) : path_(std::move(path)) {}

// Parse() works on `text_` and `start_`, so it runs in the body, once the members are set.
ProfileFile::ProfileFile(std::string path, ProfileText text)
    : path_(std::move(path)),
      encoding_(text.encoding),
      text_(std::move(text.text)),
      start_(text.start),
      oddByte_(std::move(text.oddByte)) {
    Parse();
}

ProfileRead ProfileFile::Read(const std::string& path) {
    const auto source = OpenFileSource(path);
    if (!source) {
        if (source.error() == std::errc::no_such_file_or_directory) {
            // A missing file is no error: it gives an empty profile that knows its path. Other
            // failures to open give no file and a reason.
            return {ProfileFile(path), {}, {}};
        }
        return Unread(source.error());
    }
    return Read(path, **source);
}

ProfileRead ProfileFile::Read(std::string path, const ByteSource& source) {
    // Within the size limit a file of nothing but headers still costs a few times its size,
    // which a 32-bit process may not have.
    try {
        return ReadAll(std::move(path), source);
    } catch (const std::bad_alloc&) {
        // Running out of memory while reading, decoding or parsing all ends here, since ReadAll()
        // also builds the ProfileFile.
        return Unread(std::make_error_code(std::errc::not_enough_memory));
    }
}

ProfileRead ProfileFile::ReadAll(std::string path, const ByteSource& source) {
    const auto tooLarge = [] {
        return ProfileRead{
            std::nullopt,
            "it is larger than " + std::to_string(kMaxProfileFileSize >> 20) + " MiB",
            {}};
    };
    std::string bytes;
    if (const auto size = source.Length()) {
        if (static_cast<std::uint64_t>(*size) > kMaxProfileFileSize) {
            return tooLarge();
        }
        // The extra byte lets one read show the end: a file of 3 MiB is asked for 3 MiB and 1
        // byte, comes back short, and the loop stops without a second read.
        bytes.reserve(static_cast<std::size_t>(*size) + 1);
    }
    for (;;) {
        // What was reserved in one read, then a chunk at a time where the file grew.
        const std::size_t used = bytes.size();
        // The length is only a hint, as the file may grow or its length be unknown. The second
        // bound allows one byte past the size limit, enough to tell that the file is too large.
        // `used` is never above the limit here, so the chunk is at least 1.
        const std::size_t chunk =
            std::min(std::max(kReadChunk, bytes.capacity() - used), kMaxProfileFileSize + 1 - used);
        bytes.resize(used + chunk);
        const ReadResult got =
            source.ReadAt(static_cast<std::int64_t>(used),
                          std::span(reinterpret_cast<unsigned char*>(bytes.data()) + used, chunk));
        if (!got) {
            return Unread(got.error());
        }
        bytes.resize(used + *got);
        if (bytes.size() > kMaxProfileFileSize) {
            return tooLarge();
        }
        // A read shorter than asked for is taken as the end of the file.
        if (*got < chunk) {
            break;
        }
    }
    return {ProfileFile(std::move(path), DecodeProfileText(std::move(bytes))), {}, {}};
}

// Drops the reason for a failure; a missing file still gives an empty profile.
std::optional<ProfileFile> ProfileFile::Load(const std::string& path) {
    return std::move(Read(path).file);
}

ProfileFile ProfileFile::FromText(std::string path, std::string_view bytes) {
    return ProfileFile(std::move(path), DecodeProfileText(std::string(bytes)));
}

namespace {

// Takes an Eol as its number, so the enumerators must keep 0 for no break and 2 for the break of
// two characters.
std::size_t BreakLength(std::uint8_t eol) {
    return eol == 0 ? 0 : eol == 2 ? 2 : 1;
}

}  // namespace

// Calls `visit` with the offset, break and classified text of each line, the break left out of the
// text. "a\r\nb" gives a line at 0 with CRLF and one at 3 with no break. A break at the very end
// starts no further blank line.
template <typename Visit>
void ProfileFile::ForEachTextLine(Visit visit) const {
    const char* data = text_.data();
    const std::size_t size = text_.size();
    std::size_t pos = start_;
    // The next LF is kept, so a file of CR breaks is not searched to its end for each line.
    std::size_t lfAt = 0;
    bool lfFound = true;
    bool lfSearched = false;
    while (pos < size) {
        const char* from = data + pos;
        // Searches again only once the kept LF lies behind. In "a\rb\rc\n" the LF at 5 is found
        // once and serves the lines at 0, 2 and 4.
        if (lfFound && (!lfSearched || lfAt < pos)) {
            lfSearched = true;
            const auto* lf = static_cast<const char*>(std::memchr(from, '\n', size - pos));
            lfFound = lf != nullptr;
            lfAt = lf ? static_cast<std::size_t>(lf - data) : size;
        }
        if (!lfFound) {
            lfAt = size;
        }
        const auto* cr = static_cast<const char*>(std::memchr(from, '\r', lfAt - pos));
        const std::size_t begin = pos;
        std::size_t end = lfAt;
        Eol eol = Eol::kNone;
        if (cr) {
            end = static_cast<std::size_t>(cr - data);
            // A CR joins the LF only when it stands right before it. "x\r\r\n" is a line "x" ended
            // by CR, then an empty line ended by CRLF.
            const bool crlf = lfFound && end + 1 == lfAt;
            eol = crlf ? Eol::kCrLf : Eol::kCr;
            pos = end + (crlf ? 2 : 1);
        } else if (lfFound) {
            eol = Eol::kLf;
            pos = end + 1;
        } else {
            pos = size;
        }
        visit(begin, eol, Classify(std::string_view(text_).substr(begin, end - begin)));
    }
}

void ProfileFile::Parse() {
    // Once over the text to size the line table exactly: a file of nothing but blank lines
    // or short keys must not cost a multiple of its size in slack.
    std::size_t stored = 0;
    bool afterOther = false;
    ForEachTextLine([&](std::size_t, Eol, const Parsed& parsed) {
        const bool other = parsed.kind == LineKind::kOther;
        // Neighbouring lines of kind kOther share one entry. This count must follow the same rule
        // as the merging in the second pass, or the reserved size is wrong.
        stored += other && afterOther ? 0 : 1;
        afterOther = other;
    });
    lines_.reserve(stored);

    constexpr std::uint32_t kNone = 0xFFFFFFFFU;
    // Every section is one being read until the end.
    originalSections_ = kNone;
    std::uint32_t current = kNone;
    bool eolKnown = false;
    ForEachTextLine([&](std::size_t begin, Eol eol, const Parsed& parsed) {
        // The first break found becomes the file's own, even where later lines use another.
        if (!eolKnown && eol != Eol::kNone) {
            eol_ = eol;
            eolKnown = true;
        }
        // The entry keeps its first line's offset and takes the break of its latest line. Breaks
        // between the merged lines stay part of its text.
        if (parsed.kind == LineKind::kOther && !lines_.empty() &&
            lines_.back().kind == Kind::kOther) {
            lines_.back().eol = eol;
            lines_.back().readEol = eol;
            return;
        }
        Line line;
        line.begin = static_cast<std::uint32_t>(begin);
        line.eol = eol;
        line.readEol = eol;
        const auto index = static_cast<std::uint32_t>(lines_.size());
        if (parsed.kind == LineKind::kSection) {
            line.kind = Kind::kSection;
            current = kNone;
            lines_.push_back(line);
            // A repeated section name keeps its header in `lines_` but gets no section entry. As
            // `current` is then kNone, the keys below it move no anchor.
            if (!FindSection(parsed.name)) {
                current = static_cast<std::uint32_t>(sections_.size());
                // The anchor starts at the header and moves to the section's latest key: a header
                // at 4 with keys at 5 and 7 ends with its anchor at 7.
                sections_.push_back({index, index});
                IndexSection(current, parsed.name);
            }
            return;
        }
        if (parsed.kind == LineKind::kKey) {
            line.kind = Kind::kKey;
            if (current != kNone) {
                sections_[current].anchor = index;
            }
        }
        lines_.push_back(line);
    });
    originalSections_ = static_cast<std::uint32_t>(sections_.size());
}

// Tells a line of the table from an added one by its address, so it must be given the entry
// itself; a copy's offset would be taken for an index into `owned_`. std::less and
// std::greater_equal order pointers even when they belong to different arrays, where the plain
// operators promise nothing.
std::string_view ProfileFile::LineText(const Line& line) const {
    const Line* const first = lines_.data();
    const bool read = !lines_.empty() && std::greater_equal<const Line*>{}(&line, first) &&
                      std::less<const Line*>{}(&line, first + lines_.size());
    if (!read) {
        return owned_[line.begin];
    }
    const auto index = static_cast<std::size_t>(&line - first);
    // `replaced_` leads from a line's index to its new text; the offsets in `lines_` stay as read,
    // because the line before ends where this one begins.
    if (!replaced_.empty()) {
        if (const auto found = replaced_.find(static_cast<std::uint32_t>(index));
            found != replaced_.end()) {
            return owned_[found->second];
        }
    }
    // A line ends where the next begins, less the break that was read there. In "a=1\r\nb=2" the
    // next line begins at 5, so the first ends at 3 and reads "a=1".
    const std::size_t next = index + 1 < lines_.size() ? lines_[index + 1].begin : text_.size();
    const std::size_t end = next - BreakLength(static_cast<std::uint8_t>(line.readEol));
    return std::string_view(text_).substr(line.begin, end - line.begin);
}

// With kAddedBit set, the other bits of `ref` index the lines added to `section`; without it,
// `ref` indexes `lines_` and `section` is ignored.
const ProfileFile::Line& ProfileFile::At(std::uint32_t section, std::uint32_t ref) const {
    if ((ref & kAddedBit) != 0) {
        return added_.at(section)[ref & ~kAddedBit];
    }
    return lines_[ref];
}

// Must split `ref` as the const overload does.
ProfileFile::Line& ProfileFile::At(std::uint32_t section, std::uint32_t ref) {
    if ((ref & kAddedBit) != 0) {
        return added_.at(section)[ref & ~kAddedBit];
    }
    return lines_[ref];
}

}  // namespace vantrel
