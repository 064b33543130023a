/*
 * Loads and stores the program's options, paths, window size, ROM list and remembered games in one
 * settings file. Loaders go through WithProfile, which takes the open batch, else the result of
 * the last Read, else a fresh load. Setters go through Apply, which changes the open batch in
 * memory or else reads, changes and saves the file at once. BeginBatch or BeginBatchOn opens a
 * batch; CommitBatch writes it to disk, and BatchText returns it as text instead.
 */
#include "settings/Settings.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "formats/profile/ProfileFileText.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/SystemError.h"
#include "platform/Utf8.h"
#include "settings/GamesSection.h"

namespace vantrel {

namespace {

// The index a lookup of "%i" would find under this (already trimmed) key name, if any:
// digits only, no sign, no leading zero, within int.
std::optional<int> RowIndex(std::string_view name) {
    // The largest int, 2147483647, has ten digits, so the sum below cannot overflow a long long.
    // "0" passes, but "07" does not, as "%i" never prints it.
    if (name.empty() || name.size() > 10 || (name.size() > 1 && name.front() == '0')) {
        return std::nullopt;
    }
    long long index = 0;
    for (const char c : name) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        index = index * 10 + (c - '0');
    }
    // Ten digits can still be too many: "2147483648" stops here.
    if (index > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(index);
}

std::string_view Flag(bool on) {
    return on ? "1" : "0";
}

// A path as older builders on Windows read it back from a file without a byte-order mark.
std::string PathValue(const ProfileFile& file, std::string_view path) {
    return file.encoding() == ProfileEncoding::kBytes ? AnsiWhereItFits(path) : std::string(path);
}

// A path as read from the file: bytes that are no UTF-8 name a file as they are where one
// has that name (a Linux name in another encoding), and are otherwise taken in the ANSI
// code page of the Windows system that wrote them. Windows names are UTF-16, so there
// only the second holds.
std::string PathFromValue(const ProfileFile& file, std::string value) {
#ifndef _WIN32
    if (!IsWellFormedUtf8(value)) {
        const auto folder = SplitAtLastSeparator(file.path());
        // Passing ec makes a failed lookup count as "no such file" instead of throwing, and the
        // value then goes on to the conversion below.
        std::error_code ec;
        if (std::filesystem::exists(
                PathFromUtf8(folder ? ResolveAgainst(folder->folder, value) : value), ec)) {
            return value;
        }
    }
#else
    (void)file;
#endif
    return Utf8FromProfileValue(value);
}

std::string ReadPath(const ProfileFile& file, std::string_view key, std::size_t size) {
    return PathFromValue(file, file.GetString(kConfigSection, key, {}, size));
}

// Room for "width,height" and more: a longer value is damage, and so is what is left of it.
constexpr std::size_t kWindowSizeBufferSize = 32;

// A whole number from 1 to kMaxWindowSizeUnits, digits only.
std::optional<int> SizeUnits(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        // Tested after each digit, so a long run of digits is refused as soon as it passes the
        // limit.
        if (value > kMaxWindowSizeUnits) {
            return std::nullopt;
        }
    }
    // Only zeros get this far and fail. Leading zeros are otherwise accepted, so "0800" reads as
    // "800" does.
    if (value < 1) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

// Made a full path once, so a later change of the current directory does not point this object at
// another file.
Settings::Settings(std::string_view filePath) : path_(FullPathName(filePath)) {}

std::string Settings::DefaultFilePath() {
    return FullPathName(kSettingsFileName);
}

bool Settings::Read() {
    ProfileRead result = ProfileFile::Read(path_);
    // Set even when reading failed: from now on loaders use this result and do not go back to the
    // disk.
    read_ = true;
    readError_ = std::move(result.reason);
    snapshot_ = std::move(result.file);
    return snapshot_.has_value();
}

template <typename Reader>
auto Settings::WithProfile(Reader read) const {
    // The batch comes first so that loaders see changes not yet committed.
    if (batch_) {
        return read(*batch_);
    }
    if (read_) {
        if (snapshot_) {
            return read(*snapshot_);
        }
        // After a failed Read, values come from an empty profile, so they take their defaults.
        const ProfileFile unread(path_);
        return read(unread);
    }
    // An unreadable file reads like a missing one: every value takes its default.
    auto loaded = ProfileFile::Load(path_);
    if (!loaded) {
        loaded.emplace(path_);
    }
    // The profile may live only as long as this call, so a reader must return values that own
    // their data, not views into it.
    return read(*loaded);
}

template <typename Change>
bool Settings::Apply(Change change) {
    // Nothing reaches the disk here; the result only says whether the batch took the change.
    if (batch_) {
        return change(*batch_);
    }
    // Starts from the file on disk and not from the snapshot, so that lines changed there since
    // Read are kept.
    ProfileRead read = ProfileFile::Read(path_);
    // Without a profile nothing is saved, as a nearly empty file would otherwise replace content
    // that could not be read.
    if (!read.file) {
        NoteWriteError(read.error);
        return false;
    }
    std::optional<ProfileFile>& file = read.file;
    // Accepted changes are saved even when another one was refused.
    const bool changed = change(*file);
    if (const auto saved = file->Save(); !saved) {
        NoteWriteError(saved.error());
        return false;
    }
    if (read_) {
        snapshot_ = std::move(file);  // what is on disk now
    }
    // False here means a value was refused although the save itself worked, and no write error is
    // noted for it.
    return changed;
}

ConfigSettings Settings::LoadConfig() const {
    return WithProfile([](const ProfileFile& file) {
        ConfigSettings config;
        config.rememberList = file.GetInt(kConfigSection, kSaveListKey, kDefaultSaveList) != 0;
        config.biosGames = file.GetInt(kConfigSection, kBiosGamesKey, kDefaultBiosGames) != 0;
        config.bios1 = ReadPath(file, kBios1Key, kPathBufferSize);
        config.bios2 = ReadPath(file, kBios2Key, kPathBufferSize);
        config.splashFile = ReadPath(file, kSplashFileKey, kPathBufferSize);
        return config;
    });
}

bool Settings::SaveConfig(bool rememberList, bool biosGames, std::string_view splashPath,
                          std::string_view bios1Path, std::string_view bios2Path) {
    return Apply([&](ProfileFile& file) {
        bool ok = file.SetString(kConfigSection, kSaveListKey, Flag(rememberList));
        // The call stands before "&& ok" so that it runs even after an earlier value was refused.
        ok = file.SetString(kConfigSection, kBiosGamesKey, Flag(biosGames)) && ok;
        ok = file.SetString(kConfigSection, kSplashFileKey, PathValue(file, splashPath)) && ok;
        ok = file.SetString(kConfigSection, kBios1Key, PathValue(file, bios1Path)) && ok;
        ok = file.SetString(kConfigSection, kBios2Key, PathValue(file, bios2Path)) && ok;
        return ok;
    });
}

std::optional<WindowSizeSetting> Settings::LoadWindowSize() const {
    return WithProfile([](const ProfileFile& file) -> std::optional<WindowSizeSetting> {
        const std::string value =
            file.GetString(kConfigSection, kWindowSizeKey, {}, kWindowSizeBufferSize);
        const std::size_t comma = value.find(',');
        if (comma == std::string::npos) {
            return std::nullopt;
        }
        const auto width = SizeUnits(std::string_view(value).substr(0, comma));
        // Takes everything after the first comma, so "800,600,1" fails on its second comma and
        // "800, 600" on its blank.
        const auto height = SizeUnits(std::string_view(value).substr(comma + 1));
        if (!width || !height) {
            return std::nullopt;
        }
        return WindowSizeSetting{*width, *height};
    });
}

bool Settings::SaveWindowSize(WindowSizeSetting size) {
    return Apply([&](ProfileFile& file) {
        return file.SetString(kConfigSection, kWindowSizeKey,
                              std::to_string(size.width) + "," + std::to_string(size.height));
    });
}

std::string Settings::LoadLastDir() const {
    return WithProfile([](const ProfileFile& file) {
        return PathFromValue(
            file, file.GetString(kConfigSection, kLastDirKey, kDefaultLastDir, kLastDirBufferSize));
    });
}

void Settings::NoteWriteError(const std::error_code& error) {
    // An error code of zero clears the stored text.
    writeError_ = error ? ErrorReason(error) : std::string();
}

bool Settings::SaveLastDir(std::string_view folder) {
    // A folder the file names already, relative or not, stays as it is written there.
    const bool named = WithProfile(
        [](const ProfileFile& file) { return file.Find(kConfigSection, kLastDirKey).has_value(); });
    const std::string stored = named ? LoadLastDir() : std::string();
    // Both sides are made full paths first, so a relative entry can match the absolute folder
    // passed in. If either is empty, the comparison is skipped and the folder is written.
    if (!stored.empty() && !folder.empty() &&
        SameFile(FullPathName(stored), FullPathName(folder))) {
        return true;
    }
    return Apply([&](ProfileFile& file) {
        return file.SetString(kConfigSection, kLastDirKey, PathValue(file, folder));
    });
}

std::vector<std::string> Settings::LoadRomList() const {
    return WithProfile([](const ProfileFile& file) {
        std::vector<std::string> paths;
        const int count = file.GetInt(kRomListSection, kRomCountKey, 0);
        if (count <= 0) {
            return paths;
        }
        // Walk the keys that exist rather than every index below count, which may be huge.
        // ForEachKey already drops later duplicates, so each index appears at most once.
        std::vector<std::pair<int, std::string>> rows;
        file.ForEachKey(kRomListSection, [&](std::string_view name, std::string_view) {
            const auto index = RowIndex(name);
            // SaveList does not remove old rows, so a shorter list leaves some behind. With a
            // count of 2 and rows 0 to 4 in the file, only 0 and 1 are taken.
            if (!index || *index >= count) {
                return;
            }
            // Read as a lookup of the row would read it: cut and unquoted alike.
            std::string value = file.GetString(kRomListSection, name, {}, kListBufferSize);
            // Empty rows are dropped and the list closes up: rows 0 and 2 become the first and
            // second path.
            if (!value.empty()) {
                rows.emplace_back(*index, std::move(value));
            }
        });
        // Rows may stand in any order in the file; their numbers decide, so 10 comes after 9.
        std::sort(rows.begin(), rows.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        paths.reserve(rows.size());
        for (auto& row : rows) {
            paths.push_back(PathFromValue(file, std::move(row.second)));
        }
        return paths;
    });
}

// Checks the values as Find and ForEachKey give them, because the loaders' GetString results no
// longer show what followed the NUL. Numbered rows are checked whatever the stored count says.
std::vector<std::string> Settings::ValuesCutAtNul() const {
    return WithProfile([](const ProfileFile& file) {
        std::vector<std::string> lines;
        const auto check = [&lines](std::string_view section, std::string_view name,
                                    std::string_view value) {
            if (value.find('\0') != std::string_view::npos) {
                lines.push_back("The value of " + PrintableText(name) + " in [" +
                                std::string(section) +
                                "] holds a NUL; it is read up to there, as Windows reads it.");
            }
        };
        for (const std::string_view key : {kBios1Key, kBios2Key, kSplashFileKey, kLastDirKey}) {
            // A missing key is checked as an empty value and adds no line.
            check(kConfigSection, key, file.Find(kConfigSection, key).value_or(""));
        }
        file.ForEachKey(kRomListSection, [&](std::string_view name, std::string_view value) {
            if (RowIndex(name)) {
                check(kRomListSection, name, value);
            }
        });
        return lines;
    });
}

bool Settings::SaveRomListCount(int count) {
    return Apply([&](ProfileFile& file) {
        return file.SetString(kRomListSection, kRomCountKey, std::to_string(count));
    });
}

// Leaves the count alone. LoadRomList ignores rows at or above it, so the count must be saved to
// match.
bool Settings::SaveRomListPath(int index, std::string_view path) {
    return Apply([&](ProfileFile& file) {
        return file.SetString(kRomListSection, std::to_string(index), PathValue(file, path));
    });
}

void Settings::LoadGames(RememberedSettings& memory) const {
    WithProfile([&memory](const ProfileFile& file) {
        file.ForEachKey(kGamesSection, [&memory](std::string_view name, std::string_view value) {
            const auto crc = ParseGameKey(name);
            if (!crc) {
                return;
            }
            // A damaged value skips its own line only; the rest are still loaded.
            if (auto settings = DecodeGameValue(value)) {
                memory.Remember(*crc, std::move(*settings));
            }
        });
        return 0;
    });
}

bool Settings::SaveGames(const std::vector<std::pair<std::uint32_t, RomSettings>>& games) {
    return Apply([&games](ProfileFile& file) {
        // Points at the last element of `games` for each CRC, so later settings win. The addresses
        // stay valid because the vector is not changed here.
        std::unordered_map<std::uint32_t, const RomSettings*> latest;
        for (const auto& [crc, settings] : games) {
            latest[crc] = &settings;
        }
        // The games held before, each once, in the section's order; lines that name no
        // game go.
        std::vector<std::pair<std::uint32_t, std::string>> earlier;
        std::unordered_set<std::uint32_t> seen;
        file.ForEachKey(kGamesSection, [&](std::string_view name, std::string_view value) {
            const auto crc = ParseGameKey(name);
            // The CRC is marked as seen only once its value decodes. If "a" holds a damaged value
            // and "0000000A" a good one, the good one is still kept.
            if (crc && !latest.contains(*crc) && DecodeGameValue(value) &&
                seen.insert(*crc).second) {
                // Copied, because RemoveKeys below takes away the lines the views came from.
                earlier.emplace_back(*crc, std::string(value));
            }
        });
        // Written anew in their order, each CRC in our spelling.
        file.RemoveKeys(kGamesSection, [](std::string_view) { return true; });
        bool ok = true;
        std::size_t kept = 0;
        for (const auto& [crc, settings] : games) {
            // Comparing addresses picks one element per CRC: for A, B, A the first A is skipped,
            // and B and the second A are written.
            if (kept < kMaxRememberedGames && latest[crc] == &settings) {
                ok = file.SetString(kGamesSection, GameKey(crc), EncodeGameValue(settings)) && ok;
                ++kept;
            }
        }
        // Earlier games fill the room that is left, from the top of the section. With 4 new games
        // and 10000 others before, the last 4 of those drop out. As new games are written first,
        // the ones dropped are those not built for longest.
        for (const auto& [crc, value] : earlier) {
            if (kept == kMaxRememberedGames) {
                break;
            }
            ok = file.SetString(kGamesSection, GameKey(crc), value) && ok;
            ++kept;
        }
        return ok;
    });
}

bool Settings::BeginBatch() {
    // Batches do not nest: a second call keeps the open batch and its changes, and the first
    // CommitBatch ends it.
    if (batch_) {
        return true;
    }
    // If this fails no batch is open, and setters go back to saving one change at a time.
    batch_ = ProfileFile::Load(path_);
    return batch_.has_value();
}

bool Settings::CommitBatch() {
    if (!batch_) {
        return false;
    }
    const auto written = batch_->Save();
    const bool saved = static_cast<bool>(written);
    if (!saved) {
        NoteWriteError(written.error());
    }
    // Only a batch that reached the disk may become the snapshot, which stands for what is stored
    // there.
    if (saved && read_) {
        snapshot_ = std::move(batch_);
    }
    // Needed after the move too, since a moved-from optional still holds a value and would pass
    // for an open batch. After a failed save this discards the changes.
    batch_.reset();
    return saved;
}

void Settings::BeginBatchOn(std::string_view text) {
    // Replaces any open batch, uncommitted changes included. The text is used in place of the
    // file's content, so the disk is not read.
    batch_ = ProfileFile::FromText(path_, text);
}

std::string Settings::BatchText() const {
    return batch_ ? batch_->Text() : std::string();
}

bool Settings::SaveList(const RememberedList& list) {
    // Each step runs even if an earlier one failed. Outside a batch each is a read and save of its
    // own; inside one they reach the disk together at CommitBatch.
    bool ok = SaveRomListCount(list.count);
    for (const auto& [row, path] : list.paths) {
        ok = SaveRomListPath(row, path) && ok;
    }
    return SaveGames(list.games) && ok;
}

std::optional<std::string> SettingsTextFor(const ListedSettings& listed,
                                           std::string_view existing) {
    Settings settings(kSettingsFileName);
    // With a batch open, the setters below work in memory only, so no settings file is written.
    settings.BeginBatchOn(existing);
    bool ok = settings.SaveConfig(true, listed.biosGames, listed.splashPath, listed.bios1Path,
                                  listed.bios2Path);
    // The count matches the rows added below: three paths give a count of 3 and rows 0, 1 and 2.
    Settings::RememberedList list{static_cast<int>(listed.romPaths.size()), {}, listed.games};
    for (std::size_t row = 0; row < listed.romPaths.size(); ++row) {
        list.paths.emplace_back(static_cast<int>(row), listed.romPaths[row]);
    }
    ok = settings.SaveList(list) && ok;
    // One refused value gives up the whole text, so the caller never gets a partial one.
    if (!ok) {
        return std::nullopt;
    }
    return settings.BatchText();
}

}  // namespace vantrel
