/*
 * Turns a profile file's bytes into the text the parser works on, and UTF-8 back into UTF-16 for
 * saving. DecodeProfileText picks the encoding from the byte-order mark: UTF-16 becomes UTF-8,
 * while an 8-bit file keeps its bytes, mark included. AppendUtf16 undoes the UTF-16 conversion, so
 * both directions must treat lone surrogates alike. IsWellFormedUtf8 is the strict check and
 * refuses the surrogates that the decoder lets through.
 */
#include "formats/profile/ProfileFileText.h"

#include "platform/Utf8.h"

namespace vantrel {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

// Does not check `code`: a surrogate such as D800 comes out as ED A0 80, which AppendUtf16 turns
// back into the same unit.
void AppendUtf8(char32_t code, std::string& out) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | code >> 6));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | code >> 12));
        out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | code >> 18));
        out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

std::string Utf8FromUtf16(std::string_view bytes, bool bigEndian) {
    const auto unitAt = [&](std::size_t i) -> char32_t {
        // Through unsigned char, as a plain char may be signed and a byte from 0x80 up would then
        // spill sign bits into the unit.
        const auto a = static_cast<unsigned char>(bytes[2 * i]);
        const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
        return bigEndian ? static_cast<char32_t>(a << 8 | b) : static_cast<char32_t>(b << 8 | a);
    };
    const std::size_t units = bytes.size() / 2;
    std::string out;
    out.reserve(units + units / 2);
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t unit = unitAt(i);
        if (IsHighSurrogate(unit) && i + 1 < units && IsLowSurrogate(unitAt(i + 1))) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00), out);
            // The low half is used up here; without this step it would be appended again as a lone
            // surrogate.
            ++i;
        } else {
            AppendUtf8(unit, out);  // a lone surrogate too, so it is written back as it was
        }
    }
    return out;
}

void AppendUnit(char32_t unit, bool bigEndian, std::string& out) {
    const auto high = static_cast<char>(unit >> 8 & 0xFF);
    const auto low = static_cast<char>(unit & 0xFF);
    out.push_back(bigEndian ? high : low);
    out.push_back(bigEndian ? low : high);
}

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

ProfileText DecodeProfileText(std::string bytes) {
    ProfileText decoded;
    const std::string_view view = bytes;
    const bool little = view.starts_with(kUtf16LeBom);
    if (little || view.starts_with(kUtf16BeBom)) {
        decoded.encoding = little ? ProfileEncoding::kUtf16Le : ProfileEncoding::kUtf16Be;
        // The mark is dropped and `start` stays 0, so the writer has to put the mark back itself.
        std::string_view units = view.substr(2);
        // Units are read in pairs of bytes: of five bytes after the mark, four make two units and
        // the fifth is kept aside.
        if (units.size() % 2 != 0) {
            decoded.oddByte = std::string(units.substr(units.size() - 1));
            units.remove_suffix(1);
        }
        decoded.text = Utf8FromUtf16(units, !little);
        return decoded;
    }
    if (view.starts_with(kUtf8Bom)) {
        decoded.encoding = ProfileEncoding::kUtf8Bom;
        decoded.start = kUtf8Bom.size();
    }
    // `view` points into `bytes`, so the move has to come after its last use.
    decoded.text = std::move(bytes);
    return decoded;
}

bool IsUtf16(ProfileEncoding encoding) {
    return encoding == ProfileEncoding::kUtf16Le || encoding == ProfileEncoding::kUtf16Be;
}

void AppendUtf16(std::string_view utf8, ProfileEncoding encoding, std::string& out) {
    const bool bigEndian = encoding == ProfileEncoding::kUtf16Be;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = 1;
        char32_t code = lead;
        // Tested from the longest form down, since each lead range also passes the tests below it.
        // A stray continuation byte passes none and is written as a unit of its own value.
        if (lead >= 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else if (lead >= 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xC0) {
            length = 2;
            code = lead & 0x1F;
        }
        if (i + length > utf8.size()) {
            length = 1;  // cannot happen for text we decoded or checked; keep the byte
            code = lead;
        }
        for (std::size_t k = 1; k < length; ++k) {
            code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += length;
        if (code >= 0x10000) {
            // The reverse of the pairing above: 0x1F600 leaves 0xF600, whose upper bits give D83D
            // and lower ten DE00.
            code -= 0x10000;
            AppendUnit(0xD800 + (code >> 10), bigEndian, out);
            AppendUnit(0xDC00 + (code & 0x3FF), bigEndian, out);
        } else {
            AppendUnit(code, bigEndian, out);
        }
    }
}

bool IsWellFormedUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        // Only the second byte's range depends on the lead: E0 80 would be overlong, ED A0 a
        // surrogate, F4 90 beyond U+10FFFF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // C0 and C1 could only start overlong forms, so they fall through to the refusal, as does
        // a continuation byte without a lead.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // Must precede the read of the second byte, which a sequence cut off at the end does not
        // have.
        if (i + length > text.size()) {
            return false;
        }
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (second < low || second > high) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            if (!IsContinuation(static_cast<unsigned char>(text[i + k]))) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

#ifndef _WIN32
std::string AnsiWhereItFits(std::string_view utf8) {
    return std::string(utf8);
}

// Decided for the value as a whole: a single malformed byte has all of it converted from
// Windows-1252, well-formed letters included.
std::string Utf8FromProfileValue(std::string_view value) {
    return IsWellFormedUtf8(value) ? std::string(value) : Utf8FromWindows1252(value);
}
#endif

}  // namespace vantrel
