/*
 * Sorts a Windows path by its first characters and cuts, cleans or joins it as text alone, with no
 * system call. ClassifyWindowsPath makes the decision the rest builds on: WindowsRootName uses the
 * kind to measure the drive or share prefix, and NormalizeWindowsPath copies that prefix and
 * rebuilds the names behind it. JoinWindowsPath and WindowsLongForm put their text together around
 * that cleaning. WindowsRootName returns a view into its argument, so the caller's text must
 * outlive it.
 */
#include "platform/WindowsPathRules.h"

#include <vector>

namespace vantrel {

namespace {

// Its four characters also measure "\\.\", so one size skips either device prefix.
constexpr std::string_view kLongPrefix = "\\\\?\\";
constexpr std::string_view kLongUncPrefix = "\\\\?\\UNC\\";

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool HasDrive(std::string_view path) {
    return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':';
}

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Where the name that begins at `from` ends: at the next separator or the end.
std::size_t EndOfName(std::string_view path, std::size_t from) {
    while (from < path.size() && !IsSeparator(path[from])) {
        ++from;
    }
    return from;
}

// "\\server\share" at `from` (after the leading separators): its end.
std::size_t EndOfShare(std::string_view path, std::size_t from) {
    // With no share after the server, the root runs to the end of the text.
    const std::size_t server = EndOfName(path, from);
    return server < path.size() ? EndOfName(path, server + 1) : server;
}

bool StartsWithUnc(std::string_view rest) {
    return rest.size() >= 4 && UpperAscii(rest[0]) == 'U' && UpperAscii(rest[1]) == 'N' &&
           UpperAscii(rest[2]) == 'C' && IsSeparator(rest[3]);
}

std::string WithBackslashes(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '/') {
            c = '\\';
        }
    }
    return out;
}

// The drive a full folder lies on, "C" of "C:\x" and of "\\?\C:\x"; 0 when none.
char DriveOf(std::string_view folder) {
    // "\\?\UNC\..." has no drive letter after the prefix and so gives 0.
    if (ClassifyWindowsPath(folder) == WindowsPathKind::kDevice) {
        folder.remove_prefix(kLongPrefix.size());
    }
    return HasDrive(folder) ? UpperAscii(folder[0]) : '\0';
}

}  // namespace

WindowsPathKind ClassifyWindowsPath(std::string_view path) {
    // Two leading separators must be tested before one, or every share would count as rooted.
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        const bool device =
            path.size() >= 4 && (path[2] == '?' || path[2] == '.') && IsSeparator(path[3]);
        return device ? WindowsPathKind::kDevice : WindowsPathKind::kUnc;
    }
    if (!path.empty() && IsSeparator(path[0])) {
        return WindowsPathKind::kRooted;
    }
    if (HasDrive(path)) {
        // "C:" alone has no separator after it and is drive-relative.
        return path.size() >= 3 && IsSeparator(path[2]) ? WindowsPathKind::kDriveAbsolute
                                                        : WindowsPathKind::kDriveRelative;
    }
    return WindowsPathKind::kRelative;
}

std::string_view WindowsRootName(std::string_view path) {
    switch (ClassifyWindowsPath(path)) {
        case WindowsPathKind::kDriveAbsolute:
        case WindowsPathKind::kDriveRelative:
            return path.substr(0, 2);
        case WindowsPathKind::kUnc:
            return path.substr(0, EndOfShare(path, 2));
        case WindowsPathKind::kDevice: {
            const std::string_view rest = path.substr(kLongPrefix.size());
            if (StartsWithUnc(rest)) {
                // The 4 skips "UNC\", so the server name starts at index 8.
                return path.substr(0, EndOfShare(path, kLongPrefix.size() + 4));
            }
            if (HasDrive(rest)) {
                return path.substr(0, kLongPrefix.size() + 2);
            }
            // Any other device keeps its first name as root: "\\.\pipe\x" gives "\\.\pipe".
            return path.substr(0, EndOfName(path, kLongPrefix.size()));
        }
        case WindowsPathKind::kRooted:
        case WindowsPathKind::kRelative:
            break;
    }
    return {};
}

