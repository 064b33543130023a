#include "formats/profile/ProfileFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "platform/File.h"
#include "platform/SystemError.h"

namespace vantrel {

namespace {

constexpr std::size_t kReadChunk = 1 << 20;
// Open addressing tables are grown before they are this full (in tenths).
constexpr std::size_t kMaxLoadTenths = 5;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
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
char FoldChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldChar(a[i]) != FoldChar(b[i])) {
            return false;
        }
    }
    return true;
}

std::size_t HashName(std::string_view name) {
    std::uint64_t hash = 1469598103934665603ULL;
    for (const char c : name) {
        hash = (hash ^ static_cast<unsigned char>(FoldChar(c))) * 1099511628211ULL;
    }
    // FNV leaves the low bits, which pick the cell, weakly mixed: finish as MurmurHash3 does.
    hash = (hash ^ hash >> 33) * 0xFF51AFD7ED558CCDULL;
    hash = (hash ^ hash >> 33) * 0xC4CEB9FE1A85EC53ULL;
    return static_cast<std::size_t>(hash ^ hash >> 33);
}

std::size_t TableSizeFor(std::size_t entries) {
    std::size_t size = 16;
    while (size * kMaxLoadTenths < entries * 10 + 10) {
        size *= 2;
    }
    return size;
}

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
    std::string text = "\"";
    text.append(value).push_back('"');
    return text;
}

enum class LineKind { kOther, kSection, kKey };

struct Parsed {
    LineKind kind = LineKind::kOther;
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
        return {LineKind::kSection, Trim(line.substr(0, line.find(']'))), {}};
    }
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) {
        return {};
    }
    return {LineKind::kKey, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
}

std::string ReasonFor(int error) {
    return ErrorReason(error == 0 ? EIO : error);
}

}  // namespace

ProfileFile::ProfileFile(std::string path) : path_(std::move(path)) {}

ProfileFile::ProfileFile(std::string path, ProfileText text)
    : path_(std::move(path)),
      encoding_(text.encoding),
      text_(std::move(text.text)),
      start_(text.start),
      oddByte_(std::move(text.oddByte)) {
    Parse();
}

ProfileRead ProfileFile::Read(const std::string& path) {
    errno = 0;
    const FilePtr file = OpenForReading(path);
    if (!file) {
        if (errno == ENOENT) {
            return {ProfileFile(path), {}};
        }
        return {std::nullopt, ReasonFor(errno)};
    }
    return Read(path, file.get());
}

ProfileRead ProfileFile::Read(std::string path, std::FILE* stream) {
    // Within the size limit a file of nothing but headers still costs a few times its size,
    // which a 32-bit process may not have.
    try {
        return ReadAll(std::move(path), stream);
    } catch (const std::bad_alloc&) {
        return {std::nullopt, ReasonFor(ENOMEM)};
    }
}

ProfileRead ProfileFile::ReadAll(std::string path, std::FILE* stream) {
    const auto tooLarge = [] {
        return ProfileRead{std::nullopt, "it is larger than " +
                                             std::to_string(kMaxProfileFileSize >> 20) + " MiB"};
    };
    std::string bytes;
    errno = 0;
    if (const auto size = SeekToEnd(stream)) {
        if (static_cast<std::uint64_t>(*size) > kMaxProfileFileSize) {
            return tooLarge();
        }
        bytes.reserve(static_cast<std::size_t>(*size) + 1);
    }
    // Not every stream seeks (a pipe); it is read to its end all the same.
    if (!SeekTo(stream, 0)) {
        std::clearerr(stream);
    }
    for (;;) {
        // What was reserved in one read, then a chunk at a time where the file grew.
        const std::size_t used = bytes.size();
        const std::size_t chunk =
            std::min(std::max(kReadChunk, bytes.capacity() - used), kMaxProfileFileSize + 1 - used);
        bytes.resize(used + chunk);
        errno = 0;
        const auto got = ReadUpTo(stream, bytes.data() + used, chunk);
        if (!got) {
            return {std::nullopt, ReasonFor(errno)};
        }
        bytes.resize(used + *got);
        if (bytes.size() > kMaxProfileFileSize) {
            return tooLarge();
        }
        if (*got < chunk) {
            break;
        }
    }
    return {ProfileFile(std::move(path), DecodeProfileText(std::move(bytes))), {}};
}

