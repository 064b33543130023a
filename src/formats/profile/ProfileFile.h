#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "formats/profile/ProfileFileText.h"
#include "platform/ByteSource.h"
#include "platform/ErrorOr.h"

namespace vantrel {

// A settings file larger than this is refused rather than read: offsets into it are 32 bits,
// and what it costs to hold stays bounded.
inline constexpr std::size_t kMaxProfileFileSize = std::size_t{256} << 20;
// Windows reads a number through a buffer of this many characters.
inline constexpr std::size_t kProfileIntBufferSize = 30;

class ProfileFile;

// What reading a profile file gave: the file, or why it could not be read.
struct ProfileRead;

// Profile (INI) files read and written the way the Windows private-profile functions do,
// so that one file can be shared with the Windows build:
//  - blanks are spaces, tabs, vertical tabs, form feeds and 0x1A (the DOS end-of-file mark);
//  - section and key names match ignoring ASCII case and surrounding blanks;
//  - a section name runs from '[' to the last ']' of its line; "[name" without one is no
//    header;
//  - values lose surrounding blanks and one pair of matching outer quotes ("..." or '...');
//  - the first of duplicated sections is the only one searched, the first of duplicated keys
//    wins; lines starting with ';' are comments; "key" without '=' is not a key;
//  - LF, CRLF and CR line endings read alike, and edits keep the file's own style;
//  - a file in UTF-16 (LE or BE, with its byte-order mark) or UTF-8 with a mark reads as
//    UTF-8 and is written back in its own encoding; other files are bytes as they are;
//    buffer sizes count UTF-16 code units in the first, bytes in the others;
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
    // Reads `source` whole as the contents of `path`; for tests that hand in a source
    // that fails.
    static ProfileRead Read(std::string path, const ByteSource& source);
    // Read(path), without the reason.
    static std::optional<ProfileFile> Load(const std::string& path);
    // `bytes` taken as the current contents of `path`.
    static ProfileFile FromText(std::string path, std::string_view bytes);

    const std::string& path() const { return path_; }
    ProfileEncoding encoding() const { return encoding_; }

    // The value as read, or nothing when the section or key is missing. The view lives
    // until the next change; it holds any NUL the file holds.
    std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;
    // As Windows reads a number: the value as read into a buffer of kProfileIntBufferSize
    // characters, then leading blanks and control characters, one '+' or '-', an optional
    // "0x", "0o" or "0b", digits up to the first other character, taken modulo 2^32 as a
    // signed 32-bit number; text without digits gives 0; a missing key or an empty value
    // gives `defaultValue`.
    int GetInt(std::string_view section, std::string_view key, int defaultValue) const;
    // The value read into a buffer of `size` characters as Windows does it: cut to size - 1
    // characters (bytes in a file without a byte-order mark) and never inside a letter,
    // the outer quotes dropped, and a quoted value that just fits losing its last letter
    // too. A NUL ends the value, as the system's C strings end there. A missing key gives
    // `defaultValue` without its trailing spaces, cut alike.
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
    // last save. Why not when writing failed; the file on disk then stays as it was.
    ErrorOr<> Save();

  private:
    enum class Eol : std::uint8_t { kNone, kLf, kCrLf, kCr };
    enum class Kind : std::uint8_t { kOther, kSection, kKey };

    // A line without its break: a view into text_ up to the next line's start, or for a line
    // made here, a string of owned_. 8 bytes, as a file of short keys has one per few bytes;
    // a run of lines that are neither keys nor headers is one line here.
    struct Line {
        std::uint32_t begin = 0;   // offset in text_, or for an added line its index in owned_
        Eol eol = Eol::kNone;      // as written
        Eol readEol = Eol::kNone;  // as read: what lies between this line and the next
        Kind kind = Kind::kOther;
        bool removed = false;
    };
    static_assert(sizeof(Line) == 8);

    // The first section of each name; later ones with the same name are only lines.
    struct Section {
        // Its "[name]" line in lines_ and the line after which added keys go: its last key,
        // or the header. A section added here (its index from originalSections_ on) has all
        // its lines, header included, in added_. Where its lines end is found when needed.
        std::uint32_t header = 0;
        std::uint32_t anchor = 0;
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
    static ProfileRead ReadAll(std::string path, const ByteSource& source);
    void Parse();
    // Every line of the text with its start, its break and what it is.
    template <typename Visit>
    void ForEachTextLine(Visit visit) const;

    std::string_view LineText(const Line& line) const;
    bool IsNew(std::uint32_t section) const {
        return section >= originalSections_;
    }
    // The line after the last of a section read: the next header, or the end of the file.
    std::uint32_t SectionEnd(std::uint32_t section) const;
    const Line& At(std::uint32_t section, std::uint32_t ref) const;
    Line& At(std::uint32_t section, std::uint32_t ref);
    std::optional<std::uint32_t> FindSection(std::string_view name) const;
    std::string_view SectionName(std::uint32_t section) const;
    // Puts the last section, named `name`, into the table of names, growing it first where
    // needed.
    void IndexSection(std::uint32_t section, std::string_view name);
    const Index& KeyIndex(std::uint32_t section) const;
    std::optional<std::uint32_t> FindKey(std::uint32_t section, std::string_view key) const;
    // The value as it stands in the file: trimmed, still quoted.
    std::optional<std::string_view> FindStored(std::string_view section,
                                               std::string_view key) const;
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
    std::vector<Line> lines_;                  // every line read, in order
    std::deque<Section> sections_;             // grows without a copy of all that came before
    std::vector<std::uint32_t> sectionSlots_;  // open addressing: section + 1
    std::map<std::uint32_t, std::vector<Line>> added_;  // per section, in order
    std::deque<std::string> owned_;  // a deque keeps short strings where they are
    std::unordered_map<std::uint32_t, std::uint32_t> replaced_;  // line of lines_ -> owned_
    mutable std::unordered_map<std::uint32_t, Index> keyIndex_;
    mutable std::unordered_map<std::uint32_t, std::uint32_t> sectionEnds_;
    std::uint32_t originalSections_ = 0;  // sections read; the later ones were added
    Eol eol_ =
        kNewFileEol;  // used for new lines: the file's first line break, or the platform's own
    bool modified_ = false;
};

struct ProfileRead {
    std::optional<ProfileFile> file;
    std::string reason;     // why not, when there is no file
    std::error_code error;  // the system's reason, where it gave one
};

// Parses an integer value as ProfileFile::GetInt does; `value` is already read.
int ParseProfileInt(std::string_view value, int defaultValue);

}  // namespace vantrel
