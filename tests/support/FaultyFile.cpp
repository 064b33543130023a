#include "FaultyFile.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#if defined(__GLIBC__)
#include <sys/types.h>
#endif

namespace vantrel {

namespace {

class FaultySource final : public ByteSource {
  public:
    FaultySource(std::unique_ptr<ByteSource> source, const ReadFaults& faults)
        : source_(std::move(source)), faults_(faults) {}

    std::optional<std::int64_t> Length() const override {
        return faults_.reportedSize ? faults_.reportedSize : source_->Length();
    }
    std::optional<std::int64_t> LengthAtOpen() const override {
        return faults_.reportedSize ? faults_.reportedSize : source_->LengthAtOpen();
    }
    ReadResult ReadAt(std::int64_t offset, std::span<unsigned char> buffer) const override {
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

std::unique_ptr<ByteSource> OpenSourceWithReadFaults(const std::string& path,
                                                     const ReadFaults& faults) {
    auto source = OpenFileSource(path);
    if (!source) {
        return nullptr;
    }
    return std::make_unique<FaultySource>(std::move(source), faults);
}

SourceOpener SourceFaultsIn(const std::string& path, const ReadFaults& faults) {
    return [path, faults](const std::string& opened) {
        return opened == path ? OpenSourceWithReadFaults(opened, faults) : OpenFileSource(opened);
    };
}

#if defined(__GLIBC__)

namespace {

struct Cookie {
    FilePtr file;
    std::int64_t size = 0;      // the real length
    std::int64_t position = 0;  // where the next read starts
    ReadFaults faults;
};

ssize_t Read(void* cookie, char* data, std::size_t size) {
    auto& state = *static_cast<Cookie*>(cookie);
    if (state.faults.failAfter && state.position >= *state.faults.failAfter) {
        errno = EIO;
        return -1;
    }
    std::size_t want = size;
    if (state.faults.failAfter) {
        want = static_cast<std::size_t>(std::min<std::int64_t>(
            static_cast<std::int64_t>(size), *state.faults.failAfter - state.position));
    }
    if (!SeekTo(state.file.get(), state.position)) {
        return -1;
    }
    const auto got = ReadUpTo(state.file.get(), data, want);
    if (!got) {
        return -1;
    }
    state.position += static_cast<std::int64_t>(*got);
    return static_cast<ssize_t>(*got);
}

int Seek(void* cookie, off64_t* offset, int whence) {
    auto& state = *static_cast<Cookie*>(cookie);
    std::int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = state.position;
    } else if (whence == SEEK_END) {
        base = state.faults.reportedSize.value_or(state.size);
    }
    const std::int64_t target = base + *offset;
    if (target < 0) {
        errno = EINVAL;
        return -1;
    }
    state.position = target;
    *offset = target;
    return 0;
}

int Close(void* cookie) {
    // Takes the cookie back from the stream, which owned it until now.
    const std::unique_ptr<Cookie> owned(static_cast<Cookie*>(cookie));
    return 0;
}

}  // namespace

FilePtr OpenWithReadFaults(const std::string& path, const ReadFaults& faults) {
    auto state = std::make_unique<Cookie>();
    state->file = OpenForReading(path);
    if (!state->file) {
        return nullptr;
    }
    const auto size = SeekToEnd(state->file.get());
    if (!size) {
        return nullptr;
    }
    state->size = *size;
    state->faults = faults;
    const cookie_io_functions_t functions{Read, nullptr, Seek, Close};
    FilePtr stream(fopencookie(state.get(), "rb", functions));
    if (stream) {
        static_cast<void>(state.release());  // Close() frees it
    }
    return stream;
}

#else

FilePtr OpenWithReadFaults(const std::string&, const ReadFaults&) {
    return nullptr;
}

#endif

}  // namespace vantrel
