/*
 * Reads a settings file of [section] headers and key=value lines and edits it so that untouched
 * lines, comments and line breaks included, come out as they went in. FromText() splits the text
 * into lines, each with its own break, groups them into sections and indexes names in lower case,
 * the first of duplicates winning. Lookups go through that index and parse the stored line again.
 * SetString() and RemoveKeys() change the lines, keep the index in step and set modified_; Save()
 * writes Text() through an AtomicFile only when that is set.
 */
#include "platform/ProfileFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/File.h"

namespace vantrel {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A plain loop: find_first_of calls memchr once per character.
std::size_t FindLineBreak(std::string_view text, std::size_t from = 0) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            return i;
        }
    }
    return std::string_view::npos;
}

bool HasLineBreakOrNul(std::string_view text) {
    for (const char c : text) {
        if (c == '\n' || c == '\r' || c == '\0') {
            return true;
        }
    }
    return false;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Names compare ignoring ASCII case only, whatever the locale says.
std::string Fold(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

// Takes off one pair of matching outer quotes and no more: ""a"" gives "a", while a lone quote or
// an unmatched pair stays as it is.
std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// What to write so that a read gives `value` back: reading trims blanks at either end and
// strips one pair of outer quotes, so a value that would lose either goes inside one more
// pair of double quotes, which is how Windows' own files keep such values too.
std::string Stored(std::string_view value) {
    const bool blankAtAnEnd = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
    const bool quoted = Unquote(value).size() != value.size();
    if (!blankAtAnEnd && !quoted) {
        return std::string(value);
    }
    // Quotes inside need no escape, because a read strips the outer pair only: the value "a" is
    // stored as ""a"" and comes back as "a".
    std::string text = "\"";
    text.append(value).push_back('"');
    return text;
}

enum class Kind { kOther, kSection, kKey };

// The views point into the text given to Classify(), so they last only as long as that line stays
// unchanged.
struct Parsed {
    Kind kind = Kind::kOther;
    std::string_view name;   // trimmed; a view into the line
    std::string_view value;  // trimmed, still quoted
};

Parsed Classify(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() == ';') {
        return {};
    }
    if (line.front() == '[') {
        line.remove_prefix(1);
        // Whatever follows the closing bracket is ignored; an unclosed one runs to the end.
        return {Kind::kSection, Trim(line.substr(0, line.find(']'))), {}};
    }
    // The first '=' divides the line, so a value may hold more of them: "a = b=c" is the key a
    // with the value b=c.
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) {
        return {};
    }
    return {Kind::kKey, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
}

}  // namespace

ProfileFile::ProfileFile(std::string path) : ProfileFile(std::move(path), kNewFileEol) {}

// Section 0 is there from the start and holds the lines before the first header. It is not in
// sectionIndex_, so no lookup or edit by name reaches it, and sections_.back() is valid even for
// an empty file.
ProfileFile::ProfileFile(std::string path, Eol eol)
    : path_(std::move(path)), sections_(1), eol_(eol) {}

std::optional<ProfileFile> ProfileFile::Load(const std::string& path) {
    // Cleared so that an ENOENT left by an earlier call is not taken for this one's.
    errno = 0;
    const FilePtr file = OpenForReading(path);
    if (!file) {
        if (errno == ENOENT) {
            // A missing file is an empty profile, not a failure; other errors are, so that a file
            // which exists but cannot be read is not mistaken for an empty one.
            return ProfileFile(path);
        }
        return std::nullopt;
    }
    std::string text;
    constexpr std::size_t kChunk = 64 * 1024;
    for (;;) {
        const std::size_t used = text.size();
        // The text grows by a whole chunk, then is cut back to what was read. A short read means
        // the end or an error, which ferror() tells apart after the loop.
        text.resize(used + kChunk);
        const std::size_t got = std::fread(text.data() + used, 1, kChunk, file.get());
        text.resize(used + got);
        if (got < kChunk) {
            break;
        }
    }
    // A folder opens fine on some systems and only fails here.
    if (std::ferror(file.get()) != 0) {
        return std::nullopt;
    }
    return FromText(path, text);
}

