#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compilation/Compilation.h"
#include "image/BuildProcedure.h"
#include "platform/File.h"
#include "platform/Limits.h"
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
inline constexpr char kTooLargeHeading[] = "Left out, as they fit no cartridge:";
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
    std::int64_t totalBytes() const { return compilation_.TotalBytes(); }
    bool panelExpanded() const { return panelExpanded_; }
    const std::string& bios1Path() const { return compilation_.options().bios1Path; }
    const std::string& bios2Path() const { return compilation_.options().bios2Path; }
    const std::string& splashPath() const { return compilation_.options().splashPath; }
    // The list the window shows, in its order.
    const Compilation& compilation() const { return compilation_; }
    // The splash screen at half size, as the column shows it, and whole.
    const RgbPicture& splashPreview() const {
        return Item<PictureControl>(kIdSplashPreview).GetPicture();
    }
    const RgbPicture& splashScreen() const {
        return Item<PictureControl>(kIdSplashPreview).GetHoverPicture();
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

    // Shows the rows an addition made, where the next chooser opens, and what was left out.
    void ShowAdded(const AddOutcome& outcome);
    // The total, and the first row made current when none was.
    void ShowRowsAdded();
    // One message for all the archives and folders an addition left out.
    void ShowAddProblems(const std::vector<std::string>& problems);
    // One message naming the remembered rows that did not come back.
    void ShowNotFound(const std::vector<std::string>& names);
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
    bool panelExpanded_ = false;
    // The rows (the list box's items are the same entries), the splash and BIOS paths.
    Compilation compilation_{std::string()};
    // What the preview shows: the path it was read from and the file's stamp then.
    std::string previewedPath_;
    std::optional<FileStamp> previewedStamp_;
    std::string settingsPath_;
    std::string startDir_;
    std::optional<Settings> settings_;
    bool settingsFailureShown_ = false;
    // The settings file did not read at start-up: closing must not replace it with defaults.
    bool settingsUnread_ = false;
    ChooserRecord chooser_;
    // The list as the start or the last build left it.
    std::vector<std::string> builtList_;
    std::vector<std::string> startFiles_;
};

}  // namespace vantrel
