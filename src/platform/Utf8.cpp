#include "platform/Utf8.h"

#ifdef _WIN32
#include "platform/win32/Wide.h"
#endif

namespace vantrel {

namespace {

// A UTF-8 sequence is a lead byte and at most this many continuation bytes.
constexpr std::size_t kMaxContinuationBytes = 3;

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Bytes the sequence begun by `lead` takes, or 0 when it begins none.
std::size_t SequenceLength(char lead) {
    const auto c = static_cast<unsigned char>(lead);
    if (c >= 0xC2 && c <= 0xDF) {
        return 2;
    }
    if (c >= 0xE0 && c <= 0xEF) {
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        return 4;
    }
    return 0;
}

}  // namespace

std::size_t Utf8Prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return text.size();
    }
    // Back up to the lead byte of the sequence the limit falls into, if any.
    std::size_t lead = limit;
    while (lead > 0 && limit - lead < kMaxContinuationBytes && IsContinuation(text[lead])) {
        --lead;
    }
    if (lead == limit) {
        return limit;
    }
    const std::size_t length = SequenceLength(text[lead]);
    if (length == 0 || lead + length <= limit) {
        return limit;  // no sequence straddles the limit
    }
    for (std::size_t i = lead + 1; i < lead + length && i < text.size(); ++i) {
        if (!IsContinuation(text[i])) {
            return limit;  // a broken sequence: bytes, not a character
        }
    }
    return lead;
}

std::filesystem::path PathFromUtf8(std::string_view utf8) {
#ifdef _WIN32
    return std::filesystem::path(WideFromUtf8(utf8));
#else
    return std::filesystem::path(utf8);
#endif
}

std::string Utf8FromPath(const std::filesystem::path& path) {
#ifdef _WIN32
    return Utf8FromWide(path.native());
#else
    return path.native();
#endif
}

}  // namespace vantrel
