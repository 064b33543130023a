#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel {

// Profile (INI) files read and written the way the Windows private-profile functions do,
// so that one file can be shared with the Windows build:
//  - section and key names match ignoring ASCII case and surrounding blanks;
//  - values lose surrounding blanks and one pair of matching outer quotes ("..." or '...');
//  - the first of duplicated sections is the only one searched, the first of duplicated keys
//    wins; lines starting with ';' are comments; "key" without '=' is not a key;
//  - LF, CRLF and CR line endings read alike, and edits keep the file's own style;
//  - every line not being changed is written back byte for byte.
//
// The class holds a whole file in memory so that many changes cost one atomic replace.
class ProfileFile {
  public:
    struct KeyValue {
        std::string_view name;   // as spelled in the file, blanks trimmed
        std::string_view value;  // as a read returns it, not cut
    };

    // An empty profile that Save() writes to `path`.
    explicit ProfileFile(std::string path);

    // A missing file gives an empty profile. Nothing when the file exists but cannot be
    // read: saving over it would lose what it holds.
    static std::optional<ProfileFile> Load(const std::string& path);
    // `text` taken as the current contents of `path`.
    static ProfileFile FromText(std::string path, std::string_view text);

    const std::string& path() const { return path_; }

    // The value as read, or nothing when the section or key is missing. The view lives
    // until the next change.
    std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;
    // Leading blanks, an optional '-' and decimal digits; text without digits gives 0; a
    // missing key or an empty value gives `defaultValue`. Out-of-range numbers clamp to the
    // int range.
    int GetInt(std::string_view section, std::string_view key, int defaultValue) const;
    // The value (or `defaultValue` when the key is missing) cut to size - 1 bytes, like a
    // read into a buffer of `size` characters.
    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view defaultValue, std::size_t size) const;
    // The keys of `section` in file order, the first of duplicates only, parsed in one pass.
    // The views live until the next change.
    std::vector<KeyValue> Keys(std::string_view section) const;

    // Replaces the value of the key (its first occurrence, keeping the name as spelled), or
    // adds the key after the last key of its section, or adds the section at the end. A value
    // that a read would change (a blank at either end, a pair of outer quotes) is written in
    // double quotes, so every value reads back as itself.
    // Refused (false, nothing changed) when a name or the value holds a line break or NUL,
    // or when a name could not be read back as itself: a key containing '=' or starting
    // with ';' or '[', a section name containing ']'.
    bool SetString(std::string_view section, std::string_view key, std::string_view value);
    // Deletes every key line of `section` (its first occurrence) whose name `remove`
    // picks; comments and blank lines stay. Returns how many lines went.
    std::size_t RemoveKeys(std::string_view section,
                           const std::function<bool(std::string_view name)>& remove);

    bool modified() const { return modified_; }
    // The whole file as it would be saved.
    std::string Text() const;
    // Atomically replaces the file with Text() when anything changed since loading or the
    // last save. False when writing failed; the file on disk then stays as it was.
    bool Save();

  private:
    enum class Eol : std::uint8_t { kNone, kLf, kCrLf, kCr };

    struct Line {
        std::string text;  // without its line break
        Eol eol;
    };

#ifdef _WIN32
    static constexpr Eol kNewFileEol = Eol::kCrLf;
#else
    static constexpr Eol kNewFileEol = Eol::kLf;
#endif

    struct Section {
        std::vector<Line> lines;  // lines[0] is the "[name]" line, except in the preamble
        // Folded key name -> index in `lines` of its first occurrence.
        std::unordered_map<std::string, std::size_t> keys;
        // Where new keys go after: the last key line, or the header when there is none.
        std::size_t lastKey = 0;
    };

    ProfileFile(std::string path, Eol eol);
    const Section* FindSection(std::string_view name) const;

    std::string path_;
    // sections_[0] holds the lines before the first header; nothing there can be looked up.
    std::vector<Section> sections_;
    std::unordered_map<std::string, std::size_t> sectionIndex_;  // folded name -> first
    Eol eol_;  // used for new lines: the file's first line break, or the platform's own
    bool modified_ = false;
};

// Parses an integer value as ProfileFile::GetInt does; `value` is already read.
int ParseProfileInt(std::string_view value, int defaultValue);

}  // namespace vantrel