ProfileFile ProfileFile::FromText(std::string path, std::string_view text) {
    ProfileFile file(std::move(path));
    // The first line break found sets the style for lines added later; lines already there keep
    // their own, even in a file that mixes them.
    if (const auto brk = FindLineBreak(text); brk != std::string_view::npos) {
        if (text[brk] == '\n') {
            file.eol_ = Eol::kLf;
        } else {
            file.eol_ = brk + 1 < text.size() && text[brk + 1] == '\n' ? Eol::kCrLf : Eol::kCr;
        }
    }

    std::size_t current = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const bool firstLine = pos == 0;
        Line line;
        const auto end = FindLineBreak(text, pos);
        if (end == std::string_view::npos) {
            // A last line without a break is marked kNone, so Text() does not add one.
            line = {std::string(text.substr(pos)), Eol::kNone};
            pos = text.size();
        } else {
            line.text = std::string(text.substr(pos, end - pos));
            if (text[end] == '\n') {
                line.eol = Eol::kLf;
                pos = end + 1;
            } else if (end + 1 < text.size() && text[end + 1] == '\n') {
                line.eol = Eol::kCrLf;
                pos = end + 2;
            } else {
                line.eol = Eol::kCr;
                pos = end + 1;
            }
        }

        std::string_view view = line.text;
        // Only the view skips the byte order mark. It stays in the stored line and is written
        // back, while a header right behind it is still recognised.
        if (firstLine && view.starts_with(kUtf8Bom)) {
            view.remove_prefix(kUtf8Bom.size());
        }
        const Parsed parsed = Classify(view);
        if (parsed.kind == Kind::kSection) {
            current = file.sections_.size();
            file.sections_.emplace_back();
            // emplace() keeps the first entry, so when a section name comes twice, lookups see
            // only the first. The second still gets its own Section, and its lines are written
            // back in place.
            file.sectionIndex_.emplace(Fold(parsed.name), current);
        } else if (parsed.kind == Kind::kKey && current != 0) {
            Section& section = file.sections_[current];
            // The index is taken before the line itself is added below. A duplicate key leaves the
            // first one's index alone but still moves lastKey, which marks where new keys go.
            section.keys.emplace(Fold(parsed.name), section.lines.size());
            section.lastKey = section.lines.size();
        }
        file.sections_[current].lines.push_back(std::move(line));
    }
    return file;
}

// The pointer leads into sections_, so adding a section may make it invalid.
const ProfileFile::Section* ProfileFile::FindSection(std::string_view name) const {
    const auto found = sectionIndex_.find(Fold(Trim(name)));
    return found == sectionIndex_.end() ? nullptr : &sections_[found->second];
}

std::optional<std::string_view> ProfileFile::Find(std::string_view section,
                                                  std::string_view key) const {
    const Section* found = FindSection(section);
    if (found == nullptr) {
        return std::nullopt;
    }
    const auto line = found->keys.find(Fold(Trim(key)));
    if (line == found->keys.end()) {
        return std::nullopt;
    }
    // The view points into the stored line: it must not be used after a SetString() or
    // RemoveKeys() that changes the profile.
    return Unquote(Classify(found->lines[line->second].text).value);
}

int ProfileFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
    const auto value = Find(section, key);
    // A key that is there but has an empty value gives the default too, through ParseProfileInt().
    return value ? ParseProfileInt(*value, defaultValue) : defaultValue;
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key,
                                   std::string_view defaultValue, std::size_t size) const {
    if (size == 0) {
        return {};
    }
    const std::string_view value = Find(section, key).value_or(defaultValue);
    // The size counts a terminating NUL, as for a C buffer: a size of 5 cuts "abcdef" to "abcd".
    // The default is cut the same way.
    return std::string(value.substr(0, size - 1));
}

std::vector<ProfileFile::KeyValue> ProfileFile::Keys(std::string_view section) const {
    std::vector<KeyValue> keys;
    const Section* found = FindSection(section);
    if (found == nullptr) {
        return keys;
    }
    keys.reserve(found->keys.size());
    for (std::size_t i = 1; i < found->lines.size(); ++i) {
        const Parsed parsed = Classify(found->lines[i].text);
        if (parsed.kind != Kind::kKey) {
            continue;
        }
        // Later duplicates are invisible to a lookup, so they are left out here too.
        const auto first = found->keys.find(Fold(parsed.name));
        if (first != found->keys.end() && first->second == i) {
            keys.push_back({parsed.name, Unquote(parsed.value)});
        }
    }
    return keys;
}

