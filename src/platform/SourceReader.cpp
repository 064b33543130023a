/*
 * Serves small reads from a buffer refilled at the current position, and passes requests of at
 * least a buffer's size straight to the source. Seek only moves the position, so the buffer keeps
 * its own offset and stays usable afterwards. The first read error ends the loop and makes later
 * reads return 0.
 */
#include "platform/SourceReader.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace vantrel {

std::size_t SourceReader::Read(void* data, std::size_t size) {
    auto* out = static_cast<unsigned char*>(data);
    std::size_t done = 0;
    while (done < size && !error_) {
        // What the buffer holds from the position on.
        const std::int64_t held = bufferAt_ + static_cast<std::int64_t>(buffer_.size());
        // Tested on every pass, since Seek may have moved the position out of the buffer; a step
        // back within it needs no new source read.
        if (position_ >= bufferAt_ && position_ < held) {
            const auto from = static_cast<std::size_t>(position_ - bufferAt_);
            const std::size_t count = std::min(size - done, buffer_.size() - from);
            std::memcpy(out + done, buffer_.data() + from, count);
            done += count;
            position_ += static_cast<std::int64_t>(count);
            continue;
        }
        const std::size_t want = size - done;
        if (want >= kBufferSize) {
            const ReadResult got = source_.ReadAt(position_, std::span(out + done, want));
            if (!got) {
                error_ = got.error();
                break;
            }
            done += *got;
            position_ += static_cast<std::int64_t>(*got);
            if (*got < want) {
                break;
            }
            continue;
        }
        buffer_.resize(kBufferSize);
        const ReadResult got = source_.ReadAt(position_, buffer_);
        if (!got) {
            // Drops the bytes resize() made, which would otherwise pass for source contents.
            buffer_.clear();
            error_ = got.error();
            break;
        }
        buffer_.resize(*got);
        bufferAt_ = position_;
        // A short refill does not end the read; only an empty one does.
        if (*got == 0) {
            break;
        }
    }
    return done;
}

bool SourceReader::Seek(std::int64_t offset) {
    if (offset < 0) {
        return false;
    }
    position_ = offset;
    return true;
}

}  // namespace vantrel
