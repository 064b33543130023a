#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// How Windows reads a path, as plain text functions so that they behave the same and can
// be tried on every system. Both separators count, as they do for Windows.
enum class WindowsPathKind {
    kRelative,       // games\x.ngp: against the current folder
    kDriveRelative,  // C:x.ngp: against that drive's current folder
    kRooted,         // \games\x.ngp: against the current drive's root
    kDriveAbsolute,  // C:\games\x.ngp
    kUnc,            // \\server\share\x.ngp
    kDevice,         // \\?\C:\x.ngp, \\?\UNC\server\share\x.ngp, \\.\pipe\x: taken as written
};

WindowsPathKind ClassifyWindowsPath(std::string_view path);

// The part that names the drive or share: "C:", "\\server\share", "\\?\C:",
// "\\?\UNC\server\share"; empty when the path names none.
std::string_view WindowsRootName(std::string_view path);

// `path` taken against the full folder `folder`: what Windows would open with `folder`
// as the current folder. Nothing for a drive-relative path on another drive, which only
// the system can resolve. An absolute path comes back as it is.
std::optional<std::string> JoinWindowsPath(std::string_view folder, std::string_view path);

// Drops "." names and takes ".." away with the name before it, never above the root, and
// writes every separator as '\'. Paths with \\?\ are not cleaned by the system, so ours
// must be before they get there.
std::string NormalizeWindowsPath(std::string_view path);

// Longest path, in UTF-16 units, that the system takes in its plain form: MAX_PATH less
// the 12 characters of an 8.3 name that creating a folder reserves.
inline constexpr std::size_t kWindowsPlainPathLimit = 260 - 12;

// The \\?\ form of a full path, which the system takes at any length; a device path and
// anything that is not full come back as they are.
std::string WindowsLongForm(std::string_view fullPath);

}  // namespace vantrel