bool ProfileFile::SetString(std::string_view section, std::string_view key,
                            std::string_view value) {
    // A line break would let a value write another key; NUL ends the string on Windows.
    if (HasLineBreakOrNul(section) || HasLineBreakOrNul(key) || HasLineBreakOrNul(value)) {
        return false;
    }
    // Names are trimmed as a read trims them, so that what is written is found again.
    section = Trim(section);
    key = Trim(key);
    // These names would not read back: a ']' ends the header early, a '=' ends the key early, and
    // a key starting with ';' or '[' makes its line a comment or a header.
    if (section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos ||
        key.starts_with(';') || key.starts_with('[')) {
        return false;
    }

    const std::string stored = Stored(value);
    std::string foldedKey = Fold(key);
    const auto found = sectionIndex_.find(Fold(section));
    if (found == sectionIndex_.end()) {
        // Real sections always hold their header, so the last line is in the last section.
        std::vector<Line>& tail = sections_.back().lines;
        Eol finalEol = eol_;
        // This is empty only when the file has no lines at all; the new section then starts
        // without a blank line before it.
        if (!tail.empty()) {
            // The file's missing final line break moves to the new last line.
            if (tail.back().eol == Eol::kNone) {
                tail.back().eol = eol_;
                finalEol = Eol::kNone;
            }
            // Only for people reading the file; it parses the same without.
            if (!Trim(tail.back().text).empty()) {
                tail.push_back({std::string(), eol_});
            }
        }
        Section added;
        std::string header = "[";
        header.append(section).append("]");
        std::string line(key);
        line.append("=").append(stored);
        added.lines.push_back({std::move(header), eol_});
        added.lines.push_back({std::move(line), finalEol});
        added.keys.emplace(std::move(foldedKey), 1);
        added.lastKey = 1;
        // The size before push_back() is the index the new section gets.
        sectionIndex_.emplace(Fold(section), sections_.size());
        sections_.push_back(std::move(added));
        modified_ = true;
        return true;
    }

    Section& target = sections_[found->second];
    // With duplicate keys this is the first one, the same that Find() reads.
    if (const auto existing = target.keys.find(foldedKey); existing != target.keys.end()) {
        Line& line = target.lines[existing->second];
        // The parsed name is a view into line.text, so the pointer difference is the offset where
        // it ends. For "  Name = old" that is 6, and setting new gives "  Name=new": the blanks
        // around '=' go.
        const Parsed parsed = Classify(line.text);
        // Keep everything up to the end of the name: indentation and spelling stay.
        const auto nameEnd =
            static_cast<std::size_t>(parsed.name.data() + parsed.name.size() - line.text.data());
        std::string text;
        text.reserve(nameEnd + 1 + stored.size());
        text.append(line.text, 0, nameEnd);
        text.push_back('=');
        text.append(stored);
        // Setting the value already there in the same form leaves modified_ alone, so Save() need
        // not write.
        if (text != line.text) {
            line.text = std::move(text);
            modified_ = true;
        }
        return true;
    }

    // After the last key rather than at the very end, so trailing blank lines and comments
    // stay between this section and the next. Only non-key lines move, so indices hold.
    const std::size_t at = target.lastKey + 1;
    // In a section without keys lastKey is 0, the header, and the new key goes right below it. The
    // reference is used only before the insert, which may move the lines.
    Line& previous = target.lines[target.lastKey];
    Eol eol = eol_;
    // The file's last line had no break: it gets one now, and the new line ends the file without
    // one instead.
    if (previous.eol == Eol::kNone) {
        previous.eol = eol_;
        eol = Eol::kNone;
    }
    std::string text;
    text.reserve(key.size() + 1 + stored.size());
    text.append(key);
    text.push_back('=');
    text.append(stored);
    target.lines.insert(target.lines.begin() + static_cast<std::ptrdiff_t>(at),
                        Line{std::move(text), eol});
    target.keys.emplace(std::move(foldedKey), at);
    target.lastKey = at;
    modified_ = true;
    return true;
}

