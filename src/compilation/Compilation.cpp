#include "compilation/Compilation.h"

#include <algorithm>
#include <utility>

#include "image/ImageWriter.h"
#include "platform/DirectFile.h"
#include "platform/FolderWalk.h"
#include "platform/Path.h"
#include "romlist/ArchiveEntries.h"
#include "romlist/Title.h"

namespace vantrel {

namespace {

// Some shells hand a folder over as "dir/"; its files are joined to it without a doubled
// separator. A root keeps its own.
std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == kPathSeparator) &&
           path[path.size() - 2] != ':') {
        path.pop_back();
    }
    return path;
}

// The folder relative paths of a settings file are taken from.
std::string FolderOf(const std::string& filePath) {
    const auto split = SplitAtLastSeparator(filePath);
    if (!split) {
        return {};
    }
    return split->folder.empty() ? std::string(1, kPathSeparator) : split->folder;
}

// A BIOS path without a folder is never written, as before; only one with a folder is
// resolved.
std::string ResolveBios(const std::string& path, const std::string& base) {
    return SplitAtLastSeparator(LocalSeparators(path)) ? ResolveAgainst(base, path) : path;
}

// What a row's file holds now, as its entry would take it; 0 when it is gone.
std::int32_t MeasuredSize(const RomEntry& entry) {
    if (!entry.member.empty()) {
        // A member keeps the size it was unpacked at while its archive is there.
        return ReadOnlyFile::Open(entry.FullPath()) ? entry.size : 0;
    }
    const auto measured = MeasureRomEntry(entry.directory, entry.fileName);
    return measured ? measured->size : 0;
}

}  // namespace

std::string FolderLimitText(std::size_t rows, const std::string& folder) {
    return "Added the first " + std::to_string(rows) + " ROMs of " + folder +
           "; it holds more than the limit of " + std::to_string(kMaxFolderEntries) + ".";
}

Compilation::Compilation(std::string baseFolder) : base_(std::move(baseFolder)) {}

AddOutcome Compilation::Begin() const {
    AddOutcome outcome;
    outcome.firstRow = rows_.size();
    return outcome;
}

std::string Compilation::Resolved(const std::string& path) const {
    return ResolveAgainst(base_, path);
}

std::shared_ptr<const std::string> Compilation::FolderString(const std::string& folder) {
    std::weak_ptr<const std::string>& known = folders_[folder];
    auto shared = known.lock();
    if (!shared) {
        shared = std::make_shared<const std::string>(folder);
        known = shared;
    }
    return shared;
}

AddOutcome Compilation::Restore(const Settings& settings) {
    AddOutcome outcome = Begin();
    settingsPath_ = settings.filePath();
    base_ = FolderOf(settingsPath_);
    const ConfigSettings config = settings.LoadConfig();
    options_.rememberList = config.rememberList;
    options_.biosGames = config.biosGames;
    options_.splashPath = config.splashFile;
    options_.bios1Path = config.bios1;
    options_.bios2Path = config.bios2;
    if (!options_.rememberList) {
        return outcome;
    }
    // Before the rows come back, so they find their titles and options.
    settings.LoadGames(memory_);
    for (const std::string& value : settings.LoadRomList()) {
        // "a.zip|member" names one ROM of an archive; the member's name stays as it is.
        const StoredRom stored = ParseStoredPath(value);
        const std::string local = LocalSeparators(stored.path);
        if (!SplitAtLastSeparator(local)) {
            outcome.notFound.push_back(value);
            ++outcome.romsLeftOut;
            continue;
        }
        // A path relative to the settings file stays found after a chooser moved the
        // current directory.
        const std::size_t before = rows_.size();
        const std::size_t problems = outcome.problems.size();
        const std::error_code error =
            AddFile(ResolveAgainst(base_, local), value, stored.member, outcome, nullptr);
        const std::size_t made = rows_.size() - before;
        if (made == 0 && outcome.problems.size() == problems) {
            // A file that is there but can't be taken (too large, not readable) says why:
            // "not found" would send the user looking for a file that exists.
            if (!error || error == std::errc::no_such_file_or_directory ||
                error == std::errc::not_a_directory) {
                outcome.notFound.push_back(value);
            } else {
                outcome.problems.push_back("Left out ROM " +
                                           LeftOutLine({value, LeftOutReason(error)}) + ".");
            }
            ++outcome.romsLeftOut;
        }
        // An archive that holds more ROMs now gives more rows: those are written anew.
        if (made == 1) {
            rows_[rows_.size() - 1]->rememberedAs = value;
        }
    }
    return outcome;
}

