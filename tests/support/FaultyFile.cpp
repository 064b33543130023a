/*
 * Wraps an opened file source in one that passes calls through, except where the given faults
 * replace its length or make a read fail.
 */
#include "FaultyFile.h"

#include <memory>

namespace vantrel {

namespace {

class FaultySource final : public ByteSource {
  public:
    FaultySource(std::unique_ptr<ByteSource> source, const ReadFaults& faults)
        : source_(std::move(source)), faults_(faults) {}

    // A reported size changes only what the length calls answer; reads ignore it and still reach
    // the real bytes.
    std::optional<std::int64_t> Length() const override {
        return faults_.reportedSize ? faults_.reportedSize : source_->Length();
    }
    std::optional<std::int64_t> LengthAtOpen() const override {
        return faults_.reportedSize ? faults_.reportedSize : source_->LengthAtOpen();
    }
    ReadResult ReadAt(std::int64_t offset, std::span<unsigned char> buffer) const override {
        // A read fails whole, with no partial data. With failAfter 100 and failUntil 200, 20 bytes
        // at 80 pass, at 90 fail, and at 200 pass again.
        if (faults_.failAfter &&
            offset + static_cast<std::int64_t>(buffer.size()) > *faults_.failAfter &&
            (!faults_.failUntil || offset < *faults_.failUntil)) {
            return ReadResult::Failed(std::make_error_code(std::errc::io_error));
        }
        return source_->ReadAt(offset, buffer);
    }

  private:
    std::unique_ptr<ByteSource> source_;
    ReadFaults faults_;
};

}  // namespace

OpenedSource OpenSourceWithReadFaults(const std::string& path, const ReadFaults& faults) {
    auto source = OpenFileSource(path);
    if (!source) {
        return source;
    }
    return std::make_unique<FaultySource>(std::move(*source), faults);
}

SourceOpener SourceFaultsIn(const std::string& path, const ReadFaults& faults) {
    // Captures copies, so the opener may outlive its arguments. Paths compare as text, so another
    // spelling of the same file opens without faults.
    return [path, faults](const std::string& opened) {
        return opened == path ? OpenSourceWithReadFaults(opened, faults) : OpenFileSource(opened);
    };
}

}  // namespace vantrel
