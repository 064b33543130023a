#include "formats/profile/ProfileFile.h"

#include <algorithm>
#include <utility>

#include "formats/profile/ProfileGrammar.h"
#include "platform/File.h"

// Changing a profile file: changed and added lines are kept beside the lines read, and the
// whole text is put together only to be saved.
namespace vantrel {

using namespace profile;

std::uint32_t ProfileFile::Own(std::string text) {
    owned_.push_back(std::move(text));
    return static_cast<std::uint32_t>(owned_.size() - 1);
}

ProfileFile::Line* ProfileFile::LastLine(std::uint32_t section) {
    const Section& s = sections_[section];
    const auto added = added_.find(section);
    const bool hasAdded = added != added_.end() && !added->second.empty();
    if (IsNew(section)) {
        return &added->second.back();
    }
    for (std::uint32_t i = SectionEnd(section); i > s.anchor + 1; --i) {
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
    if (originalSections_ > 0 && SectionEnd(originalSections_ - 1) == lines_.size()) {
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
            std::string_view lastText = LineText(*last);
            if (last->kind == Kind::kOther) {
                lastText.remove_prefix(lastText.find_last_of("\r\n") + 1);  // npos + 1 is 0
            }
            if (!Trim(lastText).empty()) {
                lines.push_back({Own({}), eol_, eol_, Kind::kOther, false});
            }
        }
        const auto header = static_cast<std::uint32_t>(lines.size());
        std::string headerText = "[";
        headerText.append(section).append("]");
        lines.push_back({Own(std::move(headerText)), eol_, eol_, Kind::kSection, false});
        lines.push_back({Own(keyLine()), finalEol, finalEol, Kind::kKey, false});
        const auto id = static_cast<std::uint32_t>(sections_.size());
        sections_.push_back({header, 0});
        added_.emplace(id, std::move(lines));
        IndexSection(id, section);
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
            if ((*existing & kAddedBit) != 0) {
                owned_[line.begin] = std::move(text);
            } else if (const auto owned = replaced_.find(*existing); owned != replaced_.end()) {
                owned_[owned->second] = std::move(text);
            } else {
                replaced_.emplace(*existing, Own(std::move(text)));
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
    // The new line follows the break of the line before it, which may differ from the
    // file's first one in a file edited by several programs.
    Eol eol = previous.eol;
    if (previous.eol == Eol::kNone) {
        previous.eol = eol_;
    }
    added.push_back({Own(keyLine()), eol, eol, Kind::kKey, false});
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
    const std::uint32_t end = SectionEnd(id);
    for (std::uint32_t i = sections_[id].header + 1; !IsNew(id) && i < end; ++i) {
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
            const bool header = IsNew(id) && i == s.header;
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
    if (!IsNew(id) && !added_.contains(id)) {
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

ErrorOr<> ProfileFile::Save() {
    if (!modified_) {
        return {};
    }
    auto file = AtomicFile::Create(path_);
    if (!file) {
        return Failure(file.error());
    }
    const std::string text = Text();
    auto saved = WriteAll(file->get(), text.data(), text.size());
    if (saved) {
        saved = file->Commit();
    }
    if (!saved) {
        return saved;  // the AtomicFile removes its temporary on the way out
    }
    modified_ = false;
    return {};
}

}  // namespace vantrel
