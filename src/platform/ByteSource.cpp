/*
 * Makes byte sources out of a file path or a block of memory, so that readers need not know which
 * they hold. Memory is read in two ways: ReadAt copies into the caller's buffer, while ReadRange
 * first tries ReadInPlace, which passes the sink a view of the bytes themselves. Both work from
 * one span, whether the bytes are borrowed or owned.
 */
#include "platform/ByteSource.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/DirectFile.h"

namespace vantrel {

namespace {

// Memory read as a source; `bytes` either borrowed or kept in `kept`.
class MemoryBytes final : public ByteSource {
  public:
    explicit MemoryBytes(std::span<const unsigned char> bytes) : bytes_(bytes) {}
    explicit MemoryBytes(std::vector<unsigned char> kept) : kept_(std::move(kept)), bytes_(kept_) {}

    std::optional<std::int64_t> Length() const override {
        return static_cast<std::int64_t>(bytes_.size());
    }
    ReadResult ReadAt(std::int64_t offset, std::span<unsigned char> buffer) const override {
        if (offset < 0) {
            return ReadResult::Failed(std::make_error_code(std::errc::invalid_argument));
        }
        if (static_cast<std::uint64_t>(offset) >= bytes_.size()) {
            return 0;
        }
        // Short only at the end: with 10 bytes, offset 8 and a buffer of 4, count is min(4, 2) =
        // 2.
        const std::size_t count =
            std::min(buffer.size(), bytes_.size() - static_cast<std::size_t>(offset));
        if (count == 0) {
            return 0;  // an empty buffer may have no address to copy to
        }
        std::memcpy(buffer.data(), bytes_.data() + offset, count);
        return count;
    }

  protected:
    std::optional<ReadStatus> ReadInPlace(std::int64_t offset, std::int64_t end,
                                          const ByteSink& sink) const override {
        // A range past the end is declined, so ReadRange falls back to ReadAt and can report
        // kEndedEarly after the bytes there are.
        if (offset < 0 || end > static_cast<std::int64_t>(bytes_.size())) {
            return std::nullopt;
        }
        return sink(bytes_.subspan(static_cast<std::size_t>(offset),
                                   static_cast<std::size_t>(end - offset)))
                   ? ReadStatus::kComplete
                   : ReadStatus::kStopped;
    }

  private:
    std::vector<unsigned char> kept_;
    // Must stay declared after kept_: members are initialised in declaration order, and the owning
    // constructor points this span at kept_'s storage.
    std::span<const unsigned char> bytes_;
};

}  // namespace

OpenedSource OpenFileSource(const std::string& path) {
    auto file = ReadOnlyFile::Open(path);
    if (!file) {
        return Failure(file.error());
    }
    // The move leaves the local file with descriptor -1, so only the heap object holds the open
    // one.
    return std::make_unique<ReadOnlyFile>(std::move(*file));
}

std::unique_ptr<ByteSource> MemorySource(std::span<const unsigned char> bytes) {
    return std::make_unique<MemoryBytes>(bytes);
}

std::unique_ptr<ByteSource> OwnedMemorySource(std::vector<unsigned char> bytes) {
    return std::make_unique<MemoryBytes>(std::move(bytes));
}

}  // namespace vantrel
