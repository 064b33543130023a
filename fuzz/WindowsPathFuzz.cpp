// Any bytes as a settings file's folder and a path read from it: joined as Windows reads
// them, the result stays under the folder's drive or share, holds no "." or ".." names, is
// no longer than both together, and cleaning it again changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/WindowsPathRules.h"

namespace {

bool HoldsDotNames(std::string_view path, std::size_t from) {
    while (from <= path.size()) {
        const std::size_t end = std::min(path.find('\\', from), path.size());
        const std::string_view name = path.substr(from, end - from);
        if (name == "." || name == "..") {
            return true;
        }
        from = end + 1;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vantrel::WindowsPathKind;
    using vantrel::fuzz::Check;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = std::min(input.find('\n'), input.size());
    // The folder is full, as the settings file's always is.
    const std::string folder = "C:\\" + std::string(input.substr(0, cut));
    const std::string_view path = input.substr(std::min(cut + 1, input.size()));

    const std::string normal = vantrel::NormalizeWindowsPath(path);
    Check(vantrel::NormalizeWindowsPath(normal) == normal, "cleaning twice changes nothing");

    const auto joined = vantrel::JoinWindowsPath(folder, path);
    const WindowsPathKind kind = vantrel::ClassifyWindowsPath(path);
    if (kind == WindowsPathKind::kDriveAbsolute || kind == WindowsPathKind::kUnc ||
        kind == WindowsPathKind::kDevice) {
        Check(joined && *joined == path, "a full path is kept as it is");
        return 0;
    }
    if (!joined) {
        Check(kind == WindowsPathKind::kDriveRelative && path[0] != 'C' && path[0] != 'c',
              "only another drive's current folder is left to the system");
        return 0;
    }
    Check(joined->size() <= folder.size() + path.size() + 1, "no longer than both together");
    Check(vantrel::ClassifyWindowsPath(*joined) == WindowsPathKind::kDriveAbsolute &&
              joined->compare(0, 3, "C:\\") == 0,
          "the result stays on the folder's drive");
    Check(!HoldsDotNames(*joined, 3), "no . or .. names are left");
    Check(vantrel::NormalizeWindowsPath(*joined) == *joined, "the result is clean");
    Check(vantrel::WindowsLongForm(*joined).compare(0, 4, "\\\\?\\") == 0,
          "the long form of a full path begins with \\\\?\\");
    return 0;
}
