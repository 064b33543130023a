#include "romlist/Title.h"

#include <algorithm>

#include "platform/Utf8.h"

namespace vantrel {

std::string CutTitle(std::string_view title) {
    return std::string(title.substr(0, Utf8Prefix(title, kMaxTitleLength)));
}

namespace {

unsigned char FoldCase(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

}  // namespace

bool TitleLess(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = FoldCase(a[i]);
        const unsigned char y = FoldCase(b[i]);
        if (x != y) {
            return x < y;
        }
    }
    return a.size() < b.size();
}

std::string DeriveTitle(std::string_view fileName) {
    // A name stops at its first NUL, as the fixed field would hold it.
    fileName = fileName.substr(0, fileName.find('\0'));
    std::string title = CutTitle(fileName);
    // The name is cut before the dot is searched, so a long name may lose more than
    // its extension; titles in the field have always been made this way.
    if (const auto dot = title.rfind('.'); dot != std::string::npos) {
        title.resize(dot);
    }
    for (std::size_t i = 1; i < title.size(); ++i) {
        if (title[i] == '(') {
            title.resize(i);
            break;
        }
        if (title[i] == '_') {
            title[i] = ' ';
        }
    }
    if (!title.empty() && title.back() == ' ') {
        title.pop_back();
    }
    return title;
}

}  // namespace vantrel
