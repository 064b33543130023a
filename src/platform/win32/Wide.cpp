/*
 * Converts text between UTF-8, the system's wide strings and older code pages, and turns Win32
 * error codes into errno values. Each conversion asks the system twice, first for the length and
 * then for the characters, and gives an empty string when the first call fails. Reading UTF-8 is
 * strict at first and falls back to the legacy ANSI code page. Nothing is kept between calls.
 */
#include <windows.h>

#include <cerrno>

#include "platform/win32/Wide.h"

namespace vantrel {

unsigned LegacyAnsiCodePage() {
    UINT codePage = 0;
    // With LOCALE_RETURN_NUMBER the system writes a number into the buffer, whose size it still
    // counts in wide characters: 4 / 2 = 2.
    if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<LPWSTR>(&codePage),
                       sizeof(codePage) / sizeof(wchar_t)) == 0 ||
        codePage == 0) {
        // Zero must not get out: the conversion calls take it as CP_ACP, the process's own code
        // page, which may be UTF-8.
        return 1252;
    }
    return codePage;
}

std::wstring WideFromCodePage(unsigned codePage, unsigned long flags, std::string_view text) {
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), length);
    return wide;
}

std::wstring WideFromUtf8(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    std::wstring wide = WideFromCodePage(CP_UTF8, MB_ERR_INVALID_CHARS, utf8);
    // The text is not empty here, so an empty result means it was refused. All of it is then read
    // again: a lone byte E9 is no UTF-8, but is "é" in code page 1252.
    if (wide.empty()) {
        wide = WideFromCodePage(LegacyAnsiCodePage(), 0, utf8);
    }
    return wide;
}

std::string Utf8FromWide(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    const int size = static_cast<int>(wide.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return {};
    }
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

int ErrnoFromWin32(unsigned long error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_NETWORK_ACCESS_DENIED:
            return EACCES;
        // Held open by another program without sharing: Linux has no such refusal.
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
            return EBUSY;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_FILE_TOO_LARGE:
            return EFBIG;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        case ERROR_CANT_RESOLVE_FILENAME:
            return ELOOP;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_INVALID_PARAMETER:
            return EINVAL;
        // Even ERROR_SUCCESS ends here, so the result is never 0.
        default:
            return EIO;
    }
}

}  // namespace vantrel
