#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace vantrel {

// A title made a file name stem that Windows and Linux both take: valid UTF-8, no
// separators, reserved characters, controls or direction marks, no reserved device name,
// no trailing dot or blank, never empty.
std::string SafeFileStem(std::string_view title);

// Windows' device names, which it takes for the device whatever extension follows.
bool IsReservedOnWindows(std::string_view stem);

// Hands out unique file names: "Stem.ext", then "Stem (2).ext", "Stem (3).ext" ... Names
// differing only in ASCII letter case count as the same, so the names are alike on every
// system; other case rules are left to the folder (a name it finds taken is asked again).
// Each stem remembers where its count stopped, so many entries with one title stay linear.
class FileNamer {
  public:
    // Takes a name that no one may be given, such as the fixed names of an extraction.
    void Reserve(std::string_view name);
    // The next unique name for `stem` with `extension` (which includes its dot).
    std::string Next(std::string_view stem, std::string_view extension);

  private:
    std::unordered_set<std::string> used_;             // ASCII-folded
    std::unordered_map<std::string, int> nextSuffix_;  // folded stem + extension -> next n
};

}  // namespace vantrel
