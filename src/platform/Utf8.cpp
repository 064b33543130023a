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

// The code point of the valid sequence at the start of `text` and its length,
// or a length of 0 when the first byte begins no valid sequence (overlong
// forms, surrogates and values past U+10FFFF included).
struct Decoded {
    char32_t code = 0;
    std::size_t length = 0;
};

Decoded DecodeOne(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        return {lead, 1};
    }
    const std::size_t length = SequenceLength(text[0]);
    if (length == 0 || text.size() < length) {
        return {};
    }
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (!IsContinuation(text[i])) {
            return {};
        }
        code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    }
    constexpr char32_t kLeastOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeastOfLength[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return {};
    }
    return {code, length};
}

bool IsControl(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

// Marks that change the direction of the text after them.
bool IsBidiFormatting(char32_t code) {
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) ||
           code == 0x200E || code == 0x200F || code == 0x061C;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

std::string PrintableText(std::string_view text) {
    std::string printable;
    printable.reserve(text.size());
    while (!text.empty()) {
        const Decoded decoded = DecodeOne(text);
        if (decoded.length == 0) {
            const auto byte = static_cast<unsigned char>(text[0]);
            printable += "\\x";
            printable += kHexDigits[byte >> 4];
            printable += kHexDigits[byte & 0xF];
            text.remove_prefix(1);
            continue;
        }
        if (IsControl(decoded.code) || IsBidiFormatting(decoded.code)) {
            printable += "\\u{";
            for (int shift = 12; shift >= 0; shift -= 4) {
                printable += kHexDigits[(decoded.code >> shift) & 0xF];
            }
            printable += '}';
        } else {
            printable.append(text.substr(0, decoded.length));
        }
        text.remove_prefix(decoded.length);
    }
    return printable;
}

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
