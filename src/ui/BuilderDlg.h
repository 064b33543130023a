#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/BuildProcedure.h"
#include "platform/File.h"
#include "romlist/RememberedSettings.h"
#include "romlist/RomEntry.h"
#include "settings/Settings.h"
#include "ui/ControlIds.h"
#include "window/Chooser.h"
#include "window/Dialog.h"
#include "window/PictureControl.h"

namespace vantrel {

inline constexpr char kProgramCaption[] = "Vantrel";
inline constexpr char kOhNoCaption[] = "Oh no!";
inline constexpr char kDoneMessage[] = "Done!";
// Below "Done!", ahead of the files that opened when added but not at the build.
inline constexpr char kLeftOutHeading[] = "Left out, as they no longer open:";
// The "Done!" box lists this many left-out files at most, then how many more there are.
inline constexpr std::size_t kMaxLeftOutShown = 15;
// After "Can't read FILE.\n(reason)", when the settings file exists but does not read.
inline constexpr char kSettingsKeptNote[] =
    "The program starts with its defaults and leaves the file as it is when it closes.";
// Lines of one "left out" message at most; the rest are counted.
inline constexpr std::size_t kMaxAddProblemsShown = 20;
// Asked at Escape, the close box and Alt+F4 when the list changed since the last build.
inline constexpr char kCloseQuestion[] =
    "Close and forget the changes made to the list since the last build?";
inline constexpr char kShowPanelText[] = "More >>";
inline constexpr char kHidePanelText[] = "<< Hide";
// How much wider the window is with the options column shown, at the reference font.
inline constexpr int kPanelWidth = 248;
// Result buffers of the choosers and the longest multiple choice or dropped path.
inline constexpr std::size_t kPathBufferSize = 512;
inline constexpr std::size_t kListBufferSize = 0x4000;
// The follow value is read from at most this many characters.
inline constexpr std::size_t kFollowTextSize = 8;
inline constexpr std::size_t kFollowValueLimit = 4;

// "%i": decimal, octal after a leading 0, hexadecimal after 0x; nothing when no
// digits parse.
std::optional<std::int32_t> ParseFollowValue(std::string_view text);

// The one dialog of the program.
class CBuilderDlg : public Dialog {
  public:
    explicit CBuilderDlg(std::string applicationName);

    // Exposed for tests and hosts; each mirrors what the window shows.
    int currentIndex() const { return currentIndex_; }
    std::int64_t totalBytes() const { return totalBytes_; }
    bool panelExpanded() const { return panelExpanded_; }
    const std::string& bios1Path() const { return bios1Path_; }
    const std::string& bios2Path() const { return bios2Path_; }
    const std::string& splashPath() const { return splashPath_; }
    const RgbPicture& splashPreview() const {
        return Item<PictureControl>(kIdSplashPreview).GetPicture();
    }
    const std::string& settingsPath() const { return settingsPath_; }
    const std::string& startDir() const { return startDir_; }
    std::shared_ptr<RomEntry> EntryAt(int row) const;
    // Files given to the program, added as a drop on the list would add them once the
    // dialog has started, after the remembered list. Relative paths are taken from the
    // start folder.
    void AddAtStart(std::vector<std::string> paths) { startFiles_ = std::move(paths); }

  protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, Notice notice) override;
    void OnClose() override;
    void OnActivate() override;

  private:
    ListBox& List() const { return Item<ListBox>(kIdRomList); }
    Button& ButtonItem(int id) const { return Item<Button>(id); }
    bool IsChecked(int id) const { return ButtonItem(id).GetCheck() != 0; }

    void ShowCurrentEntry();
    void StoreCurrentEntry();
    void UpdateTotal();
    void TogglePanel();
    // The list as it stands, the title being typed included, to tell whether a close
    // loses anything; and whether to close when it would.
    std::vector<std::string> ListState();
    bool ConfirmClose();
    // The window's size in the settings file: the template's size and what the user
    // grew it by, in dialog units.
    void RestoreWindowSize();
    void RememberWindowSize();
    void AddStartFiles();

    // The rows a file gives: one, or one per ROM of an archive (only `member`, when given).
    void AddRomFile(const std::shared_ptr<const std::string>& directory,
                    const std::string& fileName,
                    const std::optional<std::string>& member = std::nullopt);
    // The entries a file gives, what was left out kept for ShowAddProblems(); none when it
    // gives none.
    std::vector<std::shared_ptr<RomEntry>> MakeRows(
        const std::shared_ptr<const std::string>& directory, const std::string& fileName,
        const std::optional<std::string>& member);
    // The total, and the first row made current when none was.
    void ShowRowsAdded();
    void AddPath(const std::string& path,
                 std::map<std::string, std::shared_ptr<const std::string>, std::less<>>& folders);
    // One message for all the archives and folders an addition left out.
    void ShowAddProblems();
    void RestoreRomList();
    void OnRemove();
    void OnSelectionChanged();
    void OnTitleKillFocus();
    bool OnMove(int step);
    void OnSort();

    void BuildCompilation();
    bool ChooseOutputFile(std::string& path);
    void ShowBuildMessage(const BuildMessage& message);
    void OnAddFiles();
    void OnDropFiles(const DroppedFiles& files);
    void OnSplashOption();
    // The preview shows the splash file as it is now: read again when the path is new or
    // the file's size or time changed since it was last read.
    void RefreshSplashPreview();
    void OnSplashPreviewClicked();
    void OnBiosOption(int id, std::string& path, const char* pattern);
    // Keeps a check box and its path in step: checked exactly when a file is set.
    void TogglePathOption(int id, std::string& path, const char* title, const char* pattern);
    void EnableBiosGames();
    // Says once per run that the settings file could not be written.
    void CheckSettingsWritten(bool written);
    // The splash and BIOS boxes name their chosen files.
    void ShowPathTips();
    // Opens an open chooser of the shared record; the chosen full path or nothing.
    std::optional<std::string> ChooseSingleFile(const char* title,
                                                std::vector<ChooserFilter> filters);

    int currentIndex_ = -1;
    std::int64_t totalBytes_ = 0;  // 64 bits: many 32-bit sizes add up
    bool panelExpanded_ = false;
    std::string bios1Path_;
    std::string bios2Path_;
    std::string splashPath_;
    // What the preview shows: the path it was read from and the file's stamp then.
    std::string previewedPath_;
    std::optional<FileStamp> previewedStamp_;
    std::string settingsPath_;
    std::string startDir_;
    std::optional<Settings> settings_;
    bool settingsFailureShown_ = false;
    // The settings file did not read at start-up: closing must not replace it with defaults.
    bool settingsUnread_ = false;
    RememberedSettings memory_;
    ChooserRecord chooser_;
    std::vector<std::string> addProblems_;
    // The list as the start or the last build left it.
    std::vector<std::string> builtList_;
    std::vector<std::string> startFiles_;
};

}  // namespace vantrel