std::optional<ProfileFile> ProfileFile::Load(const std::string& path) {
    return std::move(Read(path).file);
}

ProfileFile ProfileFile::FromText(std::string path, std::string_view bytes) {
    return ProfileFile(std::move(path), DecodeProfileText(std::string(bytes)));
}

void ProfileFile::Parse() {
    const std::string_view text = text_;
    const char* data = text.data();
    const std::size_t size = text.size();
    // Once over the text to size the line table: a CRLF counts twice, which costs only
    // address space that is never touched.
    lines_.reserve(static_cast<std::size_t>(std::count(data + start_, data + size, '\n') +
                                            std::count(data + start_, data + size, '\r')) +
                   1);

    constexpr std::uint32_t kNone = 0xFFFFFFFFU;
    std::uint32_t current = kNone;
    bool eolKnown = false;
    std::size_t pos = start_;
    // The next LF is kept, so a file of CR breaks is not searched to its end for each line.
    std::size_t lfAt = 0;
    bool lfFound = true;
    bool lfSearched = false;
    while (pos < size) {
        const char* from = data + pos;
        if (lfFound && (!lfSearched || lfAt < pos)) {
            lfSearched = true;
            const auto* lf = static_cast<const char*>(std::memchr(from, '\n', size - pos));
            lfFound = lf != nullptr;
            lfAt = lf ? static_cast<std::size_t>(lf - data) : size;
        }
        if (!lfFound) {
            lfAt = size;
        }
        const auto* cr = static_cast<const char*>(std::memchr(from, '\r', lfAt - pos));
        Line line;
        line.begin = static_cast<std::uint32_t>(pos);
        std::size_t end = lfAt;
        if (cr) {
            end = static_cast<std::size_t>(cr - data);
            const bool crlf = lfFound && end + 1 == lfAt;
            line.eol = crlf ? Eol::kCrLf : Eol::kCr;
            pos = end + (crlf ? 2 : 1);
        } else if (lfFound) {
            line.eol = Eol::kLf;
            pos = end + 1;
        } else {
            line.eol = Eol::kNone;
            pos = size;
        }
        if (!eolKnown && line.eol != Eol::kNone) {
            eol_ = line.eol;
            eolKnown = true;
        }
        line.size = static_cast<std::uint32_t>(end - line.begin);

        const auto index = static_cast<std::uint32_t>(lines_.size());
        const Parsed parsed = Classify(text.substr(line.begin, line.size));
        if (parsed.kind == LineKind::kSection) {
            line.kind = Kind::kSection;
            if (current != kNone) {
                sections_[current].end = index;
            }
            current = kNone;
            lines_.push_back(line);
            if (!FindSection(parsed.name)) {
                current = static_cast<std::uint32_t>(sections_.size());
                sections_.push_back({index, index + 1, index, false});
                if (TableSizeFor(sections_.size()) > sectionSlots_.size()) {
                    sectionSlots_.assign(TableSizeFor(sections_.size()) * 2, 0);
                    for (std::uint32_t s = 0; s + 1 < sections_.size(); ++s) {
                        std::size_t slot = HashName(SectionName(s)) & (sectionSlots_.size() - 1);
                        while (sectionSlots_[slot] != 0) {
                            slot = (slot + 1) & (sectionSlots_.size() - 1);
                        }
                        sectionSlots_[slot] = s + 1;
                    }
                }
                std::size_t slot = HashName(parsed.name) & (sectionSlots_.size() - 1);
                while (sectionSlots_[slot] != 0) {
                    slot = (slot + 1) & (sectionSlots_.size() - 1);
                }
                sectionSlots_[slot] = current + 1;
            }
            continue;
        }
        if (parsed.kind == LineKind::kKey) {
            line.kind = Kind::kKey;
            if (current != kNone) {
                sections_[current].anchor = index;
            }
        }
        lines_.push_back(line);
    }
    if (current != kNone) {
        sections_[current].end = static_cast<std::uint32_t>(lines_.size());
    }
    originalSections_ = static_cast<std::uint32_t>(sections_.size());
}

std::string_view ProfileFile::LineText(const Line& line) const {
    if (line.owned) {
        return owned_[line.begin];
    }
    return std::string_view(text_).substr(line.begin, line.size);
}

const ProfileFile::Line& ProfileFile::At(std::uint32_t section, std::uint32_t ref) const {
    if ((ref & kAddedBit) != 0) {
        return added_.at(section)[ref & ~kAddedBit];
    }
    return lines_[ref];
}

