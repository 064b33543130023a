#include "app/cli/BuildCommand.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/cli/ExitCodes.h"
#include "image/BuildProcedure.h"
#include "image/CartridgeLimit.h"
#include "platform/FolderWalk.h"
#include "platform/Path.h"
#include "platform/Utf8.h"
#include "romlist/ArchiveEntries.h"
#include "romlist/RememberedSettings.h"
#include "romlist/RomEntry.h"
#include "romlist/Title.h"
#include "settings/Settings.h"

namespace vantrel::cli {

namespace {

// Files named on the command line are made absolute, as a file chooser would hand them
// over; an empty value stays empty and means "none".
std::string FromCommandLine(const std::string& path) {
    return path.empty() ? std::string() : FullPathName(path);
}

class ListBuilder {
  public:
    explicit ListBuilder(std::ostream& err) : err_(err) {}

    // A path as the settings file stores it: split at its last separator, as the dialog
    // reads the list at start-up.
    // A relative folder is taken as relative to the settings file's, `base`.
    // A row written on Windows (".\\Ocean.ngp") counts on Linux too; "a.zip|member" names
    // one ROM of an archive. True when it was added.
    bool AddStored(const std::string& value, const std::string& base) {
        const StoredRom stored = ParseStoredPath(value);
        const std::string local = LocalSeparators(stored.path);
        if (!SplitAtLastSeparator(local)) {
            err_ << "Left out remembered ROM " << PrintableText(value)
                 << ": no folder in the path.\n";
            ++leftOut_;
            return false;
        }
        auto split = SplitAtLastSeparator(ResolveAgainst(base, local));
        return Add(std::move(split->folder), split->name, "remembered ROM", value, stored.member);
    }

    void AddArgument(const std::string& argument) {
        const std::string full = FullPathNameIn(currentDirectory_, argument);
        if (IsFolder(full)) {
            // Its ROMs and archives, below it too, in the order a file manager shows them.
            const FolderListing listing = ListFolder(full, IsOfferedName);
            for (const std::string& problem : listing.problems) {
                err_ << PrintableText(problem) << '\n';
            }
            if (listing.files.empty()) {
                err_ << "Left out folder " << PrintableText(argument)
                     << ": it holds no ROM or archive.\n";
            }
            for (const std::string& file : listing.files) {
                auto split = SplitAtLastSeparator(file);
                Add(std::move(split->folder), split->name, "ROM", file);
            }
            return;
        }
        auto split = SplitAtLastSeparator(full);
        if (!split) {
            err_ << "Left out ROM " << PrintableText(argument) << ": no folder in the path.\n";
            ++leftOut_;
            return;
        }
        Add(std::move(split->folder), split->name, "ROM", argument);
    }

    void SortByTitle() { vantrel::SortByTitle(entries_, &RomEntry::title); }

    const std::vector<RomEntry>& entries() const { return entries_; }
    RememberedSettings& memory() { return memory_; }
    // With nothing remembered (filled before any row is added), the CRC only sets the BIOS
    // marker: the build then sums each file as it copies it rather than reading it twice.
    bool CrcWhileCopying() const { return memory_.size() == 0; }
    // ROMs named or remembered that gave no row.
    std::size_t leftOut() const { return leftOut_; }

  private:
    // True when it gave at least one row.
    bool Add(std::string folder, const std::string& name, const char* what,
             const std::string& shown, const std::optional<std::string>& member = std::nullopt) {
        auto shared = std::make_shared<const std::string>(std::move(folder));
        AddedRoms added = CreateRomEntries(shared, name, memory_, CrcWhileCopying(), member);
        // Member names come from the archive: escaped, so they cannot drive the terminal.
        for (const std::string& problem : added.problems) {
            err_ << PrintableText(problem) << '\n';
        }
        // Each line names a ROM, or an archive, that gives no row.
        leftOut_ += added.problems.size();
        if (added.entries.empty() && added.problems.empty()) {
            err_ << "Left out " << what << " " << LeftOutLine({shown, LeftOutReason(added.error)})
                 << ".\n";
            ++leftOut_;
            return false;
        }
        for (RomEntry& entry : added.entries) {
            entries_.push_back(std::move(entry));
        }
        return !added.entries.empty();
    }

