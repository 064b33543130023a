#include "app/cli/BuildCommand.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/cli/ExitCodes.h"
#include "image/BuildProcedure.h"
#include "image/CartridgeLimit.h"
#include "platform/Path.h"
#include "platform/Utf8.h"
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
    // A row written on Windows (".\\Ocean.ngp") counts on Linux too. True when it was added.
    bool AddStored(const std::string& path, const std::string& base) {
        const std::string local = LocalSeparators(path);
        if (!SplitAtLastSeparator(local)) {
            err_ << "Left out remembered ROM " << path << ": no folder in the path.\n";
            return false;
        }
        auto split = SplitAtLastSeparator(ResolveAgainst(base, local));
        return Add(std::move(split->folder), split->name, "remembered ROM", path);
    }

    void AddArgument(const std::string& argument) {
        std::error_code ec;
        if (std::filesystem::is_directory(PathFromUtf8(argument), ec)) {
            err_ << "Left out ROM " << argument << ": it is a folder.\n";
            return;
        }
        auto split = SplitAtLastSeparator(FullPathName(argument));
        if (!split) {
            err_ << "Left out ROM " << argument << ": no folder in the path.\n";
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

  private:
    bool Add(std::string folder, const std::string& name, const char* what,
             const std::string& shown) {
        auto shared = std::make_shared<const std::string>(std::move(folder));
        auto entry = CrcWhileCopying() ? MeasureRomEntry(std::move(shared), name)
                                       : CreateRomEntry(std::move(shared), name, memory_);
        if (!entry) {
            err_ << "Left out " << what << " " << shown
                 << ": it does not open or can't be read, or its path or size is too large.\n";
            return false;
        }
        entries_.push_back(std::move(*entry));
        return true;
    }

    std::ostream& err_;
    // As at the dialog's start: what the settings file remembers, if anything.
    RememberedSettings memory_;
    std::vector<RomEntry> entries_;
};

}  // namespace

int RunBuildCommand(const BuildOptions& options, std::ostream& out, std::ostream& err) {
    BuildInputs inputs;
    inputs.outputPath = options.output;
    ListBuilder list(err);

    if (options.ini) {
        // Read as the dialog reads it at start-up; never written from here.
        const Settings settings(*options.ini);
        const ConfigSettings config = settings.LoadConfig();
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
        inputs.bios1Path = bios(config.smsBios);
        inputs.bios2Path = bios(config.ggBios);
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
                err << "Not written: every ROM of the remembered list in " << *options.ini
                    << " was left out.\n";
                return kExitFailed;
            }
        }
    }
    if (options.splash) {
        inputs.splashPath = FromCommandLine(*options.splash);
    }
    if (options.smsBios) {
        inputs.bios1Path = FromCommandLine(*options.smsBios);
    }
    if (options.ggBios) {
        inputs.bios2Path = FromCommandLine(*options.ggBios);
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

    inputs.crcWhileCopying = list.CrcWhileCopying();
    const BuildResult result = RunBuild(inputs);
    for (const BuildMessage& message : result.messages) {
        err << message.text << '\n';
    }
    // Files that opened when listed but not when their entry was due.
    for (const std::string& path : result.leftOut) {
        err << "Left out " << path << ": it no longer opens.\n";
    }
    if (!result.success) {
        return kExitFailed;
    }
    if (result.bytesWritten > kCartridgeLimit) {
        err << "Warning: " << OversizeText(result.bytesWritten) << '\n';
    }
    out << "Wrote " << options.output << ": " << result.entriesWritten
        << (result.entriesWritten == 1 ? " entry, " : " entries, ") << result.bytesWritten
        << " bytes\n";
    return kExitOk;
}

}  // namespace vantrel::cli