ProfileFile::Line& ProfileFile::At(std::uint32_t section, std::uint32_t ref) {
    if ((ref & kAddedBit) != 0) {
        return added_.at(section)[ref & ~kAddedBit];
    }
    return lines_[ref];
}

std::string_view ProfileFile::SectionName(std::uint32_t section) const {
    const Section& s = sections_[section];
    const Line& header = s.isNew ? added_.at(section)[s.header] : lines_[s.header];
    return Classify(LineText(header)).name;
}

std::optional<std::uint32_t> ProfileFile::FindSection(std::string_view name) const {
    if (sectionSlots_.empty()) {
        return std::nullopt;
    }
    name = Trim(name);
    const std::size_t mask = sectionSlots_.size() - 1;
    for (std::size_t slot = HashName(name) & mask; sectionSlots_[slot] != 0;
         slot = (slot + 1) & mask) {
        const std::uint32_t section = sectionSlots_[slot] - 1;
        if (SameName(SectionName(section), name)) {
            return section;
        }
    }
    return std::nullopt;
}

// Every line of the section after its header, in file order, with its reference.
template <typename Visit>
void ProfileFile::ForEachLine(std::uint32_t section, Visit visit) const {
    const Section& s = sections_[section];
    const auto added = added_.find(section);
    const auto visitAdded = [&](std::size_t from) {
        if (added == added_.end()) {
            return;
        }
        for (std::size_t i = from; i < added->second.size(); ++i) {
            visit(static_cast<std::uint32_t>(i) | kAddedBit, added->second[i]);
        }
    };
    if (s.isNew) {
        visitAdded(s.header + 1);
        return;
    }
    for (std::uint32_t i = s.header + 1; i <= s.anchor && i < s.end; ++i) {
        if (!lines_[i].removed) {
            visit(i, lines_[i]);
        }
    }
    visitAdded(0);
    for (std::uint32_t i = std::max(s.anchor + 1, s.header + 1); i < s.end; ++i) {
        if (!lines_[i].removed) {
            visit(i, lines_[i]);
        }
    }
}

void ProfileFile::AddToIndex(Index& index, std::uint32_t section, std::uint32_t ref,
                             std::string_view name, std::size_t hash) const {
    if ((index.used + 1) * 10 > index.cells.size() * kMaxLoadTenths) {
        std::vector<std::uint32_t> old = std::move(index.cells);
        index.cells.assign(TableSizeFor(index.used + 1) * 2, 0);
        const std::size_t mask = index.cells.size() - 1;
        for (const std::uint32_t entry : old) {
            if (entry == 0) {
                continue;
            }
            std::size_t slot = HashName(Classify(LineText(At(section, entry - 1))).name) & mask;
            while (index.cells[slot] != 0) {
                slot = (slot + 1) & mask;
            }
            index.cells[slot] = entry;
        }
    }
    const std::size_t mask = index.cells.size() - 1;
    std::size_t slot = hash & mask;
    for (; index.cells[slot] != 0; slot = (slot + 1) & mask) {
        if (SameName(Classify(LineText(At(section, index.cells[slot] - 1))).name, name)) {
            index.duplicates = true;  // the first one stays
            return;
        }
    }
    index.cells[slot] = ref + 1;
    ++index.used;
}

const ProfileFile::Index& ProfileFile::KeyIndex(std::uint32_t section) const {
    const auto found = keyIndex_.find(section);
    if (found != keyIndex_.end()) {
        return found->second;
    }
    std::size_t keys = 0;
    ForEachLine(section, [&keys](std::uint32_t, const Line& line) {
        keys += line.kind == Kind::kKey ? 1 : 0;
    });
    Index index;
    index.cells.assign(TableSizeFor(keys), 0);
    // A large table misses the cache on every insert: each key's cell is fetched while the
    // next few keys are hashed, and the keys go in in file order all the same.
    struct Pending {
        std::uint32_t ref;
        std::string_view name;
        std::size_t hash;
    };
    constexpr std::size_t kAhead = 16;
    std::array<Pending, kAhead> ahead{};
    std::size_t seen = 0;
    const std::size_t mask = index.cells.size() - 1;
    ForEachLine(section, [&](std::uint32_t ref, const Line& line) {
        if (line.kind != Kind::kKey) {
            return;
        }
        const std::string_view name = Classify(LineText(line)).name;
        const std::size_t hash = HashName(name);
        __builtin_prefetch(&index.cells[hash & mask]);
        Pending& oldest = ahead[seen % kAhead];
        if (seen >= kAhead) {
            AddToIndex(index, section, oldest.ref, oldest.name, oldest.hash);
        }
        oldest = {ref, name, hash};
        ++seen;
    });
    for (std::size_t i = seen > kAhead ? seen - kAhead : 0; i < seen; ++i) {
        const Pending& next = ahead[i % kAhead];
        AddToIndex(index, section, next.ref, next.name, next.hash);
    }
    return keyIndex_.emplace(section, std::move(index)).first->second;
}

