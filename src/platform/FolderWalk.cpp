#include "platform/FolderWalk.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "platform/Path.h"
#include "platform/Utf8.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Negative, zero or positive as a sorts before, with or after b.
int NaturalCompare(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            std::size_t iEnd = i;
            std::size_t jEnd = j;
            while (iEnd < a.size() && IsDigit(a[iEnd])) {
                ++iEnd;
            }
            while (jEnd < b.size() && IsDigit(b[jEnd])) {
                ++jEnd;
            }
            std::string_view x = a.substr(i, iEnd - i);
            std::string_view y = b.substr(j, jEnd - j);
            x.remove_prefix(std::min(x.find_first_not_of('0'), x.size()));
            y.remove_prefix(std::min(y.find_first_not_of('0'), y.size()));
            if (x.size() != y.size()) {
                return x.size() < y.size() ? -1 : 1;
            }
            if (const int order = x.compare(y); order != 0) {
                return order;
            }
            i = iEnd;
            j = jEnd;
            continue;
        }
        const auto x = static_cast<unsigned char>(Lower(a[i]));
        const auto y = static_cast<unsigned char>(Lower(b[j]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) {
        return i < a.size() ? 1 : -1;
    }
    return 0;
}

class Walker {
  public:
    Walker(const std::function<bool(std::string_view)>& wanted, FolderListing& listing)
        : wanted_(wanted), listing_(listing) {}

    void Walk(const std::string& root) {
        std::error_code ec;
        root_ = fs::weakly_canonical(PathFromUtf8(root), ec);
        if (ec) {
            listing_.problems.push_back("Can't read folder " + root + ".");
            return;
        }
        visited_.insert(root_);
        Visit(root, 0);
    }

  private:
    bool Inside(const fs::path& canonical) const {
        const auto [rootEnd, at] =
            std::mismatch(root_.begin(), root_.end(), canonical.begin(), canonical.end());
        return rootEnd == root_.end();
    }

    void Visit(const std::string& folder, int depth) {
        std::vector<std::string> names;
        std::error_code ec;
        for (fs::directory_iterator it(PathFromUtf8(folder), ec), end; !ec && it != end;
             it.increment(ec)) {
            if (++seen_ > kMaxFolderEntries) {
                // What was found is kept: this folder's names so far, in their order.
                listing_.reachedLimit = true;
                break;
            }
            names.push_back(Utf8FromPath(it->path().filename()));
        }
        if (ec) {
            listing_.problems.push_back("Can't read folder " + folder + ".");
        }
        std::sort(names.begin(), names.end(), NaturalLess);
        const bool last = listing_.reachedLimit;
        for (const std::string& name : names) {
            if (listing_.reachedLimit && !last) {
                return;
            }
            const std::string path = JoinPath(folder, name);
            const fs::path native = PathFromUtf8(path);
            std::error_code statusEc;
            const auto status = fs::status(native, statusEc);
            if (statusEc) {
                continue;
            }
            if (fs::is_directory(status)) {
                // At the limit no folder is entered: its files would lie beyond it.
                if (!last) {
                    EnterFolder(path, native, depth + 1);
                }
            } else if (fs::is_regular_file(status) && wanted_(name)) {
                listing_.files.push_back(path);
            }
        }
    }

    void EnterFolder(const std::string& path, const fs::path& native, int depth) {
        std::error_code ec;
        const fs::path canonical = fs::canonical(native, ec);
        // A link that leads out of the folder, or back to one already walked, is not taken.
        if (ec || !Inside(canonical) || !visited_.insert(canonical).second) {
            return;
        }
        if (depth > kMaxFolderDepth) {
            listing_.problems.push_back("Left out folder " + path + ": it lies more than " +
                                        std::to_string(kMaxFolderDepth) + " folders deep.");
            return;
        }
        Visit(path, depth);
    }

    const std::function<bool(std::string_view)>& wanted_;
    FolderListing& listing_;
    fs::path root_;
    std::set<fs::path> visited_;
    std::size_t seen_ = 0;
};

}  // namespace

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(PathFromUtf8(path), ec);
}

bool NaturalLess(std::string_view a, std::string_view b) {
    const int order = NaturalCompare(a, b);
    // Names equal but for case or leading zeros still get one order.
    return order != 0 ? order < 0 : a < b;
}

FolderListing ListFolder(const std::string& folder,
                         const std::function<bool(std::string_view name)>& wanted) {
    FolderListing listing;
    Walker(wanted, listing).Walk(folder);
    return listing;
}

}  // namespace vantrel
