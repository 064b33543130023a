#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// Windows' wide strings at the edge of the program, UTF-8 inside.
//
// Text that is not UTF-8 is read in the system's ANSI code page instead: settings
// files written by the older ANSI program hold their paths that way.
std::wstring WideFromUtf8(std::string_view utf8);
// Unpaired surrogates, which file names may hold, become U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);

// Text in `codePage` as wide characters; `flags` as MultiByteToWideChar takes them. Empty
// when it does not convert.
std::wstring WideFromCodePage(unsigned codePage, unsigned long flags, std::string_view text);

// The code page that "ANSI" meant before a program asked for UTF-8 in its manifest: the one
// older programs wrote their files in.
unsigned LegacyAnsiCodePage();

// The path to hand the wide API: as it is when the system takes it so, in the \\?\ form
// when it is (or lies in a current folder) longer than the plain form allows.
std::wstring SystemPath(std::string_view path);

// errno for a Win32 error code, for callers that report errno: the one place where the
// system's codes become the faults Linux names (ErrorReason words them).
int ErrnoFromWin32(unsigned long error);

}  // namespace vantrel
