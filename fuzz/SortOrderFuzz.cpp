// Any bytes as a list of titles: the sort order is the folded byte order it says it is,
// a strict weak order, and sorting by it is stable.
//
// Input: titles as FuzzedDataProvider strings.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FuzzCheck.h"
#include "romlist/Title.h"

namespace {

using vantrel::TitleLess;
using vantrel::fuzz::Check;

// The order written out the plain way: A-Z as a-z, then unsigned bytes, shorter first.
bool Reference(const std::string& a, const std::string& b) {
    const auto fold = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
    };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return fold(x) < fold(y); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::vector<std::string> titles;
    while (input.remaining_bytes() > 0 && titles.size() < 64) {
        titles.push_back(input.ConsumeRandomLengthString(40));
    }
    for (const std::string& a : titles) {
        Check(!TitleLess(a, a), "no title sorts before itself");
        for (const std::string& b : titles) {
            Check(TitleLess(a, b) == Reference(a, b), "the order is folded byte order");
            Check(!(TitleLess(a, b) && TitleLess(b, a)), "the order is asymmetric");
        }
    }
    if (titles.size() >= 3) {
        const std::string& a = titles[0];
        const std::string& b = titles[1];
        const std::string& c = titles[2];
        if (TitleLess(a, b) && TitleLess(b, c)) {
            Check(TitleLess(a, c), "the order is transitive");
        }
    }

    // Each title with its place in the list: equal titles must keep theirs.
    std::vector<std::pair<std::string, std::size_t>> rows;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        rows.emplace_back(titles[i], i);
    }
    vantrel::SortByTitle(rows, [](const auto& row) -> const std::string& { return row.first; });
    for (std::size_t i = 1; i < rows.size(); ++i) {
        Check(!TitleLess(rows[i].first, rows[i - 1].first), "the sorted list is in order");
        if (!TitleLess(rows[i - 1].first, rows[i].first)) {
            Check(rows[i - 1].second < rows[i].second, "equal titles keep their order");
        }
    }
    return 0;
}