std::error_code Compilation::AddFile(const std::string& path, const std::string& shown,
                                     const std::optional<std::string>& member, AddOutcome& outcome,
                                     const char* what) {
    const auto split = SplitAtLastSeparator(path);
    AddedRoms added;
    if (path.size() >= kListBufferSize) {
        added.error = std::make_error_code(std::errc::filename_too_long);
    } else if (!split) {
        added.error = std::make_error_code(std::errc::no_such_file_or_directory);
    } else {
        added = CreateRomEntries(FolderString(split->folder), split->name, memory_, MeasureOnly(),
                                 member);
    }
    // Each line names a ROM, or an archive, that gives no row.
    outcome.romsLeftOut += added.problems.size();
    for (std::string& problem : added.problems) {
        outcome.problems.push_back(std::move(problem));
    }
    if (added.entries.empty() && added.problems.empty() && what) {
        outcome.problems.push_back("Left out " + std::string(what) + " " +
                                   LeftOutLine({shown, LeftOutReason(added.error)}) + ".");
        ++outcome.romsLeftOut;
    }
    for (RomEntry& entry : added.entries) {
        totalBytes_ += entry.size;
        rows_.insert(rows_.size(), std::make_shared<RomEntry>(std::move(entry)));
        ++outcome.rowsAdded;
    }
    return added.error;
}

void Compilation::AddFolder(const std::string& folder, const std::string& shown,
                            AddOutcome& outcome) {
    // Its ROMs and archives, below it too, in the order a file manager shows them.
    FolderListing listing = ListFolder(folder, IsOfferedName);
    const bool quiet = listing.files.empty() && !listing.reachedLimit && listing.problems.empty();
    for (std::string& problem : listing.problems) {
        outcome.problems.push_back(std::move(problem));
    }
    const std::size_t before = rows_.size();
    for (const std::string& file : listing.files) {
        AddFile(file, file, std::nullopt, outcome);
    }
    if (quiet) {
        outcome.problems.push_back("Left out folder " + shown + ": it holds no ROM or archive.");
    } else if (listing.reachedLimit) {
        const std::size_t rows = rows_.size() - before;
        outcome.problems.push_back(rows > 0 ? FolderLimitText(rows, folder)
                                            : "Left out folder " + shown + ": none of the first " +
                                                  std::to_string(kMaxFolderEntries) +
                                                  " files and folders in it is a ROM or archive.");
    }
}

AddOutcome Compilation::AddChosen(const std::string& folder,
                                  const std::vector<std::string>& names) {
    AddOutcome outcome = Begin();
    for (const std::string& name : names) {
        const std::string path = JoinPath(folder, name);
        AddFile(path, path, std::nullopt, outcome);
    }
    outcome.lastFolder = folder;
    return outcome;
}

AddOutcome Compilation::AddPaths(const std::vector<std::string>& paths) {
    AddOutcome outcome = Begin();
    for (const std::string& given : paths) {
        // A path as long as the buffer was cut short: it would name another file.
        if (given.empty() || given.size() >= kListBufferSize) {
            AddFile(given, given, std::nullopt, outcome);
            continue;
        }
        const std::string full = FullPathName(given);
        if (IsFolder(full)) {
            // A folder is where the next chooser opens.
            const std::string folder = WithoutTrailingSeparator(full);
            AddFolder(folder, given, outcome);
            if (!outcome.lastFolder) {
                outcome.lastFolder = folder;
            }
            continue;
        }
        if (const auto split = SplitAtLastSeparator(full); split && !outcome.lastFolder) {
            outcome.lastFolder = split->folder;
        }
        AddFile(full, given, std::nullopt, outcome);
    }
    return outcome;
}

