#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "platform/ErrorOr.h"

namespace vantrel {

// What one read gave: a count of bytes, or the reason none could be read.
using ReadResult = ErrorOr<std::size_t>;

// Called with bytes in order, in one or more pieces; false stops the reading. A callable
// that returns nothing takes everything. Held by reference: the callable must outlive the
// call it is passed to.
class ByteSink {
  public:
    // Implicit, for a lambda at the call; ByteSink's own copies are left to the copy
    // constructor.
    template <typename F,
              typename = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<F>, ByteSink>>>
    ByteSink(F&& consume)  // NOLINT(google-explicit-constructor)
        : context_(const_cast<void*>(static_cast<const void*>(&consume))),
          call_([](void* context, std::span<const unsigned char> bytes) {
              auto& f = *static_cast<std::remove_reference_t<F>*>(context);
              if constexpr (std::is_void_v<decltype(f(bytes))>) {
                  f(bytes);
                  return true;
              } else {
                  return static_cast<bool>(f(bytes));
              }
          }) {}

    bool operator()(std::span<const unsigned char> bytes) const { return call_(context_, bytes); }

  private:
    void* context_;
    bool (*call_)(void*, std::span<const unsigned char>);
};

enum class ReadStatus {
    kComplete,
    kEndedEarly,  // the source is shorter than it was measured: it changed under us
    kReadError,
    kStopped,  // the sink said stop
};

// Bytes read at an offset: a file, an archive's member, memory, or a test's failing
// source. Every reader of outside bytes takes one, so every source passes the same
// readers, the same entry writer and the same fault tests.
class ByteSource {
  public:
    virtual ~ByteSource() = default;

    // The length now, or nothing when it cannot be measured.
    virtual std::optional<std::int64_t> Length() const = 0;
    // The length as it was when the source was opened, where it was measured then.
    virtual std::optional<std::int64_t> LengthAtOpen() const { return Length(); }
    // Up to buffer.size() bytes from offset, fewer only at the end: 0 there. A read error
    // is never taken for the end.
    virtual ReadResult ReadAt(std::int64_t offset, std::span<unsigned char> buffer) const = 0;

  protected:
    // Hands [offset, end) to `sink` without a copy where the source can (a mapped file);
    // nothing when it is to be read through ReadAt instead.
    virtual std::optional<ReadStatus> ReadInPlace(std::int64_t, std::int64_t,
                                                  const ByteSink&) const {
        return std::nullopt;
    }

    friend ReadStatus ReadRange(const ByteSource& source, std::int64_t offset, std::int64_t end,
                                ByteSink sink);
};

// Hands bytes [offset, end) of the source to `sink`, where `end` is a length measured
// before. A mapped file's sink sees the page cache itself, and a file that is cut short
// or fails to read then leaves the sink midway: a sink must only compute, with no locks,
// no allocations and nothing to undo.
ReadStatus ReadRange(const ByteSource& source, std::int64_t offset, std::int64_t end,
                     ByteSink sink);

// A source opened, or why it did not open.
using OpenedSource = ErrorOr<std::unique_ptr<ByteSource>>;

// The regular file at `path` (or the one a link names); why not when it is no regular
// file or does not open.
OpenedSource OpenFileSource(const std::string& path);
// Bytes that must outlive the source.
std::unique_ptr<ByteSource> MemorySource(std::span<const unsigned char> bytes);
// Bytes the source keeps.
std::unique_ptr<ByteSource> OwnedMemorySource(std::vector<unsigned char> bytes);

// How the core opens the files whose bytes it reads; tests hand in one whose sources fail.
using SourceOpener = std::function<OpenedSource(const std::string& path)>;

}  // namespace vantrel
