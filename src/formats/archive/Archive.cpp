#include "formats/archive/Archive.h"

#include <algorithm>
#include <cstring>

#include "platform/DirectFile.h"

namespace vantrel {

namespace {

class FileSource final : public ArchiveSource {
  public:
    explicit FileSource(ReadOnlyFile file) : file_(std::move(file)) {}
    std::optional<std::int64_t> Length() const override { return file_.Length(); }
    std::optional<std::size_t> ReadAt(std::int64_t offset,
                                      std::span<unsigned char> buffer) const override {
        // ReadAt may come back short when interrupted; a source only at the end.
        std::size_t done = 0;
        while (done < buffer.size()) {
            const auto got =
                file_.ReadAt(offset + static_cast<std::int64_t>(done), buffer.subspan(done));
            if (!got) {
                return std::nullopt;
            }
            if (*got == 0) {
                break;
            }
            done += *got;
        }
        return done;
    }

  private:
    ReadOnlyFile file_;
};

class MemorySource final : public ArchiveSource {
  public:
    explicit MemorySource(std::span<const unsigned char> bytes) : bytes_(bytes) {}
    std::optional<std::int64_t> Length() const override {
        return static_cast<std::int64_t>(bytes_.size());
    }
    std::optional<std::size_t> ReadAt(std::int64_t offset,
                                      std::span<unsigned char> buffer) const override {
        if (offset < 0) {
            return std::nullopt;
        }
        if (static_cast<std::uint64_t>(offset) >= bytes_.size()) {
            return 0;
        }
        const std::size_t count =
            std::min(buffer.size(), bytes_.size() - static_cast<std::size_t>(offset));
        if (count == 0) {
            return 0;  // an empty buffer may have no address to copy to
        }
        std::memcpy(buffer.data(), bytes_.data() + offset, count);
        return count;
    }

  private:
    std::span<const unsigned char> bytes_;
};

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

std::unique_ptr<ArchiveSource> OpenArchiveSource(const std::string& path) {
    auto file = ReadOnlyFile::Open(path);
    if (!file) {
        return nullptr;
    }
    return std::make_unique<FileSource>(std::move(*file));
}

std::unique_ptr<ArchiveSource> MemoryArchiveSource(std::span<const unsigned char> bytes) {
    return std::make_unique<MemorySource>(bytes);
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

OpenedArchive OpenArchive(std::unique_ptr<ArchiveSource> source, ArchiveKind kind,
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
