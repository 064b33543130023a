#pragma once

// What the portable folder walk (FolderWalk.cpp) needs from each system's backend
// (posix/FolderWalkPosix.cpp, win32/FolderWalkWin32.cpp). Not for use outside src/platform.

#include <optional>
#include <string>
#include <vector>

#include "platform/OutputFolder.h"

namespace vantrel {

// What a path leads to, links followed.
enum class ItemKind { kFolder, kFile, kOther };

struct ItemFacts {
    ItemKind kind = ItemKind::kOther;
    bool link = false;      // the name itself is a link (or a junction)
    FileIdentity identity;  // of what it leads to; only ever asked of folders
};

// Nothing when nothing is there, or a link leads nowhere.
std::optional<ItemFacts> LookAt(const std::string& path);

// The names in `folder`, "." and ".." left out, at most `most` of them (a huge folder
// stays bounded); nothing when it cannot be read.
std::optional<std::vector<std::string>> FolderNames(const std::string& folder, std::size_t most);

// One spelling for each folder, every link followed, so that a folder inside another starts
// with its path; nothing when it does not resolve (Wine resolves none beyond MAX_PATH).
std::optional<std::string> ResolvedFolder(const std::string& folder);

}  // namespace vantrel
