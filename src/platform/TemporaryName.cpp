/*
 * Builds temporary names that carry the writer's process id, and parses them back to find files
 * whose writer has gone. WriterOfTemporary is the strict inverse of TemporaryNameFor; the listing
 * and removal functions act only on names it accepts and whose process no longer runs.
 */
#include "platform/TemporaryName.h"

#include <charconv>
#include <filesystem>
#include <system_error>

#include "platform/Utf8.h"

namespace vantrel {

std::string TemporaryNameFor(std::string_view finalName, std::uint64_t serial) {
    return "." + std::string(finalName) + kTemporaryMark + std::to_string(CurrentProcessId()) +
           "-" + std::to_string(serial);
}

std::optional<std::uint64_t> WriterOfTemporary(std::string_view name, std::string_view finalName) {
    if (name.size() < 2 || name.front() != '.') {
        return std::nullopt;
    }
    // The last mark counts, as the final name may contain the mark itself. In
    // ".a.ini.vantrel-tmp-42-7" it is found at 6, so the name is the 5 bytes "a.ini" and the rest
    // is "42-7". A mark before 2 would leave that name empty.
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string_view::npos || mark < 2 ||
        (!finalName.empty() && name.substr(1, mark - 1) != finalName)) {
        return std::nullopt;
    }
    const std::string_view rest = name.substr(mark + std::string_view(kTemporaryMark).size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size()) {
        return std::nullopt;
    }
    const auto number = [](std::string_view digits) -> std::optional<std::uint64_t> {
        std::uint64_t value = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // The whole text must be digits that fit 64 bits; from_chars alone would accept "42x" and
        // stop at the x.
        if (error != std::errc() || end != digits.data() + digits.size()) {
            return std::nullopt;
        }
        return value;
    };
    const auto writer = number(rest.substr(0, dash));
    if (!writer || !number(rest.substr(dash + 1))) {
        return std::nullopt;
    }
    return writer;
}

bool IsLeftByGoneWriter(std::string_view name, std::string_view finalName) {
    const auto writer = WriterOfTemporary(name, finalName);
    // This process's own temporaries are excluded, since they may still be being written.
    return writer && *writer != CurrentProcessId() && !ProcessIsRunning(*writer);
}

std::vector<std::string> LeftTemporaries(const std::string& folder, std::string_view finalName) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(PathFromUtf8(folder.empty() ? "." : folder), ec);
    // The error_code forms do not throw on a filesystem error: a folder that cannot be opened
    // gives an empty list, and a failure midway ends the list early.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string name = Utf8FromPath(it->path().filename());
        if (IsLeftByGoneWriter(name, finalName)) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

void RemoveLeftTemporaries(const std::string& folder, std::string_view finalName) {
    // The names are collected before the first removal, so the folder does not change while it is
    // being iterated.
    for (const std::string& name : LeftTemporaries(folder, finalName)) {
        std::error_code ec;
        std::filesystem::remove(PathFromUtf8(folder.empty() ? "." : folder) / PathFromUtf8(name),
                                ec);
    }
}

}  // namespace vantrel
