#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel {

// The header's title field holds this many characters and a NUL.
inline constexpr std::size_t kMaxTitleLength = 31;

// A title cut to at most kMaxTitleLength bytes, at the end of a whole character.
std::string CutTitle(std::string_view title);

// "Space_Race_(J).ngp" -> "Space Race": extension, "(...)" tail and underscores go.
std::string DeriveTitle(std::string_view fileName);

// The list's sort order: letters A-Z as a-z, then unsigned byte order, a shorter
// title before a longer one that begins with it.
bool TitleLess(std::string_view a, std::string_view b);

}  // namespace vantrel
