#include "formats/profile/ProfileGrammar.h"

#include <cstdint>

#include "formats/profile/ProfileFile.h"

namespace vantrel {

namespace profile {

bool IsBlank(char c) {
    // Windows also trims vertical tabs, form feeds and the DOS end-of-file mark (0x1A).
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A';
}

bool HasLineBreakOrNul(std::string_view text) {
    for (const char c : text) {
        if (c == '\n' || c == '\r' || c == '\0') {
            return true;
        }
    }
    return false;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

namespace {

char FoldChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldChar(a[i]) != FoldChar(b[i])) {
            return false;
        }
    }
    return true;
}

std::size_t HashName(std::string_view name) {
    std::uint64_t hash = 1469598103934665603ULL;
    for (const char c : name) {
        hash = (hash ^ static_cast<unsigned char>(FoldChar(c))) * 1099511628211ULL;
    }
    // FNV leaves the low bits, which pick the cell, weakly mixed: finish as MurmurHash3 does.
    hash = (hash ^ hash >> 33) * 0xFF51AFD7ED558CCDULL;
    hash = (hash ^ hash >> 33) * 0xC4CEB9FE1A85EC53ULL;
    return static_cast<std::size_t>(hash ^ hash >> 33);
}

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// What to write so that a read gives `value` back: reading trims blanks at either end and
// strips one pair of outer quotes, so a value that would lose either goes inside one more
// pair of double quotes, which is how Windows' own files keep such values too.
std::string Stored(std::string_view value) {
    const bool blankAtAnEnd = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
    const bool quoted = Unquote(value).size() != value.size();
    if (!blankAtAnEnd && !quoted) {
        return std::string(value);
    }
    std::string text = "\"";
    text.append(value).push_back('"');
    return text;
}

Parsed Classify(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() == ';') {
        return {};
    }
    // The name runs to the last ']' of the line; without one the line is no header and
    // may still be a key.
    if (const auto close = line.rfind(']');
        line.front() == '[' && close != std::string_view::npos) {
        return {LineKind::kSection, Trim(line.substr(1, close - 1)), {}};
    }
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) {
        return {};
    }
    return {LineKind::kKey, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
}

namespace {

// The length of the character at the start of `text`: a lead byte and its continuation
// bytes, or one byte that starts none.
std::size_t CharacterLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text.front());
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length > text.size()) {
        return 1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            return 1;
        }
    }
    return length;
}

// Windows counts UTF-16 code units: two for a letter beyond the first 65,536.
std::size_t UnitsOf(std::size_t characterLength, bool countCharacters) {
    if (!countCharacters) {
        return characterLength;
    }
    return characterLength == 4 ? 2 : 1;
}

struct Fitted {
    std::string_view text;
    std::size_t units = 0;       // of `text`
    std::size_t lastLength = 0;  // bytes of its last character
};

// The longest start of `text` of at most `units` units that does not end inside a letter.
Fitted Fit(std::string_view text, std::size_t units, bool countCharacters) {
    Fitted fitted;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length =
            countCharacters ? CharacterLength(text.substr(at)) : std::size_t{1};
        const std::size_t more = UnitsOf(length, countCharacters);
        if (fitted.units + more > units) {
            break;
        }
        fitted.units += more;
        fitted.lastLength = length;
        at += length;
    }
    fitted.text = text.substr(0, at);
    return fitted;
}

std::size_t UnitCount(std::string_view text, bool countCharacters) {
    return Fit(text, text.size(), countCharacters).units;
}

}  // namespace

std::string ReadInto(std::string_view value, std::size_t size, bool countCharacters) {
    if (size == 0) {
        return {};
    }
    // Windows holds values as C strings: a NUL ends one, blanks before it stay.
    value = value.substr(0, value.find('\0'));
    // Windows skips the opening quote, copies what fits (closing quote included), and then
    // drops the last character copied whenever the buffer could have held the closing
    // quote: a quoted value that just fits loses its own last letter.
    const bool quoted = Unquote(value).size() != value.size();
    if (quoted) {
        value.remove_prefix(1);
    }
    const Fitted fitted = Fit(value, size - 1, countCharacters);
    std::string_view text = fitted.text;
    if (quoted && size >= UnitCount(value, countCharacters) && !text.empty()) {
        text.remove_suffix(fitted.lastLength);
    }
    return std::string(text);
}

std::string DefaultInto(std::string_view value, std::size_t size, bool countCharacters) {
    if (size == 0) {
        return {};
    }
    value = value.substr(0, value.find('\0'));
    // Trailing spaces go, but never the first character.
    while (value.size() > 1 && value.back() == ' ') {
        value.remove_suffix(1);
    }
    return std::string(Fit(value, size - 1, countCharacters).text);
}

}  // namespace profile

int ParseProfileInt(std::string_view value, int defaultValue) {
    if (value.empty()) {
        return defaultValue;
    }
    std::size_t i = 0;
    // Every control character counts as a blank here, and NUL ends the value, as on Windows.
    while (i < value.size() && value[i] != '\0' && static_cast<unsigned char>(value[i]) <= ' ') {
        ++i;
    }
    const bool negative = i < value.size() && value[i] == '-';
    if (negative || (i < value.size() && value[i] == '+')) {
        ++i;
    }
    // Windows takes "0x", "0o" and "0b" (lower case only) as the base.
    unsigned base = 10;
    if (i + 1 < value.size() && value[i] == '0') {
        const char prefix = value[i + 1];
        base = prefix == 'x' ? 16 : prefix == 'o' ? 8 : prefix == 'b' ? 2 : 10;
        if (base != 10) {
            i += 2;
        }
    }
    // And keeps the low 32 bits of whatever the digits say.
    std::uint32_t number = 0;
    for (; i < value.size(); ++i) {
        const char c = value[i];
        unsigned digit = base;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        }
        if (digit >= base) {
            break;
        }
        number = number * base + digit;
    }
    if (negative) {
        number = 0U - number;
    }
    return static_cast<int>(number);
}

}  // namespace vantrel