void Compilation::RemoveRow(std::size_t index) {
    if (index < rows_.size()) {
        totalBytes_ -= rows_[index]->size;
        rows_.erase(index);
    }
}

bool Compilation::MoveRow(std::size_t index, int step) {
    const std::size_t neighbour = step < 0 ? index - 1 : index + 1;
    if (index >= rows_.size() || (step < 0 && index == 0) || neighbour >= rows_.size()) {
        return false;
    }
    std::swap(rows_[index], rows_[neighbour]);
    return true;
}

void Compilation::SortByTitle() {
    std::vector<std::shared_ptr<RomEntry>> rows;
    rows.reserve(rows_.size());
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        rows.push_back(std::move(rows_[row]));
    }
    vantrel::SortByTitle(rows,
                         [](const auto& entry) -> const std::string& { return entry->title; });
    rows_.clear();
    for (auto& entry : rows) {
        rows_.insert(rows_.size(), std::move(entry));
    }
}

PreparedBuild Compilation::PrepareBuild(const std::string& outputPath,
                                        const std::string& emulatorPath) const {
    PreparedBuild build;
    BuildInputs& inputs = *build.inputs_;
    inputs.outputPath = outputPath;
    inputs.emulatorPath = emulatorPath;
    // Paths from the settings file may be relative to it.
    inputs.splashPath = Resolved(options_.splashPath);
    inputs.bios1Path = ResolveBios(options_.bios1Path, base_);
    inputs.bios2Path = ResolveBios(options_.bios2Path, base_);
    inputs.biosGames = options_.biosGames;
    inputs.settingsPath = settingsPath_;
    inputs.crcWhileCopying = MeasureOnly();
    // The oversize question counts what the files hold when it is asked: a ROM gone
    // since it was added counts nothing.
    build.entries_.reserve(rows_.size());
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        auto entry = std::make_unique<RomEntry>(*rows_[row]);
        entry->size = MeasuredSize(*entry);
        build.measuredBytes_ += entry->size;
        inputs.entries.push_back(entry.get());
        build.entries_.push_back(std::move(entry));
    }
    return build;
}

void Compilation::TakeResult(const BuildResult& result) {
    if (result.splashForgotten) {
        options_.splashPath.clear();
    }
    if (result.bios1Forgotten) {
        options_.bios1Path.clear();
    }
    if (result.bios2Forgotten) {
        options_.bios2Path.clear();
    }
}

bool Compilation::Remember(Settings& settings, const BuildResult& result) const {
    if (!options_.rememberList || !result.success) {
        return true;
    }
    // The list's length, the written rows' paths; every row's game, left out or not, in
    // list order: the most recent games of the section.
    Settings::RememberedList remembered{static_cast<int>(rows_.size()), {}, {}};
    for (const std::size_t row : result.writtenRows) {
        if (row >= rows_.size()) {
            continue;
        }
        const RomEntry& entry = *rows_[row];
        remembered.paths.emplace_back(static_cast<int>(row), entry.rememberedAs.empty()
                                                                 ? entry.StoredPath()
                                                                 : entry.rememberedAs);
    }
    if (!MeasureOnly()) {
        for (std::size_t row = 0; row < rows_.size(); ++row) {
            const RomEntry& entry = *rows_[row];
            remembered.games.emplace_back(entry.crc,
                                          RomSettings{entry.title, entry.flags, entry.followValue});
        }
    }
    // One replace of the settings file for the whole list.
    settings.BeginBatch();
    settings.SaveList(remembered);
    return settings.CommitBatch();
}

}  // namespace vantrel
