// Any bytes as a file name: the derived title fits the header's field, holds no NUL, and is
// the name's beginning with underscores turned into blanks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "romlist/Title.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vantrel::fuzz::Check;
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const std::string title = vantrel::DeriveTitle(name);
    Check(title.size() <= vantrel::kMaxTitleLength, "the title fits its field");
    Check(title.find('\0') == std::string::npos, "the title holds no NUL");
    Check(title.size() <= name.size(), "the title is no longer than the name");
    for (std::size_t i = 0; i < title.size(); ++i) {
        Check(title[i] == name[i] || (i > 0 && name[i] == '_' && title[i] == ' '),
              "the title is the name's beginning, underscores as blanks");
    }
    Check(vantrel::CutTitle(title) == title, "cutting a title again changes nothing");
    return 0;
}