std::string NormalizeWindowsPath(std::string_view path) {
    const WindowsPathKind kind = ClassifyWindowsPath(path);
    const std::string_view root = WindowsRootName(path);
    std::string out = WithBackslashes(root);
    std::string_view rest = path.substr(root.size());
    // A rooted path has an empty root name but still counts here, so ".." cannot climb out of it.
    const bool fromRoot =
        kind != WindowsPathKind::kRelative && kind != WindowsPathKind::kDriveRelative;
    std::vector<std::string_view> names;
    while (!rest.empty()) {
        const std::size_t end = EndOfName(rest, 0);
        const std::string_view name = rest.substr(0, end);
        rest.remove_prefix(end < rest.size() ? end + 1 : end);
        // Doubled and trailing separators give empty names, which vanish here.
        if (name.empty() || name == ".") {
            continue;
        }
        if (name == "..") {
            // A kept ".." is never taken away by the next one: "a\..\..\b" becomes "..\b", and
            // "..\..\b" stays whole.
            if (!names.empty() && names.back() != "..") {
                names.pop_back();
                continue;
            }
            if (fromRoot) {
                continue;  // nothing lies above a root
            }
        }
        names.push_back(name);
    }
    // A share's root is written without a separator after it, a drive's with one.
    const bool shareRoot = !root.empty() && root.back() != ':';
    // "C:\" keeps its separator and "\\server\share\" loses it; a rooted path, whose root is
    // empty, gets its leading one here.
    if (fromRoot && (!names.empty() || !shareRoot)) {
        out.push_back('\\');
    }
    // A relative path whose first name looks like a drive stays relative.
    if (kind == WindowsPathKind::kRelative && !names.empty() && HasDrive(names.front())) {
        // ".\C:x" would otherwise come out as "C:x" and be read as drive-relative.
        out.append(".\\");
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            out.push_back('\\');
        }
        out.append(names[i]);
    }
    // Happens when the names cancel out, as in "a\..", or the path was empty.
    if (out.empty()) {
        out = ".";
    }
    return out;
}

std::optional<std::string> JoinWindowsPath(std::string_view folder, std::string_view path) {
    std::string joined;
    switch (ClassifyWindowsPath(path)) {
        case WindowsPathKind::kRelative:
            // A folder that already ends in a separator does no harm, as normalizing drops the
            // doubled one. "C:\games" with "..\x" gives "C:\x".
            joined.append(folder).append("\\").append(path);
            break;
        case WindowsPathKind::kRooted:
            joined.append(WindowsRootName(folder)).append(path);
            break;
        case WindowsPathKind::kDriveRelative:
            // This kind guarantees a letter in path[0], so the 0 for a folder without a drive
            // never matches.
            if (DriveOf(folder) != UpperAscii(path[0])) {
                return std::nullopt;
            }
            // Drops the "C:", so "C:\games" with "c:x" gives "C:\games\x".
            joined.append(folder).append("\\").append(path.substr(2));
            break;
        case WindowsPathKind::kDriveAbsolute:
        case WindowsPathKind::kUnc:
        case WindowsPathKind::kDevice:
            return std::string(path);
    }
    return NormalizeWindowsPath(joined);
}

std::string WindowsLongForm(std::string_view fullPath) {
    switch (ClassifyWindowsPath(fullPath)) {
        case WindowsPathKind::kDriveAbsolute:
            return std::string(kLongPrefix) + NormalizeWindowsPath(fullPath);
        case WindowsPathKind::kUnc:
            // The long prefix replaces the two leading backslashes: "\\server\share\x" becomes
            // "\\?\UNC\server\share\x".
            return std::string(kLongUncPrefix) + NormalizeWindowsPath(fullPath).substr(2);
        default:
            return std::string(fullPath);
    }
}

}  // namespace vantrel
