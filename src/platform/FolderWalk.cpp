#include "platform/FolderWalk.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>

#include "platform/FolderBackend.h"
#include "platform/Path.h"

namespace vantrel {

namespace {

// Folds ASCII letters alone, whatever the locale, so the bytes of a multi-byte UTF-8 character
// pass through unchanged.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Negative, zero or positive as a sorts before, with or after b.
int NaturalCompare(std::string_view a, std::string_view b) {
    // The two positions move separately because equal numbers may differ in length, as in "a007"
    // and "a7".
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
            // An all-zero run makes find_first_not_of return npos, which std::min clamps to the
            // size, so "000" and "0" both become empty and equal. With leading zeros gone, the
            // longer run is the larger number ("10" beats "9") and runs of one length compare as
            // text. Nothing is converted to an integer, so long runs can't overflow.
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
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII even where char is signed.
        const auto x = static_cast<unsigned char>(Lower(a[i]));
        const auto y = static_cast<unsigned char>(Lower(b[j]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
        ++i;
        ++j;
    }
    // One name ran out while all before it matched; the one with text left sorts later, "Game"
    // before "Game 2".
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
        const auto facts = LookAt(root);
        if (!facts || facts->kind != ItemKind::kFolder) {
            listing_.problems.push_back("Can't read folder " + root + ".");
            return;
        }
        root_ = ResolvedFolder(root);
        visited_.insert(Key(facts->identity));
        Visit(root, 0);
    }

  private:
    static std::pair<std::uint64_t, std::uint64_t> Key(const FileIdentity& identity) {
        return {identity.device, identity.file};
    }

    // Whether a link's folder lies inside the walked one; never when either does not resolve.
    bool Inside(const std::string& link) const {
        const auto resolved = ResolvedFolder(link);
        if (!root_ || !resolved || resolved->compare(0, root_->size(), *root_) != 0) {
            return false;
        }
        return resolved->size() == root_->size() || root_->back() == kPathSeparator ||
               (*resolved)[root_->size()] == kPathSeparator;
    }

    void Visit(const std::string& folder, int depth) {
        // One name past the limit tells that the folder holds more.
        auto names = FolderNames(folder, kMaxFolderEntries - seen_ + 1);
        if (!names) {
            listing_.problems.push_back("Can't read folder " + folder + ".");
            return;
        }
        const bool last = seen_ + names->size() > kMaxFolderEntries;
        if (last) {
            // What was found is kept: as many of this folder's names as the limit leaves.
            names->resize(kMaxFolderEntries - seen_);
            listing_.reachedLimit = true;
        }
        seen_ += names->size();
        std::sort(names->begin(), names->end(), NaturalLess);
        for (const std::string& name : *names) {
            if (listing_.reachedLimit && !last) {
                return;
            }
            const std::string path = JoinPath(folder, name);
            const auto facts = LookAt(path);
            if (!facts) {
                continue;
            }
            if (facts->kind == ItemKind::kFolder) {
                // At the limit no folder is entered: its files would lie beyond it.
                if (!last) {
                    EnterFolder(path, *facts, depth + 1);
                }
            } else if (facts->kind == ItemKind::kFile && wanted_(name)) {
                listing_.files.push_back(path);
            }
        }
    }

    void EnterFolder(const std::string& path, const ItemFacts& facts, int depth) {
        // A link that leads out of the folder, or back to one already walked, is not taken.
        // Some network shares number no file (0): there the depth bound ends a loop.
        if ((facts.link && !Inside(path)) ||
            (facts.identity.file != 0 && !visited_.insert(Key(facts.identity)).second)) {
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
    std::optional<std::string> root_;  // resolved
    std::set<std::pair<std::uint64_t, std::uint64_t>> visited_;
    std::size_t seen_ = 0;
};

}  // namespace

bool IsFolder(const std::string& path) {
    const auto facts = LookAt(path);
    return facts && facts->kind == ItemKind::kFolder;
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
