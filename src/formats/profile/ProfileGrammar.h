#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The line grammar of a profile file, shared by its lookup and its writer.
namespace vantrel::profile {

bool IsBlank(char c);
bool HasLineBreakOrNul(std::string_view text);
std::string_view Trim(std::string_view text);

// Names compare ignoring ASCII case only, whatever the locale says.
bool SameName(std::string_view a, std::string_view b);
std::size_t HashName(std::string_view name);

// One pair of matching outer quotes ("..." or '...') dropped.
std::string_view Unquote(std::string_view value);
// What to write so that a read gives `value` back.
std::string Stored(std::string_view value);

// What a read of the (trimmed, still quoted) `value` into a buffer of `size` characters
// gives, as Windows cuts and unquotes it. `countCharacters` counts UTF-16 code units (a
// file with a byte-order mark) rather than bytes; a letter is never cut in two.
std::string ReadInto(std::string_view value, std::size_t size, bool countCharacters);
// The same for a default value, which is not unquoted but loses its trailing spaces.
std::string DefaultInto(std::string_view value, std::size_t size, bool countCharacters);

enum class LineKind { kOther, kSection, kKey };

struct Parsed {
    LineKind kind = LineKind::kOther;
    std::string_view name;   // trimmed; a view into the line
    std::string_view value;  // trimmed, still quoted
};

Parsed Classify(std::string_view line);

}  // namespace vantrel::profile
