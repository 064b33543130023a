#include "formats/profile/ProfileFile.h"

#include <algorithm>
#include <array>

#include "formats/profile/ProfileGrammar.h"

// Finding sections and keys: two open-addressing tables, sections by name built while
// parsing, and each section's keys built when first asked for.
namespace vantrel {

using namespace profile;

namespace {

// Open addressing tables are grown before they are this full (in tenths).
constexpr std::size_t kMaxLoadTenths = 5;
constexpr std::size_t kIndexPresize = std::size_t{1} << 16;
constexpr std::size_t kIndexBytesPerKey = 8;

std::size_t TableSizeFor(std::size_t entries) {
    std::size_t size = 16;
    while (size * kMaxLoadTenths < entries * 10 + 10) {
        size *= 2;
    }
    return size;
}

}  // namespace

void ProfileFile::IndexSection(std::uint32_t section, std::string_view name) {
    const auto put = [this](std::uint32_t s, std::string_view sectionName) {
        const std::size_t mask = sectionSlots_.size() - 1;
        std::size_t slot = HashName(sectionName) & mask;
        while (sectionSlots_[slot] != 0) {
            slot = (slot + 1) & mask;
        }
        sectionSlots_[slot] = s + 1;
    };
    const std::size_t size = TableSizeFor(sections_.size());
    if (size > sectionSlots_.size()) {
        // Freed before the larger one is made, so the two never cost together.
        std::vector<std::uint32_t>().swap(sectionSlots_);
        sectionSlots_.assign(size, 0);
        for (std::uint32_t s = 0; s < section; ++s) {
            put(s, SectionName(s));
        }
    }
    put(section, name);
}

std::uint32_t ProfileFile::SectionEnd(std::uint32_t section) const {
    if (IsNew(section)) {
        return 0;
    }
    if (const auto found = sectionEnds_.find(section); found != sectionEnds_.end()) {
        return found->second;
    }
    auto end = static_cast<std::uint32_t>(sections_[section].header + 1);
    while (end < lines_.size() && lines_[end].kind != Kind::kSection) {
        ++end;
    }
    sectionEnds_.emplace(section, end);
    return end;
}

std::string_view ProfileFile::SectionName(std::uint32_t section) const {
    const Section& s = sections_[section];
    const Line& header = IsNew(section) ? added_.at(section)[s.header] : lines_[s.header];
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
    if (IsNew(section)) {
        visitAdded(s.header + 1);
        return;
    }
    const std::uint32_t end = SectionEnd(section);
    for (std::uint32_t i = s.header + 1; i <= s.anchor && i < end; ++i) {
        if (!lines_[i].removed) {
            visit(i, lines_[i]);
        }
    }
    visitAdded(0);
    for (std::uint32_t i = std::max(s.anchor + 1, s.header + 1); i < end; ++i) {
        if (!lines_[i].removed) {
            visit(i, lines_[i]);
        }
    }
}

void ProfileFile::AddToIndex(Index& index, std::uint32_t section, std::uint32_t ref,
                             std::string_view name, std::size_t hash) const {
    if ((index.used + 1) * 10 > index.cells.size() * kMaxLoadTenths) {
        std::vector<std::uint32_t> old = std::move(index.cells);
        index.cells.assign(TableSizeFor(index.used + 1), 0);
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
    // Sized for the keys up front, but no further than kIndexPresize: a section of one key
    // repeated must not cost a table for every line. When more names than that differ, the
    // table is made again, sized for as many as the part seen so far promises (within one
    // key for every kIndexBytesPerKey bytes of the file, so names that all differ at the
    // start cannot make it huge) and at least twice what it held: walking the lines again
    // in file order costs less than moving every key of a large table to a larger one.
    std::size_t presize = std::min(keys, kIndexPresize);
    for (;;) {
        Index index;
        index.cells.assign(TableSizeFor(presize), 0);
        // A large table misses the cache on every insert: each key's cell is fetched while
        // the next few keys are hashed, and the keys go in in file order all the same.
        struct Pending {
            std::uint32_t ref;
            std::string_view name;
            std::size_t hash;
        };
        constexpr std::size_t kAhead = 16;
        std::array<Pending, kAhead> ahead{};
        std::size_t seen = 0;
        bool restart = false;
        const auto add = [&](const Pending& next) {
            if (presize < keys && (index.used + 1) * 10 > index.cells.size() * kMaxLoadTenths) {
                const std::size_t added = seen > kAhead ? seen - kAhead : 1;
                const std::size_t promised = index.used * (keys / added + 1);
                presize = std::min(keys, std::max(std::min(promised + promised / 4,
                                                           text_.size() / kIndexBytesPerKey),
                                                  2 * (index.used + 1)));
                restart = true;
                return;
            }
            AddToIndex(index, section, next.ref, next.name, next.hash);
        };
        ForEachLine(section, [&](std::uint32_t ref, const Line& line) {
            if (restart || line.kind != Kind::kKey) {
                return;
            }
            const std::string_view name = Classify(LineText(line)).name;
            const std::size_t hash = HashName(name);
            __builtin_prefetch(&index.cells[hash & (index.cells.size() - 1)]);
            Pending& oldest = ahead[seen % kAhead];
            if (seen >= kAhead) {
                add(oldest);
            }
            oldest = {ref, name, hash};
            ++seen;
        });
        for (std::size_t i = seen > kAhead ? seen - kAhead : 0; i < seen && !restart; ++i) {
            add(ahead[i % kAhead]);
        }
        if (restart) {
            continue;
        }
        return keyIndex_.emplace(section, std::move(index)).first->second;
    }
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

std::optional<std::string_view> ProfileFile::FindStored(std::string_view section,
                                                        std::string_view key) const {
    const auto found = FindSection(section);
    if (!found) {
        return std::nullopt;
    }
    const auto ref = FindKey(*found, key);
    if (!ref) {
        return std::nullopt;
    }
    return Classify(LineText(At(*found, *ref))).value;
}

std::optional<std::string_view> ProfileFile::Find(std::string_view section,
                                                  std::string_view key) const {
    const auto value = FindStored(section, key);
    return value ? std::optional(Unquote(*value)) : std::nullopt;
}

int ProfileFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
    return ParseProfileInt(GetString(section, key, {}, kProfileIntBufferSize), defaultValue);
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key,
                                   std::string_view defaultValue, std::size_t size) const {
    const bool countCharacters = encoding_ != ProfileEncoding::kBytes;
    if (const auto value = FindStored(section, key)) {
        return ReadInto(*value, size, countCharacters);
    }
    return DefaultInto(defaultValue, size, countCharacters);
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

}  // namespace vantrel
