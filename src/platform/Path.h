#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Limits.h"

namespace vantrel {

// Paths are byte strings joined with the platform's own separator.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Longest full path, in characters, that an entry or a chosen file may have.
inline constexpr std::size_t kMaxPathLength = kPathBufferSize - 1;
// Longest settings path, start directory and "lastdir" value.
inline constexpr std::size_t kMaxShortPathLength = 255;

// folder + separator + name.
std::string JoinPath(std::string_view folder, std::string_view name);

struct SplitPath {
    std::string folder;
    std::string name;
};

// Splits at the last separator; nothing when the path has none.
std::optional<SplitPath> SplitAtLastSeparator(std::string_view path);

// The process's current directory, or empty when it cannot be read.
std::string CurrentDirectory();
bool ChangeCurrentDirectory(const std::string& folder);

// Makes a relative name absolute against the current directory, as the platform would.
// On Windows the system does it: network shares (\\server\share), \\?\ names, rooted
// (\x, the current drive's root) and drive-relative (C:x) paths mean what they mean there.
std::string FullPathName(std::string_view name);
// The same against `folder`, the current directory as the caller read it once, for callers
// that make many names absolute in turn. On Windows, where a name may be relative to
// another drive's current directory, it is FullPathName(name).
std::string FullPathNameIn(std::string_view folder, std::string_view name);

// True when the path names its folder from the top: on Windows with a drive and its root,
// a share or a \\?\ name; a rooted or drive-relative one is not.
bool IsFullPath(std::string_view path);

// A relative path read from a settings file, with this system's separators: on Linux one
// written on Windows (".\Ocean.ngp") has '\' for its separator. Others stay as they are.
std::string LocalSeparators(std::string_view path);

// A relative path taken as relative to `folder`; an absolute or empty one is kept. Lets a
// settings file name files beside itself and still be found after the current directory
// moved. "." names are dropped; on Windows ".." too, as Windows reads them.
std::string ResolveAgainst(std::string_view folder, std::string_view path);

}  // namespace vantrel
