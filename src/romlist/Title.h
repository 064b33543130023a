#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <ranges>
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

// Sorts by title in that order; equal titles keep their order, in the window and the
// command line alike. `titleOf` gives an element's title.
template <std::ranges::random_access_range Range, typename TitleOf>
void SortByTitle(Range&& range, TitleOf titleOf) {
    std::ranges::stable_sort(
        range, [](std::string_view a, std::string_view b) { return TitleLess(a, b); }, titleOf);
}

}  // namespace vantrel
