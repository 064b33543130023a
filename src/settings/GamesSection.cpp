#include "settings/GamesSection.h"

#include <charconv>
#include <cstdio>

#include "formats/profile/ProfileFileText.h"
#include "romlist/Title.h"

namespace vantrel {

namespace {

constexpr char kEscape = '%';
constexpr char kQuote = '"';

bool NeedsEscape(unsigned char c) {
    // Escaping the percent sign itself keeps a title like 50%41 from coming back as 50A. Quotes
    // and commas can stay, because the decoder splits at the first two commas only and takes the
    // last character as the closing quote.
    return c < 0x20 || c == 0x7F || c == static_cast<unsigned char>(kEscape);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A decimal int32 with an optional '-', nothing else.
std::optional<std::int32_t> ParseNumber(std::string_view text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // from_chars succeeds on the leading digits of 12x, so only the end check rejects it.
    if (text.empty() || error != std::errc() || at != end) {
        return std::nullopt;
    }
    return value;
}

// The length of the UTF-8 sequence at `i`, or 0 for a byte that starts none.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    return IsWellFormedUtf8(text.substr(i, length)) && i + length <= text.size() ? length : 0;
}

}  // namespace

std::string GameKey(std::uint32_t crc) {
    char key[9];
    std::snprintf(key, sizeof key, "%08X", static_cast<unsigned>(crc));
    return key;
}

std::optional<std::uint32_t> ParseGameKey(std::string_view key) {
    // Eight digits fill the 32 bits; a ninth would push the first one out. Shorter keys are
    // accepted, so 1F reads the same as 0000001F.
    if (key.empty() || key.size() > 8) {
        return std::nullopt;
    }
    std::uint32_t crc = 0;
    for (const char c : key) {
        const int digit = HexDigit(c);
        if (digit < 0) {
            return std::nullopt;
        }
        crc = crc << 4 | static_cast<std::uint32_t>(digit);
    }
    return crc;
}

std::string EncodeGameValue(const RomSettings& settings) {
    std::string value = std::to_string(settings.flags);
    value.push_back(',');
    value += std::to_string(settings.followValue);
    value.push_back(',');
    value.push_back(kQuote);
    const std::string title = CutTitle(settings.title);
    for (std::size_t i = 0; i < title.size();) {
        const std::size_t length = Utf8SequenceAt(title, i);
        const auto byte = static_cast<unsigned char>(title[i]);
        // A byte that is no UTF-8 (a title from an image made elsewhere) is escaped too, so
        // that it comes back as that byte rather than as a letter of a code page.
        if (length == 0 || NeedsEscape(byte)) {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            value += escaped;
            ++i;
        } else {
            value.append(title, i, length);
            i += length;
        }
    }
    value.push_back(kQuote);
    return value;
}

std::optional<RomSettings> DecodeGameValue(std::string_view value) {
    const auto first = value.find(',');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    const auto second = value.find(',', first + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    const auto flags = ParseNumber(value.substr(0, first));
    const auto follow = ParseNumber(value.substr(first + 1, second - first - 1));
    std::string_view quoted = value.substr(second + 1);
    if (!flags || !follow || quoted.size() < 2 || quoted.front() != kQuote ||
        quoted.back() != kQuote) {
        return std::nullopt;
    }
    // A title an older program wrote in its code page is shown and written as the same
    // letters; escaped bytes stay the bytes they name.
    const std::string letters = Utf8FromProfileValue(quoted.substr(1, quoted.size() - 2));
    quoted = letters;
    RomSettings settings;
    settings.flags = *flags;
    settings.followValue = *follow;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] != kEscape) {
            settings.title.push_back(quoted[i]);
            continue;
        }
        const int high = i + 2 < quoted.size() ? HexDigit(quoted[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(quoted[i + 2]) : -1;
        if (low < 0) {
            return std::nullopt;
        }
        settings.title.push_back(static_cast<char>(high << 4 | low));
        i += 2;
    }
    settings.title = CutTitle(settings.title);
    return settings;
}

}  // namespace vantrel