// Asks `remove` about every key line of the section, later duplicates included, with the name as
// it is spelled in the file. Of sections with the same name only the first is touched.
std::size_t ProfileFile::RemoveKeys(std::string_view section,
                                    const std::function<bool(std::string_view name)>& remove) {
    const auto found = sectionIndex_.find(Fold(Trim(section)));
    if (found == sectionIndex_.end()) {
        return 0;
    }
    Section& target = sections_[found->second];
    const Eol lastEol = target.lines.back().eol;
    std::vector<Line> kept;
    kept.reserve(target.lines.size());
    kept.push_back(std::move(target.lines.front()));
    std::size_t removed = 0;
    for (std::size_t i = 1; i < target.lines.size(); ++i) {
        const Parsed parsed = Classify(target.lines[i].text);
        if (parsed.kind == Kind::kKey && remove(parsed.name)) {
            ++removed;
            continue;
        }
        kept.push_back(std::move(target.lines[i]));
    }
    if (removed == 0) {
        // The lines were moved out one by one, so they must go back even when none was removed.
        target.lines = std::move(kept);
        return 0;
    }
    // A removed last line of the file took the missing final line break with it.
    if (lastEol == Eol::kNone) {
        kept.back().eol = Eol::kNone;
    }
    target.lines = std::move(kept);
    // Removal shifts the line numbers, so the index is built anew. When the first of two
    // duplicates went and the other stayed, lookups now find the other.
    target.keys.clear();
    target.lastKey = 0;
    for (std::size_t i = 1; i < target.lines.size(); ++i) {
        const Parsed parsed = Classify(target.lines[i].text);
        if (parsed.kind == Kind::kKey) {
            target.keys.emplace(Fold(parsed.name), i);
            target.lastKey = i;
        }
    }
    modified_ = true;
    return removed;
}

std::string ProfileFile::Text() const {
    const auto breakOf = [](Eol eol) -> std::string_view {
        switch (eol) {
            case Eol::kLf:
                return "\n";
            case Eol::kCrLf:
                return "\r\n";
            case Eol::kCr:
                return "\r";
            case Eol::kNone:
                break;
        }
        return {};
    };
    std::size_t size = 0;
    for (const Section& section : sections_) {
        for (const Line& line : section.lines) {
            // Two bytes cover the longest line break, so the one reserve() below is enough.
            size += line.text.size() + 2;
        }
    }
    std::string text;
    text.reserve(size);
    for (const Section& section : sections_) {
        for (const Line& line : section.lines) {
            text.append(line.text);
            text.append(breakOf(line.eol));
        }
    }
    return text;
}

bool ProfileFile::Save() {
    // An unchanged profile touches nothing on disk, so loading a missing file and saving it does
    // not create one.
    if (!modified_) {
        return true;
    }
    auto file = AtomicFile::Create(path_);
    if (!file) {
        return false;
    }
    const std::string text = Text();
    if (!WriteAll(file->get(), text.data(), text.size()) || !file->Commit()) {
        return false;  // the AtomicFile removes its temporary on the way out
    }
    // Cleared only after the commit, so that a failed Save() can be tried again.
    modified_ = false;
    return true;
}

// Reads blanks, an optional '-' and the digits up to the first other character: "12abc" gives 12,
// "-5" gives -5. Only an empty value gives the default; text without leading digits, "abc" or
// "+5", gives 0.
int ParseProfileInt(std::string_view value, int defaultValue) {
    if (value.empty()) {
        return defaultValue;
    }
    std::size_t i = 0;
    while (i < value.size() && IsBlank(value[i])) {
        ++i;
    }
    const bool negative = i < value.size() && value[i] == '-';
    if (negative) {
        ++i;
    }
    // Saturate one past INT_MAX so both ends of the range clamp without overflow.
    constexpr long long kCap = static_cast<long long>(INT_MAX) + 1;
    long long magnitude = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (value[i] - '0');
        // Capping after each digit keeps the next multiplication far within long long, however
        // many digits follow.
        if (magnitude > kCap) {
            magnitude = kCap;
        }
    }
    if (negative) {
        // The cap negated is exactly INT_MIN, so "-99999999999" gives INT_MIN; without the sign
        // the line below gives INT_MAX.
        return static_cast<int>(-magnitude);
    }
    return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

}  // namespace vantrel
