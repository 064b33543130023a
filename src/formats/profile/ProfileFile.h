#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/profile/ProfileFileText.h"

namespace vantrel {

// A settings file larger than this is refused rather than read: offsets into it are 32 bits,
// and what it costs to hold stays bounded.
inline constexpr std::size_t kMaxProfileFileSize = std::size_t{256} << 20;

class ProfileFile;

// What reading a profile file gave: the file, or why it could not be read.
struct ProfileRead;

// Profile (INI) files read and written the way the Windows private-profile functions do,
// so that one file can be shared with the Windows build:
//  - section and key names match ignoring ASCII case and surrounding blanks;
//  - values lose surrounding blanks and one pair of matching outer quotes ("..." or '...');
//  - the first of duplicated sections is the only one searched, the first of duplicated keys
//    wins; lines starting with ';' are comments; "key" without '=' is not a key;
//  - LF, CRLF and CR line endings read alike, and edits keep the file's own style;
//  - a file in UTF-16 (LE or BE, with its byte-order mark) or UTF-8 with a mark reads as
//    UTF-8 and is written back in its own encoding; other files are bytes as they are;
//  - every line not being changed is written back byte for byte.
//
// The file is read once into one buffer; lines are views into it, and a change keeps only
// the lines it makes, so many changes cost one atomic replace and no copy of the rest.
class ProfileFile {
  public:
    struct KeyValue {
        std::string_view name;   // as spelled in the file, blanks trimmed
        std::string_view value;  // as a read returns it, not cut
    };

    // An empty profile that Save() writes to `path`.
    explicit ProfileFile(std::string path);

    // A missing file gives an empty profile; a file that exists but cannot be read (or is
    // larger than kMaxProfileFileSize) gives the reason: saving over it would lose it.
    static ProfileRead Read(const std::string& path);
    // Reads `stream` to its end as the contents of `path`; for tests that hand in a stream
    // that fails.
    static ProfileRead Read(std::string path, std::FILE* stream);
    // Read(path), without the reason.
    static std::optional<ProfileFile> Load(const std::string& path);
    // `bytes` taken as the current contents of `path`.
    static ProfileFile FromText(std::string path, std::string_view bytes);

    const std::string& path() const { return path_; }
    ProfileEncoding encoding() const { return encoding_; }

    // The value as read, or nothing when the section or key is missing. The view lives
    // until the next change.
    std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;
    // As Windows reads a number: leading blanks and control characters, one '+' or '-', an
    // optional "0x", "0o" or "0b", digits up to the first other character, taken modulo 2^32
    // as a signed 32-bit number; text without digits gives 0; a missing key or an empty
    // value gives `defaultValue`.
    int GetInt(std::string_view section, std::string_view key, int defaultValue) const;
    // The value (or `defaultValue` when the key is missing) cut to size - 1 bytes, like a
    // read into a buffer of `size` characters.
    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view defaultValue, std::size_t size) const;
    // The keys of `section` in file order, the first of duplicates only. The views live
    // until the next change; `visit` must not change the file.
    void ForEachKey(
        std::string_view section,
        const std::function<void(std::string_view name, std::string_view value)>& visit) const;
    // ForEachKey into a list.
    std::vector<KeyValue> Keys(std::string_view section) const;

    // Replaces the value of the key (its first occurrence, keeping the name as spelled), or
    // adds the key after the last key of its section, or adds the section at the end. A value
    // that a read would change (a blank at either end, a pair of outer quotes) is written in
    // double quotes, so every value reads back as itself.
    // Refused (false, nothing changed) when a name or the value holds a line break or NUL,
    // when a name could not be read back as itself: a key containing '=' or starting
    // with ';' or '[', a section name containing ']'; and, in a UTF-16 file or one marked
    // as UTF-8, when a name or the value is not UTF-8.
    bool SetString(std::string_view section, std::string_view key, std::string_view value);
    // Deletes every key line of `section` (its first occurrence) whose name `remove`
    // picks; comments and blank lines stay. Returns how many lines went.
    std::size_t RemoveKeys(std::string_view section,
                           const std::function<bool(std::string_view name)>& remove);

