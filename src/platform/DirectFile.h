#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "platform/ByteSource.h"
#include "platform/File.h"

namespace vantrel {

// A regular file opened for reading by descriptor: read straight into the caller's
// memory or mapped, with no stream buffer in between.
class ReadOnlyFile final : public ByteSource {
  public:
    // Nothing when the path is no regular file (or a link to one) or does not open.
    static std::optional<ReadOnlyFile> Open(const std::string& path);
#ifndef _WIN32
    // Takes over an open descriptor, whatever it was opened for: tests use one that
    // cannot be read to see read errors reported.
    static ReadOnlyFile Adopt(int descriptor) {
        return ReadOnlyFile(descriptor);
    }
#endif

    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile() override;

    std::optional<std::int64_t> Length() const override;
    // One call less for the many callers that measure a file right after opening it.
    std::optional<std::int64_t> LengthAtOpen() const override {
        return lengthAtOpen_ >= 0 ? std::optional<std::int64_t>(lengthAtOpen_) : Length();
    }
    ReadResult ReadAt(std::int64_t offset, std::span<unsigned char> buffer) const override;

    int descriptor() const {
        return fd_;
    }

  protected:
    std::optional<ReadStatus> ReadInPlace(std::int64_t offset, std::int64_t end,
                                          const ByteSink& sink) const override;

  private:
    explicit ReadOnlyFile(int fd) : fd_(fd) {}

    int fd_ = -1;
    std::int64_t lengthAtOpen_ = -1;
};

enum class CopyStatus {
    kComplete,
    kEndedEarly,  // `copied` bytes were all the file still had
    kReadError,
    kWriteError,
};

struct CopyResult {
    CopyStatus status = CopyStatus::kComplete;
    std::int64_t copied = 0;
    std::error_code readError;  // why, on kReadError
};

class BackgroundWriteback;

// The memory copies go through: made once and reused for every file of a build, since
// a fresh block this large would be mapped and faulted in for each file. It also counts
// what the build appends, to have it written out to the disk on the way.
class CopyBuffer {
  public:
    // A ROM of up to this size is read in one call and written in one.
    static constexpr std::size_t kSize = kFileBlockSize;
    // Appended bytes after which their writeback is started: runs long enough for the
    // disk, short enough that the sync at the end finds little left to write.
    static constexpr std::int64_t kWritebackStep = 2 << 20;

    CopyBuffer();
    CopyBuffer(CopyBuffer&&) noexcept;
    CopyBuffer& operator=(CopyBuffer&&) noexcept;
    ~CopyBuffer();

    std::span<unsigned char> bytes() const { return {bytes_.get(), kSize}; }

    // Counts bytes just appended to `out`; each kWritebackStep, has the system start
    // writing the file out, on a thread of its own so that the copy goes on meanwhile.
    // Only a head start: durability still rests on the sync at the end. Linux only.
    void Appended(std::FILE* out, std::size_t bytes);

  private:
    std::unique_ptr<unsigned char[]> bytes_;
    std::int64_t pending_ = 0;
    std::unique_ptr<BackgroundWriteback> writeback_;
};

// Appends the first `length` bytes of `in` to `out` at its current position, through
// `buffer`, and hands every byte to `seen` on the way when one is given, so a source is
// summed and copied in one read. Writeback of what the build appended starts on the
// way (CopyBuffer::Appended).
CopyResult AppendFileData(std::FILE* out, const ByteSource& in, std::int64_t length,
                          CopyBuffer& buffer, const ByteSink* seen = nullptr);
// The same for bytes in memory, written from where they are.
CopyResult AppendBytes(std::FILE* out, std::span<const unsigned char> bytes, CopyBuffer& buffer,
                       const ByteSink* seen = nullptr);

}  // namespace vantrel
