#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// How a profile file's bytes hold its text. Windows reads all four.
enum class ProfileEncoding : std::uint8_t {
    kBytes,    // no byte-order mark: UTF-8, or the ANSI code page of older programs
    kUtf8Bom,  // UTF-8 after EF BB BF
    kUtf16Le,  // UTF-16 after FF FE
    kUtf16Be,  // UTF-16 after FE FF
};

// A file's text in UTF-8, and what it takes to give back its bytes.
struct ProfileText {
    ProfileEncoding encoding = ProfileEncoding::kBytes;
    // For kBytes and kUtf8Bom the file's bytes as they are, mark included; for UTF-16 the
    // text in UTF-8, with a lone surrogate as the three bytes that UTF-8 would give it, so
    // that every file comes back byte for byte.
    std::string text;
    // Where the text starts in `text`: after a UTF-8 byte-order mark, else 0.
    std::size_t start = 0;
    // A last byte of a UTF-16 file that makes no code unit, kept to be written back.
    std::string oddByte;
};

// Takes ownership of the bytes: an 8-bit file is not copied.
ProfileText DecodeProfileText(std::string bytes);

bool IsUtf16(ProfileEncoding encoding);

// `utf8` (as DecodeProfileText makes it) in the UTF-16 byte order of `encoding`, appended
// to `out`; without the byte-order mark.
void AppendUtf16(std::string_view utf8, ProfileEncoding encoding, std::string& out);

// True when `text` is well-formed UTF-8 (no surrogates, no overlong forms).
bool IsWellFormedUtf8(std::string_view text);

// Values of an unmarked file as older Windows programs can read them back: on Windows,
// `utf8` in the ANSI code page of the system when every character has a code there and
// those bytes cannot be taken for UTF-8, else `utf8` as it is. Other systems keep UTF-8.
std::string AnsiWhereItFits(std::string_view utf8);
// A value read from a settings file, in UTF-8: bytes that are no UTF-8 are taken in the
// ANSI code page, as older Windows programs wrote them; the system's own on Windows,
// Windows-1252 elsewhere, so a folder made on one system reads alike on the other.
std::string Utf8FromProfileValue(std::string_view value);

}  // namespace vantrel
