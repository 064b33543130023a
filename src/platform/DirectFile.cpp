#include "platform/DirectFile.h"

#include <algorithm>
#include <utility>

#include "platform/DirectFileBackend.h"

// The portable half; opening and reading a file, mapping it and its writeback are in
// DirectFilePosix.cpp and win32/DirectFileWin32.cpp.

namespace vantrel {

namespace {

// Enough for a read to cost little more than the copy it makes.
constexpr std::size_t kReadBlock = 64 * 1024;

// Reads [offset, end) through `buffer`; the error of a failed read in `error`.
ReadStatus ReadThroughBuffer(const ByteSource& source, std::int64_t offset, std::int64_t end,
                             std::span<unsigned char> buffer, ByteSink sink,
                             std::error_code* error = nullptr) {
    while (offset < end) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size()), end - offset));
        const auto got = source.ReadAt(offset, buffer.first(want));
        if (!got) {
            if (error) {
                *error = got.error();
            }
            return ReadStatus::kReadError;
        }
        if (*got == 0) {
            return ReadStatus::kEndedEarly;
        }
        if (!sink(buffer.first(*got))) {
            return ReadStatus::kStopped;
        }
        offset += static_cast<std::int64_t>(*got);
    }
    return ReadStatus::kComplete;
}

// Appends one piece of a copy, seen first by `seen`; false when the write fails.
bool AppendPiece(std::FILE* out, std::span<const unsigned char> bytes, CopyBuffer& buffer,
                 const ByteSink* seen, CopyResult& result) {
    if (seen) {
        (*seen)(bytes);
    }
    if (!WriteAll(out, bytes.data(), bytes.size())) {
        return false;
    }
    result.copied += static_cast<std::int64_t>(bytes.size());
    buffer.Appended(out, bytes.size());
    return true;
}

}  // namespace

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), lengthAtOpen_(std::exchange(other.lengthAtOpen_, -1)) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
    if (this != &other) {
        ReadOnlyFile gone(std::move(*this));
        fd_ = std::exchange(other.fd_, -1);
        lengthAtOpen_ = std::exchange(other.lengthAtOpen_, -1);
    }
    return *this;
}

std::optional<ReadStatus> ReadOnlyFile::ReadInPlace(std::int64_t offset, std::int64_t end,
                                                    const ByteSink& sink) const {
    return ReadFromCache(*this, offset, end, sink);
}

ReadStatus ReadRange(const ByteSource& source, std::int64_t offset, std::int64_t end,
                     ByteSink sink) {
    if (offset < end) {
        if (const auto status = source.ReadInPlace(offset, end, sink)) {
            return *status;
        }
    }
    // A block of the stack rather than the heap: every call reuses memory that is
    // already there, where a fresh heap block would be mapped and faulted in each time.
    unsigned char buffer[kReadBlock];
    return ReadThroughBuffer(source, offset, end, buffer, sink);
}

CopyBuffer::CopyBuffer() : bytes_(std::make_unique_for_overwrite<unsigned char[]>(kSize)) {}
CopyBuffer::CopyBuffer(CopyBuffer&&) noexcept = default;
CopyBuffer& CopyBuffer::operator=(CopyBuffer&&) noexcept = default;
CopyBuffer::~CopyBuffer() = default;

void CopyBuffer::Appended(std::FILE* out, std::size_t bytes) {
    pending_ += static_cast<std::int64_t>(bytes);
    if (pending_ < kWritebackStep) {
        return;
    }
    pending_ = 0;
    // What still sits in the stream's buffer waits for the next round or the sync.
    if (!writeback_ || !writeback_->Serves(out)) {
        writeback_ = BackgroundWriteback::Start(out);
    }
    if (writeback_) {
        writeback_->Request();
    }
}

CopyResult AppendFileData(std::FILE* out, const ByteSource& in, std::int64_t length,
                          CopyBuffer& buffer, const ByteSink* seen) {
    CopyResult result;
    bool writeFailed = false;
    auto write = [&](std::span<const unsigned char> bytes) {
        writeFailed = writeFailed || !AppendPiece(out, bytes, buffer, seen, result);
    };
    const ReadStatus read =
        ReadThroughBuffer(in, 0, length, buffer.bytes(), write, &result.readError);
    if (writeFailed) {
        result.status = CopyStatus::kWriteError;
    } else if (read == ReadStatus::kReadError) {
        result.status = CopyStatus::kReadError;
    } else if (read == ReadStatus::kEndedEarly) {
        result.status = CopyStatus::kEndedEarly;
    }
    return result;
}

CopyResult AppendBytes(std::FILE* out, std::span<const unsigned char> bytes, CopyBuffer& buffer,
                       const ByteSink* seen) {
    CopyResult result;
    // In the blocks a file is copied in, so that its writeback starts on the way alike.
    for (std::size_t at = 0; at < bytes.size(); at += CopyBuffer::kSize) {
        if (!AppendPiece(out, bytes.subspan(at, std::min(CopyBuffer::kSize, bytes.size() - at)),
                         buffer, seen, result)) {
            result.status = CopyStatus::kWriteError;
            break;
        }
    }
    return result;
}

}  // namespace vantrel
