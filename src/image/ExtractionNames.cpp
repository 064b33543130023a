#include "image/ExtractionNames.h"

#include <algorithm>

namespace vantrel {

namespace {

constexpr char kUntitled[] = "untitled";
constexpr std::string_view kForbiddenCharacters = "<>:\"/\\|?*";
constexpr char kReplacement = '_';

std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

struct Character {
    char32_t code = 0;
    std::size_t length = 0;  // 0: no valid UTF-8 sequence starts here
};

Character CharacterAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
        return {lead, 1};
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return {};
    }
    if (at + length > text.size()) {
        return {};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return {};
        }
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (overlong || surrogate || code > 0x10FFFF) {
        return {};
    }
    return {code, length};
}

// Characters a name never carries: controls (C0, DEL, C1), the marks that turn the text
// around ("evil\u202Egpn.exe" shows as "evilexe.ngp"), and what Windows reserves.
bool IsUnwanted(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069) || code == 0x200E || code == 0x200F ||
           code == 0x061C ||
           (code < 0x80 &&
            kForbiddenCharacters.find(static_cast<char>(code)) != std::string_view::npos);
}

}  // namespace

bool IsReservedOnWindows(std::string_view stem) {
    // Windows drops blanks before the dot too: "CON .txt" is the console.
    std::string_view base = stem.substr(0, stem.find('.'));
    while (!base.empty() && base.back() == ' ') {
        base.remove_suffix(1);
    }
    const std::string name = Folded(base);
    for (const char* reserved : {"con", "prn", "aux", "nul", "conin$", "conout$"}) {
        if (name == reserved) {
            return true;
        }
    }
    if (!name.starts_with("com") && !name.starts_with("lpt")) {
        return false;
    }
    const std::string_view digit = std::string_view(name).substr(3);
    // 0 to 9, and the superscripts one, two and three, which Windows takes as digits here.
    return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" ||
           digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

std::string SafeFileStem(std::string_view title) {
    std::string name;
    for (std::size_t i = 0; i < title.size();) {
        const Character c = CharacterAt(title, i);
        if (c.length == 0 || IsUnwanted(c.code)) {
            name.push_back(kReplacement);
        } else {
            name.append(title.substr(i, c.length));
        }
        i += std::max<std::size_t>(c.length, 1);
    }
    // Windows drops trailing dots and blanks; leading blanks are easy to miss.
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
        name.pop_back();
    }
    const auto first = name.find_first_not_of(' ');
    name.erase(0, std::min(first, name.size()));
    if (name.empty()) {
        name = kUntitled;
    }
    if (IsReservedOnWindows(name)) {
        // Windows reads "LPT1.txt_" as the device too: the mark goes before the first dot.
        name.insert(std::min(name.find('.'), name.size()), 1, kReplacement);
    }
    return name;
}

void FileNamer::Reserve(std::string_view name) {
    used_.insert(Folded(name));
}

std::string FileNamer::Next(std::string_view stem, std::string_view extension) {
    std::string candidate = std::string(stem) + std::string(extension);
    const std::string key = Folded(candidate);
    int& next = nextSuffix_.try_emplace(key, 2).first->second;
    while (used_.contains(Folded(candidate))) {
        candidate =
            std::string(stem) + " (" + std::to_string(next++) + ")" + std::string(extension);
    }
    used_.insert(Folded(candidate));
    return candidate;
}

}  // namespace vantrel