    bool modified() const { return modified_; }
    // The whole file, in its own encoding, as it would be saved.
    std::string Text() const;
    // Atomically replaces the file with Text() when anything changed since loading or the
    // last save. False when writing failed; the file on disk then stays as it was.
    bool Save();

  private:
    enum class Eol : std::uint8_t { kNone, kLf, kCrLf, kCr };
    enum class Kind : std::uint8_t { kOther, kSection, kKey };

    // A line without its break: a view into text_, or for a line made here, a string of
    // owned_. 12 bytes, as a file of short keys has one per few bytes.
    struct Line {
        std::uint32_t begin = 0;  // offset in text_, or index in owned_
        std::uint32_t size = 0;   // in text_ only
        Eol eol = Eol::kNone;
        Kind kind = Kind::kOther;
        bool owned = false;
        bool removed = false;
    };

    // The first section of each name; later ones with the same name are only lines.
    struct Section {
        // Its "[name]" line in lines_, the end of its lines there, and the line after which
        // added keys go: its last key, or the header. A section added here has all its lines,
        // header included, in added_.
        std::uint32_t header = 0;
        std::uint32_t end = 0;
        std::uint32_t anchor = 0;
        bool isNew = false;
    };

    // Open addressing over line references (plus one; zero is free), built when first needed.
    struct Index {
        std::vector<std::uint32_t> cells;
        std::size_t used = 0;
        bool duplicates = false;  // some key name came more than once
    };

#ifdef _WIN32
    static constexpr Eol kNewFileEol = Eol::kCrLf;
#else
    static constexpr Eol kNewFileEol = Eol::kLf;
#endif
    // A key line is named by its index in lines_, or with this bit, in the section's added_.
    static constexpr std::uint32_t kAddedBit = 0x80000000U;

    ProfileFile(std::string path, ProfileText text);
    static ProfileRead ReadAll(std::string path, std::FILE* stream);
    void Parse();

    std::string_view LineText(const Line& line) const;
    const Line& At(std::uint32_t section, std::uint32_t ref) const;
    Line& At(std::uint32_t section, std::uint32_t ref);
    std::optional<std::uint32_t> FindSection(std::string_view name) const;
    std::string_view SectionName(std::uint32_t section) const;
    const Index& KeyIndex(std::uint32_t section) const;
    std::optional<std::uint32_t> FindKey(std::uint32_t section, std::string_view key) const;
    void AddToIndex(Index& index, std::uint32_t section, std::uint32_t ref, std::string_view name,
                    std::size_t hash) const;
    template <typename Visit>
    void ForEachLine(std::uint32_t section, Visit visit) const;
    Line* LastLine(std::uint32_t section);
    Line* LastLineOfFile();
    std::uint32_t Own(std::string text);
    void Emit(const std::function<void(std::string_view)>& out) const;

    std::string path_;
    ProfileEncoding encoding_ = ProfileEncoding::kBytes;
    std::string text_;       // the file as read (8-bit) or its UTF-8 (UTF-16)
    std::size_t start_ = 0;  // after a UTF-8 byte-order mark
    std::string oddByte_;
    std::vector<Line> lines_;  // every line read, in order
    std::vector<Section> sections_;
    std::vector<std::uint32_t> sectionSlots_;           // open addressing: section + 1
    std::map<std::uint32_t, std::vector<Line>> added_;  // per section, in order
    std::deque<std::string> owned_;  // a deque keeps short strings where they are
    mutable std::unordered_map<std::uint32_t, Index> keyIndex_;
    std::uint32_t originalSections_ = 0;
    Eol eol_ =
        kNewFileEol;  // used for new lines: the file's first line break, or the platform's own
    bool modified_ = false;
};

struct ProfileRead {
    std::optional<ProfileFile> file;
    std::string reason;  // why not, when there is no file
};

// Parses an integer value as ProfileFile::GetInt does; `value` is already read.
int ParseProfileInt(std::string_view value, int defaultValue);

}  // namespace vantrel
