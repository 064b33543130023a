#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "formats/profile/ProfileFile.h"
#include "platform/Limits.h"
#include "romlist/ListedSettings.h"
#include "romlist/RememberedSettings.h"

namespace vantrel {

inline constexpr std::string_view kSettingsFileName = "NGP.ini";

inline constexpr std::string_view kConfigSection = "config";
inline constexpr std::string_view kSaveListKey = "savelist";
inline constexpr std::string_view kBiosGamesKey = "biosgames";
inline constexpr std::string_view kBios1Key = "smsbios";
inline constexpr std::string_view kBios2Key = "ggbios";
inline constexpr std::string_view kSplashFileKey = "splashfile";
inline constexpr std::string_view kLastDirKey = "lastdir";
// The window's size, "width,height" in dialog units; a key older builders pass over.
inline constexpr std::string_view kWindowSizeKey = "windowsize";

inline constexpr std::string_view kRomListSection = "romlist";
inline constexpr std::string_view kRomCountKey = "count";
// Row keys are the row index written as a plain decimal number: "0", "1", ...

// Read buffer sizes; a value read is cut to one less. Paths (smsbios, ggbios, splashfile)
// are read through kPathBufferSize, rows of the list through kListBufferSize.
inline constexpr std::size_t kLastDirBufferSize = 256;

inline constexpr int kDefaultSaveList = 1;
inline constexpr int kDefaultBiosGames = 0;
inline constexpr std::string_view kDefaultLastDir = ".";
// Larger window sizes are taken for damage and read as none.
inline constexpr int kMaxWindowSizeUnits = 10000;

// The options column's keys of [config], read together at start-up; the list and "lastdir"
// are read on their own, when they are needed.
struct ConfigSettings {
    bool rememberList = kDefaultSaveList != 0;
    bool biosGames = kDefaultBiosGames != 0;
    std::string bios1;
    std::string bios2;
    std::string splashFile;
};

struct WindowSizeSetting {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSizeSetting&) const = default;
};

// The program's settings in one profile file. The path is made absolute once, here, so a
// later change of the current directory cannot move the file.
//
// Each Save* writes the file at once, unless a batch is open: then changes collect in memory
// and CommitBatch() writes them with one atomic replace. Reads see the open batch.
// A value holding a line break is refused: the call returns false and the key keeps its value.
class Settings {
  public:
    explicit Settings(std::string_view filePath);

    // FullPathName(kSettingsFileName): where the program keeps its settings, taken from the
    // current directory at the time of the call.
    static std::string DefaultFilePath();

    const std::string& filePath() const { return path_; }

    // Reads the file once; every Load* call after it answers from that reading (or from the
    // open batch, or from what this object last wrote), so the list, the options and the
    // games come from one version of the file however others change it meanwhile. False
    // when the file exists but cannot be read: readError() says why, and the Load* calls
    // give the defaults. A missing file reads as empty. Without Read(), each Load* call
    // reads the file itself.
    bool Read();
    // Why the last Read() failed; empty when it did not.
    const std::string& readError() const { return readError_; }
    // The system's reason for the last failed write, as "Permission denied"; empty when
    // none was given.
    const std::string& writeError() const { return writeError_; }

    ConfigSettings LoadConfig() const;
    bool SaveConfig(bool rememberList, bool biosGames, std::string_view splashPath,
                    std::string_view bios1Path, std::string_view bios2Path);

    // Nothing when the key is missing or is not two numbers from 1 to kMaxWindowSizeUnits.
    std::optional<WindowSizeSetting> LoadWindowSize() const;
    bool SaveWindowSize(WindowSizeSetting size);

    std::string LoadLastDir() const;
    bool SaveLastDir(std::string_view folder);

    // The stored rows with a non-empty path, in index order: what reading keys "0" up to
    // count - 1 gives once the empty (or missing) ones are dropped. One pass over the
    // section, whatever "count" says.
    std::vector<std::string> LoadRomList() const;
    bool SaveRomListCount(int count);
    bool SaveRomListPath(int index, std::string_view path);

    // Paths and rows read are cut at a NUL, as Windows reads them. One line per value the
    // file holds such a NUL in ("The value of 3 in [romlist] holds a NUL; it is read up to
    // there, as Windows reads it."), for the user to be told.
    std::vector<std::string> ValuesCutAtNul() const;

    // The games section into `memory`, as records of this run would be; values that do not
    // parse are skipped.
    void LoadGames(RememberedSettings& memory) const;
    // Puts these games at the head of the games section, most recent first, with the
    // games it held behind them in their order, up to kMaxRememberedGames: a game stays
    // remembered while its file is missing. A later record of a CRC wins.
    bool SaveGames(const std::vector<std::pair<std::uint32_t, RomSettings>>& games);

    // What a remembering build records: the list's length, each written row's path as it
    // is to be stored, and the games' titles and options. The one way a list is saved,
    // by the window's build and by extract alike.
    struct RememberedList {
        int count = 0;
        std::vector<std::pair<int, std::string>> paths;  // row, stored path
        std::vector<std::pair<std::uint32_t, RomSettings>> games;
    };
    bool SaveList(const RememberedList& list);

    // False when the file exists but cannot be read; no batch is open then. A batch already
    // open is kept.
    bool BeginBatch();
    // Writes the batch and closes it. True once everything is on disk; false when no batch
    // was open or writing failed, and then the file stays as it was before the batch.
    bool CommitBatch();
    bool InBatch() const { return batch_.has_value(); }
    // A batch on `text` taken as the file's contents, without reading the file; what
    // CommitBatch() would write is then BatchText().
    void BeginBatchOn(std::string_view text);
    std::string BatchText() const;

  private:
    template <typename Reader>
    auto WithProfile(Reader read) const;
    template <typename Change>
    bool Apply(Change change);

    std::string path_;
    std::optional<ProfileFile> batch_;
    bool read_ = false;  // Read() was called: reads answer from `snapshot_`
    std::optional<ProfileFile> snapshot_;
    std::string readError_;
    std::string writeError_;
    void NoteWriteError(const std::error_code& error);
};

// The text of a settings file that names exactly these files, as a build from them needs:
// `existing` is the text of the file being replaced, whose other keys stay. Nothing when
// a value cannot be stored (it holds a line break).
std::optional<std::string> SettingsTextFor(const ListedSettings& listed,
                                           std::string_view existing = {});

}  // namespace vantrel
