// Any bytes as a profile file, one key written into it, the result read again: the value
// reads back exactly, every other key keeps its value, no key appears but the written one,
// and a refused write changes nothing. An unchanged file is written back byte for byte, in
// UTF-16 as in 8 bits.
//
// Input: section, key and value (FuzzedDataProvider strings), then the file's text; the last
// byte says how the text is stored: as it is, with a UTF-8 mark, or in UTF-16 (LE or BE,
// each byte a code unit, or LE with the bytes taken as code units as they stand).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "formats/profile/ProfileFile.h"
#include "formats/profile/ProfileFileText.h"

namespace {

using vantrel::ProfileFile;
using vantrel::fuzz::Check;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A';
}

// How the reader compares names: blanks around them dropped, ASCII letters folded.
std::string NameKey(std::string_view name) {
    while (!name.empty() && IsBlank(name.front())) {
        name.remove_prefix(1);
    }
    while (!name.empty() && IsBlank(name.back())) {
        name.remove_suffix(1);
    }
    std::string key(name);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return key;
}

// Every name that a bracket in the text could open, up to the last ']' of its line: more
// than the real sections, which is harmless, since a name that is no section has no keys
// before or after.
std::vector<std::string> SectionNames(std::string_view text) {
    std::vector<std::string> names;
    for (std::size_t at = text.find('['); at != std::string_view::npos;
         at = text.find('[', at + 1)) {
        const std::size_t lineEnd = text.find_first_of("\r\n", at + 1);
        const std::string_view line =
            text.substr(at + 1, lineEnd == std::string_view::npos ? lineEnd : lineEnd - at - 1);
        const std::size_t close = line.rfind(']');
        if (close != std::string_view::npos) {
            names.emplace_back(line.substr(0, close));
        }
    }
    return names;
}

std::string Stored(std::string_view text, unsigned form) {
    switch (form) {
        case 1:
            return "\xEF\xBB\xBF" + std::string(text);
        case 2:
        case 3: {
            std::string bytes = form == 2 ? "\xFF\xFE" : "\xFE\xFF";
            for (const char c : text) {
                bytes.push_back(form == 2 ? c : '\0');
                bytes.push_back(form == 2 ? '\0' : c);
            }
            return bytes;
        }
        case 4:
            return "\xFF\xFE" + std::string(text);
        default:
            return std::string(text);
    }
}

using Snapshot = std::map<std::string, std::map<std::string, std::string>>;

Snapshot Take(const ProfileFile& file, const std::vector<std::string>& sections) {
    Snapshot snapshot;
    for (const std::string& section : sections) {
        auto& keys = snapshot[NameKey(section)];
        for (const auto& [name, value] : file.Keys(section)) {
            keys.emplace(NameKey(name), std::string(value));
        }
    }
    return snapshot;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(40);
    const std::string key = input.ConsumeRandomLengthString(40);
    const std::string value = input.ConsumeRandomLengthString(80);
    const unsigned form = input.ConsumeIntegral<std::uint8_t>() % 5;
    const std::string text = Stored(input.ConsumeRemainingBytesAsString(), form);

    ProfileFile file = ProfileFile::FromText("fuzz.ini", text);
    Check(file.Text() == text, "an unchanged file is written back byte for byte");
    std::vector<std::string> sections = SectionNames(vantrel::DecodeProfileText(text).text);
    for (const std::string& name : sections) {
        std::size_t visited = 0;
        file.ForEachKey(name, [&](std::string_view, std::string_view) { ++visited; });
        Check(visited == file.Keys(name).size(), "the list of keys is the walk over them");
    }
    sections.push_back(section);
    const Snapshot before = Take(file, sections);

    if (!file.SetString(section, key, value)) {
        Check(!file.modified() && file.Text() == text, "a refused write changes nothing");
        return 0;
    }
    const std::string written = file.Text();
    const ProfileFile reread = ProfileFile::FromText("fuzz.ini", written);
    Check(reread.Text() == written, "the written file is written back byte for byte");
    Check(reread.encoding() == file.encoding(), "the file keeps its encoding");
    const auto found = reread.Find(section, key);
    Check(found && *found == value, "the value reads back exactly");

    const Snapshot after = Take(reread, sections);
    const std::string writtenSection = NameKey(section);
    const std::string writtenKey = NameKey(key);
    for (const auto& [name, keys] : after) {
        const auto old = before.find(name);
        for (const auto& [k, v] : keys) {
            if (name == writtenSection && k == writtenKey) {
                continue;
            }
            Check(old != before.end() && old->second.count(k) != 0, "no other key appears");
            Check(old->second.at(k) == v, "no other key changes");
        }
        if (old != before.end()) {
            for (const auto& [k, v] : old->second) {
                Check(keys.count(k) != 0, "no key disappears");
            }
        }
    }
    return 0;
}
