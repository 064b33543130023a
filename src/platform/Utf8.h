#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace vantrel {

// Length of the longest prefix of `text` within `limit` bytes that does not end
// inside a UTF-8 sequence. Bytes that are no valid UTF-8 count one by one, so a
// name in another encoding is cut at the limit as before.
std::size_t Utf8Prefix(std::string_view text, std::size_t limit);

// `text` made safe to print on a terminal or in a log: control characters
// (C0, DEL, C1) and the bidirectional formatting marks that can reorder what
// follows them become \u{XXXX}; bytes that are no valid UTF-8 become \xNN.
// Every other character is kept as it is.
std::string PrintableText(std::string_view text);

// `bytes` read as Windows-1252 (the ANSI code page of Western Windows systems), in UTF-8.
// The five bytes that code page leaves without a letter become the C1 controls of the
// same number, as Windows' own conversion makes them.
std::string Utf8FromWindows1252(std::string_view bytes);

// How many terminal columns `text` takes: East Asian wide and fullwidth characters two,
// combining marks and zero-width characters none, every other character or stray byte one.
std::size_t DisplayWidth(std::string_view text);

// Strings are UTF-8 inside the program. A std::filesystem::path made from a
// std::string would go through Windows' ANSI code page, so every path crosses
// over here.
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace vantrel
