/*
 * Decodes UTF-8 strictly and builds on that to measure text in terminal columns and to make it
 * printable. DisplayWidth and PrintableText share one loop: DecodeOne looks at the front of the
 * text, and a length of 0 makes them consume a single byte, so malformed input still moves
 * forward. Utf8Prefix works on the byte structure alone, without decoding. The remaining functions
 * convert Windows-1252 bytes and file system paths to or from UTF-8.
 */
#include "platform/Utf8.h"

#include <algorithm>
#include <initializer_list>

#ifdef _WIN32
#include "platform/win32/Wide.h"
#endif

namespace vantrel {

namespace {

// A UTF-8 sequence is a lead byte and at most this many continuation bytes.
constexpr std::size_t kMaxContinuationBytes = 3;

// Continuation bytes have the form 10xxxxxx, so the top two bits decide.
bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Bytes the sequence begun by `lead` takes, or 0 when it begins none.
std::size_t SequenceLength(char lead) {
    const auto c = static_cast<unsigned char>(lead);
    // C0 and C1 are left out because they could only begin overlong forms of ASCII; F5 and above,
    // further down, would pass U+10FFFF.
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

// `text` must not be empty, as the first byte is read unchecked. A sequence cut off by the end of
// `text` counts as invalid.
Decoded DecodeOne(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        return {lead, 1};
    }
    const std::size_t length = SequenceLength(text[0]);
    if (length == 0 || text.size() < length) {
        return {};
    }
    // The shift leaves just the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3
    // and 4. For E2 82 AC the code grows from 0x2 to 0x82 to 0x20AC, six bits per continuation
    // byte.
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (!IsContinuation(text[i])) {
            return {};
        }
        code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    }
    // Indexed by sequence length: the smallest code point that needs that many bytes. E0 80 80
    // decodes to 0, which is below 0x800, and is refused as overlong.
    constexpr char32_t kLeastOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeastOfLength[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return {};
    }
    return {code, length};
}

bool IsControl(char32_t code) {
    // Covers the ASCII controls, DEL and the C1 controls U+0080 to U+009F, which arrive as
    // two-byte sequences.
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

// Marks that change the direction of the text after them.
bool IsBidiFormatting(char32_t code) {
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) ||
           code == 0x200E || code == 0x200F || code == 0x061C;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

struct Range {
    char32_t first;
    char32_t last;
};

// Both ends of a range belong to it. The ranges are searched one by one, so their order does not
// matter.
bool InRanges(char32_t code, std::initializer_list<Range> ranges) {
    return std::any_of(ranges.begin(), ranges.end(), [code](const Range& range) {
        return code >= range.first && code <= range.last;
    });
}

// The common blocks of combining marks and zero-width characters; a terminal puts them
// on the character before.
bool TakesNoColumn(char32_t code) {
    return InRanges(code, {{0x0300, 0x036F},
                           {0x0483, 0x0489},
                           {0x0591, 0x05BD},
                           {0x0610, 0x061A},
                           {0x064B, 0x065F},
                           {0x0E31, 0x0E31},
                           {0x0E34, 0x0E3A},
                           {0x0E47, 0x0E4E},
                           {0x1AB0, 0x1AFF},
                           {0x1DC0, 0x1DFF},
                           {0x200B, 0x200F},
                           {0x202A, 0x202E},
                           {0x2060, 0x2069},
                           {0x20D0, 0x20FF},
                           {0x3099, 0x309A},
                           {0xFE00, 0xFE0F},
                           {0xFE20, 0xFE2F},
                           {0xFEFF, 0xFEFF}});
}

// East Asian wide and fullwidth characters.
bool TakesTwoColumns(char32_t code) {
    return InRanges(
        code, {{0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x2E80, 0x303E},
               {0x3041, 0x3098},   {0x309B, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
               {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
               {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},
               {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD}});
}

}  // namespace

// Adds up columns per code point, so "e" followed by U+0301 measures 1. Control characters count
// as 1 and a stray byte as 1, whereas PrintableText spells these out at greater length; to align
// its output, measure that output and not the original.
std::size_t DisplayWidth(std::string_view text) {
    std::size_t width = 0;
    while (!text.empty()) {
        const Decoded decoded = DecodeOne(text);
        if (decoded.length == 0) {
            ++width;  // a stray byte
            text.remove_prefix(1);
            continue;
        }
        width += TakesNoColumn(decoded.code) ? 0 : TakesTwoColumns(decoded.code) ? 2 : 1;
        text.remove_prefix(decoded.length);
    }
    return width;
}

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
            // Four digits are enough, because the largest code point either test accepts is
            // U+2069.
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

std::string Utf8FromWindows1252(std::string_view bytes) {
    // Bytes 0x80 to 0x9F are where Windows-1252 departs from Latin-1. The five it leaves undefined
    // (81, 8D, 8F, 90, 9D) map to the control characters of the same number, so every byte
    // converts to something.
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string utf8;
    utf8.reserve(bytes.size() + bytes.size() / 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Outside the table the byte value is already the code point.
        const char32_t code = byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
        if (code < 0x80) {
            utf8.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            utf8.push_back(static_cast<char>(0xC0 | code >> 6));
            utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            // Three bytes are the most needed, since the table's largest entry is 0x2122. Byte
            // 0x80 becomes U+20AC and is written as E2 82 AC.
            utf8.push_back(static_cast<char>(0xE0 | code >> 12));
            utf8.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return utf8;
}

// Returns how many bytes, at most `limit`, can be kept without splitting a character. For the
// bytes 61 E2 82 AC and a limit of 3, the search backs up from AC to E2 at 1; that sequence would
// end at 4, so the result is 1.
std::size_t Utf8Prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return text.size();
    }
    // Back up to the lead byte of the sequence the limit falls into, if any.
    std::size_t lead = limit;
    // text[limit] exists because the text is longer than the limit. The bound on steps keeps a
    // long run of stray continuation bytes from being walked back through.
    while (lead > 0 && limit - lead < kMaxContinuationBytes && IsContinuation(text[lead])) {
        --lead;
    }
    // The first byte cut off is no continuation byte, or the limit is 0, so the cut splits
    // nothing.
    if (lead == limit) {
        return limit;
    }
    const std::size_t length = SequenceLength(text[lead]);
    if (length == 0 || lead + length <= limit) {
        return limit;  // no sequence straddles the limit
    }
    // The check also stops at the end of the text, so a sequence the text itself leaves incomplete
    // is dropped whole.
    for (std::size_t i = lead + 1; i < lead + length && i < text.size(); ++i) {
        if (!IsContinuation(text[i])) {
            return limit;  // a broken sequence: bytes, not a character
        }
    }
    return lead;
}

std::filesystem::path PathFromUtf8(std::string_view utf8) {
#ifdef _WIN32
    // On Windows a path built from narrow characters would be read in the system's code page, so
    // the text is widened first.
    return std::filesystem::path(WideFromUtf8(utf8));
#else
    return std::filesystem::path(utf8);
#endif
}

std::string Utf8FromPath(const std::filesystem::path& path) {
#ifdef _WIN32
    return Utf8FromWide(path.native());
#else
    // Elsewhere the native form is already bytes, which pass through unchecked; a file name that
    // is not valid UTF-8 stays as it is.
    return path.native();
#endif
}

}  // namespace vantrel
