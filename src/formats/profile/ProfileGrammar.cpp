#include "formats/profile/ProfileGrammar.h"

#include <cstdint>

#include "formats/profile/ProfileFile.h"

namespace vantrel {

namespace profile {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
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
    if (line.front() == '[') {
        line.remove_prefix(1);
        // Whatever follows the closing bracket is ignored; an unclosed one runs to the end.
        return {LineKind::kSection, Trim(line.substr(0, line.find(']'))), {}};
    }
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) {
        return {};
    }
    return {LineKind::kKey, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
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