    std::ostream& err_;
    // Read once for all the names given.
    const std::string currentDirectory_ = CurrentDirectory();
    // As at the dialog's start: what the settings file remembers, if anything.
    RememberedSettings memory_;
    std::vector<RomEntry> entries_;
    std::size_t leftOut_ = 0;
};

}  // namespace

int RunBuildCommand(const BuildOptions& options, std::ostream& out, std::ostream& err) {
    BuildInputs inputs;
    inputs.outputPath = options.output;
    ListBuilder list(err);

    if (options.ini) {
        // Read as the dialog reads it at start-up, once; never written from here.
        // An input like every other: never the output.
        inputs.settingsPath = *options.ini;
        Settings settings(*options.ini);
        if (!settings.Read()) {
            err << "Can't read " << PrintableText(*options.ini) << ".\n("
                << PrintableText(settings.readError()) << ")\n";
            return kExitFailed;
        }
        const ConfigSettings config = settings.LoadConfig();
        for (const std::string& line : settings.ValuesCutAtNul()) {
            err << "Warning: " << PrintableText(*options.ini) << ": " << line << '\n';
        }
        // Relative paths in it are relative to its folder, wherever it is read from.
        const auto split = SplitAtLastSeparator(settings.filePath());
        const std::string base = !split                  ? std::string()
                                 : split->folder.empty() ? std::string(1, kPathSeparator)
                                                         : split->folder;
        inputs.splashPath = ResolveAgainst(base, config.splashFile);
        // A BIOS path without a folder is never written, so it stays as it is.
        const auto bios = [&base](const std::string& path) {
            return SplitAtLastSeparator(LocalSeparators(path)) ? ResolveAgainst(base, path) : path;
        };
        inputs.bios1Path = bios(config.bios1);
        inputs.bios2Path = bios(config.bios2);
        inputs.biosGames = config.biosGames;
        if (config.rememberList) {
            settings.LoadGames(list.memory());
            const std::vector<std::string> rows = settings.LoadRomList();
            std::size_t added = 0;
            for (const std::string& path : rows) {
                added += list.AddStored(path, base) ? 1 : 0;
            }
            // The list the user asked for is gone: an image without it would be no success.
            if (!rows.empty() && added == 0) {
                err << "Not written: every ROM of the remembered list in "
                    << PrintableText(*options.ini) << " was left out.\n";
                return kExitFailed;
            }
        }
    }
    if (options.splash) {
        inputs.splashPath = FromCommandLine(*options.splash);
    }
    if (options.bios1) {
        inputs.bios1Path = FromCommandLine(*options.bios1);
    }
    if (options.bios2) {
        inputs.bios2Path = FromCommandLine(*options.bios2);
    }
    if (options.biosGames) {
        inputs.biosGames = *options.biosGames;
    }

    if (options.emulator) {
        inputs.emulatorPath = *options.emulator;
    } else {
        const auto output = SplitAtLastSeparator(FullPathName(options.output));
        inputs.emulatorPath =
            output ? JoinPath(output->folder, kEmulatorFileName) : kEmulatorFileName;
    }

    for (const std::string& rom : options.roms) {
        list.AddArgument(rom);
    }
    if (options.sort) {
        list.SortByTitle();
    }
    for (const RomEntry& entry : list.entries()) {
        inputs.entries.push_back(&entry);
    }

    inputs.romsLeftOutBefore = list.leftOut();
    inputs.crcWhileCopying = list.CrcWhileCopying();
    const BuildResult result = RunBuild(inputs);
    for (const BuildMessage& message : result.messages) {
        err << message.text << '\n';
    }
    // Files that opened when listed but not when their entry was due.
    for (const LeftOutFile& file : result.leftOut) {
        err << "Left out " << LeftOutLine(file) << ".\n";
    }
    if (!result.success) {
        return kExitFailed;
    }
    if (result.bytesWritten > kCartridgeLimit) {
        err << "Warning: " << OversizeText(result.bytesWritten) << '\n';
    }
    out << "Wrote " << PrintableText(options.output) << ": " << result.entriesWritten
        << (result.entriesWritten == 1 ? " entry, " : " entries, ") << result.bytesWritten
        << " bytes\n";
    return kExitOk;
}

}  // namespace vantrel::cli
