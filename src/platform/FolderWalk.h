#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// How deep below a dropped or named folder files are still looked for.
inline constexpr int kMaxFolderDepth = 16;
// How many files and folders one folder's walk looks at before it stops.
inline constexpr std::size_t kMaxFolderEntries = 20000;

// True for a folder, or a link to one.
bool IsFolder(const std::string& path);

// Names as a file manager sorts them: letter case ignored, runs of digits by their value
// ("Game 2" before "Game 10").
bool NaturalLess(std::string_view a, std::string_view b);

struct FolderListing {
    std::vector<std::string> files;     // full paths, below the folder as it was given
    std::vector<std::string> problems;  // what was left out, one line each
    // The walk looked at kMaxFolderEntries files and folders and stopped: `files` holds
    // those found until then, in the walk's order.
    bool reachedLimit = false;
};

// The files in `folder` and its subfolders whose names `wanted` takes, each folder's
// entries in natural order with a subfolder's files at its place among them. Links to
// folders are followed only when they stay inside `folder` and lead to a folder not yet
// walked, so no link leads out and none loops.
FolderListing ListFolder(const std::string& folder,
                         const std::function<bool(std::string_view name)>& wanted);

}  // namespace vantrel
