#include <windows.h>

#include "formats/profile/ProfileFileText.h"
#include "platform/win32/Wide.h"

namespace vantrel {

namespace {

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string AnsiWhereItFits(std::string_view utf8) {
    if (IsAscii(utf8) || !IsWellFormedUtf8(utf8)) {
        return std::string(utf8);
    }
    const std::wstring wide = WideFromCodePage(CP_UTF8, MB_ERR_INVALID_CHARS, utf8);
    const UINT codePage = LegacyAnsiCodePage();
    const int size = static_cast<int>(wide.size());
    // No best fit: "é" must not quietly become "e" in a code page without it.
    BOOL lossy = FALSE;
    const int length = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), size,
                                           nullptr, 0, nullptr, &lossy);
    if (wide.empty() || length <= 0 || lossy) {
        return std::string(utf8);
    }
    std::string ansi(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), size, ansi.data(), length,
                        nullptr, &lossy);
    // Reading takes UTF-8 first, so bytes that happen to be UTF-8 would read as other text;
    // and the code page must give back the very same characters.
    if (lossy || IsWellFormedUtf8(ansi) || WideFromCodePage(codePage, 0, ansi) != wide) {
        return std::string(utf8);
    }
    return ansi;
}

std::string Utf8FromProfileValue(std::string_view value) {
    if (IsAscii(value) || IsWellFormedUtf8(value)) {
        return std::string(value);
    }
    return Utf8FromWide(WideFromCodePage(LegacyAnsiCodePage(), 0, value));
}

}  // namespace vantrel
