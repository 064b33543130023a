#pragma once

#include <cstddef>
#include <string_view>

namespace vantrel {

// Length of the longest prefix of `text` within `limit` bytes that does not end
// inside a UTF-8 sequence. Bytes that are no valid UTF-8 count one by one, so a
// name in another encoding is cut at the limit as before.
std::size_t Utf8Prefix(std::string_view text, std::size_t limit);

}  // namespace vantrel
