/*
 * Chooses the archive format by the file name's ending alone and hands the byte source over to
 * that format's backend. ReadWhole() is the version a backend gets unless it overrides it: it runs
 * the backend's own Read() with a sink that gathers the pieces.
 */
#include "formats/archive/Archive.h"

#include <algorithm>

namespace vantrel {

namespace {

bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
    if (text.size() < end.size()) {
        return false;
    }
    return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) {
                          const auto lower = [](char c) {
                              return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                          };
                          return lower(a) == lower(b);
                      });
}

}  // namespace

MemberRead Archive::ReadWhole(std::size_t index, std::vector<unsigned char>& bytes,
                              std::int64_t limit) const {
    bytes.clear();
    // The clamp keeps a negative limit from turning into a huge unsigned size, and a large one
    // from reserving more than the biggest member allowed.
    bytes.reserve(
        static_cast<std::size_t>(std::clamp<std::int64_t>(limit, 0, kMaxArchiveMemberSize)));
    return Read(index, [&bytes, limit](std::span<const unsigned char> piece) {
        // Tested before appending, so the buffer never passes the limit: at 90 bytes of 100, a
        // piece of 10 fits and one of 11 stops the reading.
        if (static_cast<std::int64_t>(bytes.size() + piece.size()) > limit) {
            return false;
        }
        bytes.insert(bytes.end(), piece.begin(), piece.end());
        return true;
    });
}

ArchiveKind ArchiveKindOf(std::string_view fileName) {
    if (EndsWithIgnoringCase(fileName, ".zip")) {
        return ArchiveKind::kZip;
    }
    if (EndsWithIgnoringCase(fileName, ".gz")) {
        return ArchiveKind::kGzip;
    }
    return ArchiveKind::kNone;
}

OpenedArchive OpenArchive(std::unique_ptr<ByteSource> source, ArchiveKind kind,
                          std::string_view fileName) {
    switch (kind) {
        case ArchiveKind::kZip:
            return OpenZipArchive(std::move(source));
        case ArchiveKind::kGzip:
            return OpenGzipArchive(std::move(source), fileName);
        case ArchiveKind::kNone:
            break;
    }
    return {nullptr, "it is no archive"};
}

}  // namespace vantrel
