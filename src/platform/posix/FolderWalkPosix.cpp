/*
 * Looks up what a path leads to, lists the names in a folder and resolves a folder to its absolute
 * path without links, all through POSIX calls. The functions share no state, and each returns
 * nothing when its path cannot be looked up or opened.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/FolderBackend.h"

namespace vantrel {

namespace {

struct FolderCloser {
    void operator()(DIR* dir) const noexcept { closedir(dir); }
};

}  // namespace

std::optional<ItemFacts> LookAt(const std::string& path) {
    struct stat status {};
    // Follows links, so kind and identity are the target's, and a dangling link gives nothing.
    if (stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    ItemFacts facts;
    if (S_ISDIR(status.st_mode)) {
        facts.kind = ItemKind::kFolder;
    } else if (S_ISREG(status.st_mode)) {
        facts.kind = ItemKind::kFile;
    }
    // An inode number is unique only within one file system, hence the device beside it.
    facts.identity = {static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino)};
    struct stat own {};
    // Needs lstat, since stat has already gone through the link.
    facts.link = lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
    return facts;
}

std::optional<std::vector<std::string>> FolderNames(const std::string& folder, std::size_t most) {
    const std::unique_ptr<DIR, FolderCloser> dir(opendir(folder.c_str()));
    if (!dir) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    // "." and ".." do not count towards `most`; names come in the order the system gives them.
    while (names.size() < most) {
        const dirent* item = readdir(dir.get());
        if (!item) {
            break;
        }
        const std::string_view name = item->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    return names;
}

std::optional<std::string> ResolvedFolder(const std::string& folder) {
    // Given a null buffer, realpath allocates the result with malloc, so it must go back through
    // free.
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(folder.c_str(), nullptr),
                                                               std::free);
    if (!resolved) {
        return std::nullopt;
    }
    return std::string(resolved.get());
}

}  // namespace vantrel
