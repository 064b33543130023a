#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/GapBuffer.h"
#include "image/BuildProcedure.h"
#include "platform/Limits.h"
#include "romlist/RememberedSettings.h"
#include "romlist/RomEntry.h"
#include "settings/Settings.h"

namespace vantrel {

// Ahead of the remembered rows that did not come back: their lines stay in the settings
// file, their games' titles and options too.
inline constexpr char kNotFoundText[] = "Not found, kept in the settings:";

// The parts of an image besides its games, as the user chose them or the settings file
// stores them: relative paths stay relative until a build resolves them.
struct CompilationOptions {
    bool rememberList = kDefaultSaveList != 0;
    bool biosGames = kDefaultBiosGames != 0;
    std::string splashPath;  // empty: none
    std::string bios1Path;
    std::string bios2Path;
};

// What an addition or a restore did, for the front end to show as it shows things.
struct AddOutcome {
    std::size_t firstRow = 0;   // where the new rows begin
    std::size_t rowsAdded = 0;  // rows made, one or more for an archive
    // What was left out or cut short, one line each, as the system or the archive spells
    // names (a front end escapes them for its output).
    std::vector<std::string> problems;
    // ROMs (files, members, remembered rows) that were to be rows and gave none.
    std::size_t romsLeftOut = 0;
    // Remembered rows whose file is not there (or does not open) now, in the settings
    // file's spelling; the settings file keeps them.
    std::vector<std::string> notFound;
    // The folder of the paths added, where the next chooser opens.
    std::optional<std::string> lastFolder;
};

// The same inputs measured at the time of the build: each row's size is what its file
// holds then, so that the oversize question counts what is there.
class PreparedBuild {
  public:
    PreparedBuild(const PreparedBuild&) = delete;
    PreparedBuild& operator=(const PreparedBuild&) = delete;
    PreparedBuild(PreparedBuild&&) = default;
    PreparedBuild& operator=(PreparedBuild&&) = default;

    BuildInputs& inputs() { return *inputs_; }
    const BuildInputs& inputs() const { return *inputs_; }
    std::int64_t measuredBytes() const { return measuredBytes_; }

  private:
    friend class Compilation;
    PreparedBuild() = default;

    std::vector<std::unique_ptr<RomEntry>> entries_;
    std::unique_ptr<BuildInputs> inputs_ = std::make_unique<BuildInputs>();
    std::int64_t measuredBytes_ = 0;
};

// One list of games with its splash, BIOS files and options: what every front end adds
// to, restores, builds and remembers, so that they make the same image of the same inputs.
class Compilation {
  public:
    // Relative paths of the options are taken from `baseFolder` until Restore() takes
    // them from the settings file's folder.
    explicit Compilation(std::string baseFolder);

    // Rows are made from their files without their CRC when nothing is remembered, so a
    // build reads each file once. For a front end that never remembers the list.
    void SumCrcWhileCopying() { crcWhileCopying_ = true; }

    CompilationOptions& options() { return options_; }
    const CompilationOptions& options() const { return options_; }
    const std::string& baseFolder() const { return base_; }

    // The rows in list order, each a file or one member of an archive; a front end edits
    // titles and options through them.
    std::size_t size() const { return rows_.size(); }
    const std::shared_ptr<RomEntry>& row(std::size_t index) const { return rows_[index]; }
    // The rows' sizes as they were when added.
    std::int64_t TotalBytes() const { return totalBytes_; }

    // The options of `settings`; with "Remember list", its games and then its rows, so
    // that the rows find their titles and options. Relative paths are taken from the
    // settings file's folder from now on.
    AddOutcome Restore(const Settings& settings);

    // Files chosen together in one folder.
    AddOutcome AddChosen(const std::string& folder, const std::vector<std::string>& names);
    // Dropped or named paths: files, archives and folders (walked below them too, in the
    // order a file manager shows them). A relative path is taken from the current
    // directory; messages name a path as it was given.
    AddOutcome AddPaths(const std::vector<std::string>& paths);

    void RemoveRow(std::size_t index);
    // The row and its neighbour `step` (-1 or 1) change places; false when there is none.
    bool MoveRow(std::size_t index, int step);
    void SortByTitle();
    // Keeps a row's title and options for the run, for when its game is added again.
    void RememberSettings(const RomEntry& entry) { memory_.RememberSettings(entry); }

    // What `RunBuild` takes for an image at `outputPath` built with `emulatorPath`, the
    // rows measured now.
    PreparedBuild PrepareBuild(const std::string& outputPath,
                               const std::string& emulatorPath) const;
    // Forgets the parts the build found missing.
    void TakeResult(const BuildResult& result);
    // After a successful build with "Remember list": what the settings file records,
    // the written rows' paths and every row's game, in one replace. True when it is
    // written (or nothing was to be written).
    bool Remember(Settings& settings, const BuildResult& result) const;

  private:
    AddOutcome Begin() const;
    // Why the file gave no row and no line, where it gave none.
    std::error_code AddFile(const std::string& path, const std::string& shown,
                            const std::optional<std::string>& member, AddOutcome& outcome,
                            const char* what = "ROM");
    void AddFolder(const std::string& folder, const std::string& shown, AddOutcome& outcome);
    std::shared_ptr<const std::string> FolderString(const std::string& folder);
    bool MeasureOnly() const { return crcWhileCopying_ && memory_.size() == 0; }
    std::string Resolved(const std::string& path) const;

    std::string base_;
    std::string settingsPath_;
    CompilationOptions options_;
    RememberedSettings memory_;
    // Rows are removed and moved around the selection: near the last change that is cheap.
    GapBuffer<std::shared_ptr<RomEntry>> rows_;
    // Rows of one folder share its string, for as long as one of them holds it.
    std::map<std::string, std::weak_ptr<const std::string>, std::less<>> folders_;
    std::int64_t totalBytes_ = 0;  // 64 bits: many 32-bit sizes add up
    bool crcWhileCopying_ = false;
};

// "Added the first N ROMs of FOLDER; it holds more than the limit of M."
std::string FolderLimitText(std::size_t rows, const std::string& folder);

}  // namespace vantrel