std::optional<std::uint32_t> ProfileFile::FindKey(std::uint32_t section,
                                                  std::string_view key) const {
    const Index& index = KeyIndex(section);
    key = Trim(key);
    const std::size_t mask = index.cells.size() - 1;
    for (std::size_t slot = HashName(key) & mask; index.cells[slot] != 0;
         slot = (slot + 1) & mask) {
        const std::uint32_t ref = index.cells[slot] - 1;
        if (SameName(Classify(LineText(At(section, ref))).name, key)) {
            return ref;
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> ProfileFile::Find(std::string_view section,
                                                  std::string_view key) const {
    const auto found = FindSection(section);
    if (!found) {
        return std::nullopt;
    }
    const auto ref = FindKey(*found, key);
    if (!ref) {
        return std::nullopt;
    }
    return Unquote(Classify(LineText(At(*found, *ref))).value);
}

int ProfileFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
    const auto value = Find(section, key);
    return value ? ParseProfileInt(*value, defaultValue) : defaultValue;
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key,
                                   std::string_view defaultValue, std::size_t size) const {
    if (size == 0) {
        return {};
    }
    const std::string_view value = Find(section, key).value_or(defaultValue);
    return std::string(value.substr(0, size - 1));
}

void ProfileFile::ForEachKey(
    std::string_view section,
    const std::function<void(std::string_view name, std::string_view value)>& visit) const {
    const auto found = FindSection(section);
    if (!found) {
        return;
    }
    const Index& index = KeyIndex(*found);
    ForEachLine(*found, [&](std::uint32_t ref, const Line& line) {
        if (line.kind != Kind::kKey) {
            return;
        }
        const Parsed parsed = Classify(LineText(line));
        // Later duplicates are invisible to a lookup, so they are left out here too.
        if (!index.duplicates || FindKey(*found, parsed.name) == ref) {
            visit(parsed.name, Unquote(parsed.value));
        }
    });
}

std::vector<ProfileFile::KeyValue> ProfileFile::Keys(std::string_view section) const {
    std::vector<KeyValue> keys;
    ForEachKey(section, [&keys](std::string_view name, std::string_view value) {
        keys.push_back({name, value});
    });
    return keys;
}

std::uint32_t ProfileFile::Own(std::string text) {
    owned_.push_back(std::move(text));
    return static_cast<std::uint32_t>(owned_.size() - 1);
}

ProfileFile::Line* ProfileFile::LastLine(std::uint32_t section) {
    const Section& s = sections_[section];
    const auto added = added_.find(section);
    const bool hasAdded = added != added_.end() && !added->second.empty();
    if (s.isNew) {
        return &added->second.back();
    }
    for (std::uint32_t i = s.end; i > s.anchor + 1; --i) {
        if (!lines_[i - 1].removed) {
            return &lines_[i - 1];
        }
    }
    if (hasAdded) {
        return &added->second.back();
    }
    for (std::uint32_t i = s.anchor + 1; i > s.header; --i) {
        if (!lines_[i - 1].removed) {
            return &lines_[i - 1];
        }
    }
    return &lines_[s.header];
}

ProfileFile::Line* ProfileFile::LastLineOfFile() {
    if (sections_.size() > originalSections_) {
        return LastLine(static_cast<std::uint32_t>(sections_.size() - 1));
    }
    if (lines_.empty()) {
        return nullptr;
    }
    if (originalSections_ > 0 && sections_[originalSections_ - 1].end == lines_.size()) {
        return LastLine(originalSections_ - 1);
    }
    return &lines_.back();  // in the preamble or a repeated section: nothing there is removed
}

bool ProfileFile::SetString(std::string_view section, std::string_view key,
                            std::string_view value) {
    // A line break would let a value write another key; NUL ends the string on Windows.
    if (HasLineBreakOrNul(section) || HasLineBreakOrNul(key) || HasLineBreakOrNul(value)) {
        return false;
    }
    section = Trim(section);
    key = Trim(key);
    if (section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos ||
        key.starts_with(';') || key.starts_with('[')) {
        return false;
    }
    if (encoding_ != ProfileEncoding::kBytes &&
        !(IsWellFormedUtf8(section) && IsWellFormedUtf8(key) && IsWellFormedUtf8(value))) {
        return false;
    }

    const std::string stored = Stored(value);
    const auto keyLine = [&] {
        std::string text(key);
        text.append("=").append(stored);
        return text;
    };
    const auto found = FindSection(section);
    if (!found) {
        std::vector<Line> lines;
        lines.reserve(3);
        Eol finalEol = eol_;
        if (Line* last = LastLineOfFile()) {
            // The file's missing final line break moves to the new last line.
            if (last->eol == Eol::kNone) {
                last->eol = eol_;
                finalEol = Eol::kNone;
            }
            // Only for people reading the file; it parses the same without.
            if (!Trim(LineText(*last)).empty()) {
                lines.push_back({Own({}), 0, eol_, Kind::kOther, true, false});
            }
        }
        const auto header = static_cast<std::uint32_t>(lines.size());
        std::string headerText = "[";
        headerText.append(section).append("]");
        lines.push_back({Own(std::move(headerText)), 0, eol_, Kind::kSection, true, false});
        lines.push_back({Own(keyLine()), 0, finalEol, Kind::kKey, true, false});
        const auto id = static_cast<std::uint32_t>(sections_.size());
        sections_.push_back({header, 0, 0, true});
        added_.emplace(id, std::move(lines));
        if (TableSizeFor(sections_.size()) > sectionSlots_.size()) {
            sectionSlots_.assign(TableSizeFor(sections_.size()) * 2, 0);
            for (std::uint32_t s = 0; s < sections_.size(); ++s) {
                std::size_t slot = HashName(SectionName(s)) & (sectionSlots_.size() - 1);
                while (sectionSlots_[slot] != 0) {
                    slot = (slot + 1) & (sectionSlots_.size() - 1);
                }
                sectionSlots_[slot] = s + 1;
            }
        } else {
            std::size_t slot = HashName(section) & (sectionSlots_.size() - 1);
            while (sectionSlots_[slot] != 0) {
                slot = (slot + 1) & (sectionSlots_.size() - 1);
            }
            sectionSlots_[slot] = id + 1;
        }
        modified_ = true;
        return true;
    }

    const std::uint32_t id = *found;
    if (const auto existing = FindKey(id, key)) {
        Line& line = At(id, *existing);
        const std::string_view old = LineText(line);
        const Parsed parsed = Classify(old);
        // Keep everything up to the end of the name: indentation and spelling stay.
        const auto nameEnd =
            static_cast<std::size_t>(parsed.name.data() + parsed.name.size() - old.data());
        std::string text;
        text.reserve(nameEnd + 1 + stored.size());
        text.append(old.substr(0, nameEnd));
        text.push_back('=');
        text.append(stored);
        if (text != old) {
            if (line.owned) {
                owned_[line.begin] = std::move(text);
            } else {
                line.begin = Own(std::move(text));
                line.size = 0;
                line.owned = true;
            }
            modified_ = true;
        }
        return true;
    }

    // After the last key rather than at the very end, so trailing blank lines and comments
    // stay between this section and the next.
    std::vector<Line>& added = added_[id];
    const Section& s = sections_[id];
    Line& previous = added.empty() ? lines_[s.anchor] : added.back();
    Eol eol = eol_;
    if (previous.eol == Eol::kNone) {
        previous.eol = eol_;
        eol = Eol::kNone;
    }
    added.push_back({Own(keyLine()), 0, eol, Kind::kKey, true, false});
    if (const auto index = keyIndex_.find(id); index != keyIndex_.end()) {
        AddToIndex(index->second, id, static_cast<std::uint32_t>(added.size() - 1) | kAddedBit, key,
                   HashName(key));
    }
    modified_ = true;
    return true;
}

std::size_t ProfileFile::RemoveKeys(std::string_view section,
                                    const std::function<bool(std::string_view name)>& remove) {
    const auto found = FindSection(section);
    if (!found) {
        return 0;
    }
    const std::uint32_t id = *found;
    const Eol lastEol = LastLine(id)->eol;
    std::size_t removed = 0;
    for (std::uint32_t i = sections_[id].header + 1; !sections_[id].isNew && i < sections_[id].end;
         ++i) {
        Line& line = lines_[i];
        if (line.kind == Kind::kKey && !line.removed && remove(Classify(LineText(line)).name)) {
            line.removed = true;
            ++removed;
        }
    }
    if (const auto added = added_.find(id); added != added_.end()) {
        std::vector<Line>& lines = added->second;
        Section& s = sections_[id];
        std::size_t kept = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const bool header = s.isNew && i == s.header;
            if (!header && lines[i].kind == Kind::kKey &&
                remove(Classify(LineText(lines[i])).name)) {
                ++removed;
                continue;
            }
            if (header) {
                s.header = static_cast<std::uint32_t>(kept);
            }
            lines[kept++] = lines[i];
        }
        lines.resize(kept);
        if (lines.empty()) {
            added_.erase(added);
        }
    }
    if (removed == 0) {
        return 0;
    }
    Section& s = sections_[id];
    if (!s.isNew && !added_.contains(id)) {
        // New keys go after the last key left.
        while (s.anchor > s.header &&
               (lines_[s.anchor].removed || lines_[s.anchor].kind != Kind::kKey)) {
            --s.anchor;
        }
    }
    // A removed last line of the file took the missing final line break with it.
    if (lastEol == Eol::kNone) {
        LastLine(id)->eol = Eol::kNone;
    }
    keyIndex_.erase(id);
    modified_ = true;
    return removed;
}

void ProfileFile::Emit(const std::function<void(std::string_view)>& out) const {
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
    const auto line = [&](const Line& l) {
        out(LineText(l));
        out(breakOf(l.eol));
    };
    // Sections come in file order, so their anchors do too.
    auto next = added_.begin();
    for (std::uint32_t i = 0; i < lines_.size(); ++i) {
        if (!lines_[i].removed) {
            line(lines_[i]);
        }
        while (next != added_.end() && next->first < originalSections_ &&
               sections_[next->first].anchor == i) {
            for (const Line& l : next->second) {
                line(l);
            }
            ++next;
        }
    }
    for (; next != added_.end(); ++next) {
        for (const Line& l : next->second) {
            line(l);
        }
    }
}

std::string ProfileFile::Text() const {
    std::string text;
    if (IsUtf16(encoding_)) {
        text = encoding_ == ProfileEncoding::kUtf16Le ? "\xFF\xFE" : "\xFE\xFF";
        text.reserve(text_.size() * 2 + 2);
        Emit([&](std::string_view chunk) { AppendUtf16(chunk, encoding_, text); });
        text.append(oddByte_);
        return text;
    }
    text.reserve(text_.size() + 64);
    text.append(text_, 0, start_);
    Emit([&text](std::string_view chunk) { text.append(chunk); });
    return text;
}

bool ProfileFile::Save() {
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
    modified_ = false;
    return true;
}

int ParseProfileInt(std::string_view value, int defaultValue) {
    if (value.empty()) {
        return defaultValue;
    }
    std::size_t i = 0;
    // Every control character counts as a blank here, and NUL ends the value, as on Windows.
    while (i < value.size() && value[i] != '\0' && static_cast<unsigned char>(value[i]) <= ' ') {
        ++i;
    }
    const bool negative = i < value.size() && value[i] == '-';
    if (negative || (i < value.size() && value[i] == '+')) {
        ++i;
    }
    // Windows takes "0x", "0o" and "0b" (lower case only) as the base.
    unsigned base = 10;
    if (i + 1 < value.size() && value[i] == '0') {
        const char prefix = value[i + 1];
        base = prefix == 'x' ? 16 : prefix == 'o' ? 8 : prefix == 'b' ? 2 : 10;
        if (base != 10) {
            i += 2;
        }
    }
    // And keeps the low 32 bits of whatever the digits say.
    std::uint32_t number = 0;
    for (; i < value.size(); ++i) {
        const char c = value[i];
        unsigned digit = base;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        }
        if (digit >= base) {
            break;
        }
        number = number * base + digit;
    }
    if (negative) {
        number = 0U - number;
    }
    return static_cast<int>(number);
}

}  // namespace vantrel
