/*
 * Drives the builder's main window: the list of games, the options of the selected one, the splash
 * and BIOS choices, the size gauge and the build. Notices arrive through the routes set in the
 * constructor; their handlers change the compilation and then bring the controls into step with
 * it. The list box and the compilation hold the same entries in the same order, so whatever adds,
 * removes, moves or sorts rows must do it to both. currentIndex_ is the row the option fields
 * describe, and -1 means none. What is typed there reaches the entry late, so sorting, building
 * and changing the selection store it first.
 */
#include "ui/BuilderDlg.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "image/BuildProcedure.h"
#include "image/CartridgeLimit.h"
#include "image/CartridgeSplit.h"
#include "image/ImageWriter.h"
#include "image/SplashPicture.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/Utf8.h"
#include "romlist/ArchiveEntries.h"
#include "romlist/Title.h"
#include "ui/BuilderNames.h"
#include "ui/BuilderTemplate.h"
#include "window/GaugeControl.h"

namespace vantrel {

namespace {

constexpr char kAllFilesPattern[] = "*.*";
constexpr char kOutputPattern[] = "*.GBA";
constexpr char kOutputDefaultExtension[] = "GBA";
constexpr char kSplashPattern[] = "*.raw;*.bin";
constexpr char kBios1Pattern[] = "*.NGP";
constexpr char kBios2Pattern[] = "*.WS";
constexpr char kAddFilesTitle[] = "Add files...";
constexpr char kSplashTitle[] = "Choose splash screen...";
constexpr char kBiosTitle[] = "Choose BIOS...";
// For choosing files to open; the save chooser leaves out the must-exist flag, since an image to
// be written may be new.
constexpr std::uint32_t kOpenOptions =
    kChooserExplorer | kChooserHideReadOnly | kChooserFileMustExist;

constexpr char kSplashPicturesText[] = "Pictures (*.png;*.bmp;*.jpg;*.jpeg)";
constexpr char kSplashPicturesPattern[] = "*.png;*.bmp;*.jpg;*.jpeg";
constexpr char kAllSplashText[] = "All splash screens";
constexpr char kAllSplashPattern[] = "*.raw;*.bin;*.png;*.bmp;*.jpg;*.jpeg";

// The pattern serves as its own label, and all files are offered as the second choice.
std::vector<ChooserFilter> Filters(const char* pattern) {
    return {{pattern, pattern}, {kAllFilesPattern, kAllFilesPattern}};
}

// The raw screens first, as always; pictures are converted when the image is built.
std::vector<ChooserFilter> SplashFilters() {
    return {{kSplashPattern, kSplashPattern},
            {kSplashPicturesText, kSplashPicturesPattern},
            {kAllSplashText, kAllSplashPattern},
            {kAllFilesPattern, kAllFilesPattern}};
}

// Each of the first `most` lines after a line break, then "... and N more" and `end`
// for the rest.
void AppendLines(std::string& text, const std::vector<std::string>& lines, std::size_t most,
                 const char* end) {
    // With 12 lines and a `most` of 10, ten are written and the tail counts 2. `end` must bring
    // its own leading space, as " more." does, because it follows the number directly.
    const std::size_t shown = std::min(lines.size(), most);
    for (std::size_t i = 0; i < shown; ++i) {
        // Paths, member names and reasons come from outside: escaped as titles are.
        text.append("\n").append(PrintableText(lines[i]));
    }
    if (shown < lines.size()) {
        text.append("\n... and ").append(std::to_string(lines.size() - shown)).append(end);
    }
}

// Whole kilobytes, rounded down: 1023 bytes give "0k" and 1536 give "1k".
std::string Kilobytes(std::int64_t bytes) {
    return std::to_string(bytes / 1024) + "k";
}

}  // namespace

// Base 0 lets the prefix choose the number system: "16" is 16, "0x10" is 16 and "010" is 8. Text
// after the number is ignored, so "12ab" gives 12. Text that does not start with a number gives
// nothing, which lets the caller keep the value it had.
std::optional<std::int32_t> ParseFollowValue(std::string_view text) {
    // strtol needs a terminating NUL, which a string_view does not promise.
    const std::string value(text);
    const char* begin = value.c_str();
    char* end = nullptr;
    const long parsed = std::strtol(begin, &end, 0);
    if (end == begin) {
        return std::nullopt;
    }
    // long may be wider than 32 bits, so the value is clamped before it is narrowed: "4294967296"
    // becomes 2147483647 and does not wrap to 0.
    return static_cast<std::int32_t>(std::clamp<long>(parsed, INT32_MIN, INT32_MAX));
}

// Wires notices to handlers and fills in no state. settings_ stays empty until OnInitDialog, so
// handlers that use it rely on the dialog having started.
CBuilderDlg::CBuilderDlg(std::string applicationName)
    : Dialog(NameBuilderControls(MakeBuilderTemplate()), std::move(applicationName)) {
    SetRoutes({
        Route::On(Notice::kClicked, kIdAddFiles, [this] { OnAddFiles(); }),
        Route::On(Notice::kClicked, kIdRemove, [this] { OnRemove(); }),
        Route::On(Notice::kSelectionChanged, kIdRomList, [this] { OnSelectionChanged(); }),
        Route::On(Notice::kKillFocus, kIdTitle, [this] { OnTitleKillFocus(); }),
        Route::On(Notice::kClicked, kIdSave, [this] { BuildCompilation(); }),
        Route::OnDrop(kDialogItself, [this](const DroppedFiles& files) { OnDropFiles(files); }),
        Route::On(Notice::kClicked, kIdSplash, [this] { OnSplashOption(); }),
        Route::On(Notice::kClicked, kIdSplashPreview, [this] { OnSplashPreviewClicked(); }),
        Route::On(Notice::kClicked, kIdSort, [this] { OnSort(); }),
        Route::OnDelta(kIdMove, [this](int step) { return OnMove(step); }),
        Route::On(Notice::kClicked, kIdTogglePanel, [this] { TogglePanel(); }),
        Route::On(Notice::kDoubleClicked, kIdRomList, [this] { TogglePanel(); }),
        Route::On(
            Notice::kClicked, kIdBios1,
            [this] { OnBiosOption(kIdBios1, compilation_.options().bios1Path, kBios1Pattern); }),
        Route::On(
            Notice::kClicked, kIdBios2,
            [this] { OnBiosOption(kIdBios2, compilation_.options().bios2Path, kBios2Pattern); }),
    });
    // The up-down is no tab stop; Alt or Ctrl with Up and Down moves rows from the list.
    SetRowMover(kIdRomList, kIdMove);
    // Delete in the list removes the selected row, as the red cross does.
    SetRowRemover(kIdRomList, kIdRemove);
}

// The item is the very entry the compilation's row points to, so a change made through it is seen
// by both.
std::shared_ptr<RomEntry> CBuilderDlg::EntryAt(int row) const {
    return List().GetItem<RomEntry>(row);
}

// The order matters here: the panel is folded before the window size is restored, the settings are
// read before anything is loaded from them, and the boxes are set before the total and the BIOS
// games box that are worked out from them.
bool CBuilderDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    SetCaption(kProgramCaption);
    SetIcon(IconId::kApp);
    ButtonItem(kIdAddFiles).SetImage(IconId::kAdd);
    ButtonItem(kIdRemove).SetImage(IconId::kRemove);
    ButtonItem(kIdSave).SetImage(IconId::kSave);
    Item<Edit>(kIdTitle).LimitText(kMaxTitleLength);
    Item<Edit>(kIdFollowValue).LimitText(kFollowValueLimit);

    // With no row current, ShowCurrentEntry empties the fields and disables them until a row is
    // selected.
    currentIndex_ = -1;
    ShowCurrentEntry();

    // TogglePanel flips this flag, so setting it first makes the call fold the panel: the window
    // starts narrow, with the button offering to show it.
    panelExpanded_ = true;
    TogglePanel();

    // Kept because the file choosers can change the current directory later, while relative splash
    // paths must still be resolved from here.
    startDir_ = CurrentDirectory();
    compilation_ = Compilation(startDir_);
    settingsPath_ = Settings::DefaultFilePath();
    settings_.emplace(settingsPath_);
    // One reading for the options, the games and the list, whatever changes the file later.
    if (!settings_->Read()) {
        // OnClose looks at this and leaves the file alone, so a file that could not be read is not
        // overwritten with the defaults shown in its place.
        settingsUnread_ = true;
        ShowMessage("Can't read " + PrintableText(settingsPath_) + ".\n(" +
                        PrintableText(settings_->readError()) + ")\n" + kSettingsKeptNote,
                    {}, MessageBoxIcon::kWarning);
    }

    // Shown as a warning, as such a value is used in its shortened form from here on.
    if (const auto cut = settings_->ValuesCutAtNul(); !cut.empty()) {
        std::string text = PrintableText(settingsPath_) + ":";
        AppendLines(text, cut, kMaxAddProblemsShown, " more.");
        ShowMessage(text, {}, MessageBoxIcon::kWarning);
    }
    RestoreWindowSize();
    // The options, and with "Remember list" the games and the rows.
    const AddOutcome restored = compilation_.Restore(*settings_);
    const CompilationOptions& options = compilation_.options();
    ButtonItem(kIdRememberList).SetCheck(options.rememberList);
    ButtonItem(kIdBiosGames).SetCheck(options.biosGames);
    // These three boxes have no setting of their own: each is ticked exactly when its path is not
    // empty.
    ButtonItem(kIdBios1).SetCheck(!options.bios1Path.empty());
    ButtonItem(kIdBios2).SetCheck(!options.bios2Path.empty());
    ButtonItem(kIdSplash).SetCheck(!options.splashPath.empty());
    // Reads the two BIOS boxes, so it has to follow them.
    EnableBiosGames();
    ShowPathTips();
    UpdateTotal();
    RefreshSplashPreview();
    ShowAdded(restored);
    // The state that closing is compared with. It is taken after the restored rows are in and
    // before the start files are added, so a list that was merely restored closes without a
    // question while added start files raise one.
    builtList_ = ListState();
    AddStartFiles();
    return true;
}

// Returning true ends the handling here. A Cancel click that the user confirms still goes on to
// the base class, which does the closing.
bool CBuilderDlg::OnCommand(int id, Notice notice) {
    // Enter with no push button focused must neither build nor close.
    if (id == kIdOk && notice == Notice::kClicked) {
        return true;
    }
    if (id == kIdCancel && notice == Notice::kClicked && !ConfirmClose()) {
        return true;
    }
    return Dialog::OnCommand(id, notice);
}

// One string for each row, in list order, from its stored path, title, flags and follow value. Two
// states are equal only if the rows and their order are, so moving or sorting games counts as a
// change too.
std::vector<std::string> CBuilderDlg::ListState() {
    // Brings the flags and the follow value still in the controls into the entry; the title is
    // dealt with below.
    StoreCurrentEntry();
    std::vector<std::string> state;
    for (int row = 0; row < List().GetCount(); ++row) {
        const auto entry = EntryAt(row);
        // A title being typed reaches its entry when the edit loses the focus, so for the current
        // row the text is taken from the edit itself.
        const std::string title =
            row == currentIndex_ ? Item<Edit>(kIdTitle).Text(kMaxTitleLength + 1) : entry->title;
        // The NUL keeps neighbouring fields apart: without it, flags 1 with follow value 23 and
        // flags 12 with follow value 3 would both read "123".
        state.push_back(entry->StoredPath() + '\0' + title + '\0' + std::to_string(entry->flags) +
                        '\0' + std::to_string(entry->followValue));
    }
    return state;
}

// An unchanged list closes without a question, as the comparison already decides it.
bool CBuilderDlg::ConfirmClose() {
    return ListState() == builtList_ ||
           AskYesNo(kCloseQuestion, kProgramCaption, MessageBoxIcon::kWarning);
}

// Saves the options and the window's size, but not the rows: those are written after a successful
// build with "Remember list" ticked.
void CBuilderDlg::OnClose() {
    if (!ConfirmClose()) {
        return;
    }
    // Both conditions are needed: settings_ is empty before the dialog has started, and an unread
    // file must stay as it is.
    if (settings_ && !settingsUnread_) {
        const CompilationOptions& options = compilation_.options();
        CheckSettingsWritten(settings_->SaveConfig(IsChecked(kIdRememberList),
                                                   IsChecked(kIdBiosGames), options.splashPath,
                                                   options.bios1Path, options.bios2Path));
        RememberWindowSize();
    }
    EndDialog(kIdCancel);
}

// The splash file may have been changed in another program while this window was in the
// background. An unchanged file costs little, as its stamp is compared before it is read.
void CBuilderDlg::OnActivate() {
    RefreshSplashPreview();
}

// Takes the result of a settings write and reports the first failure of this dialog's life.
// Callers can pass each result here without checking it themselves.
void CBuilderDlg::CheckSettingsWritten(bool written) {
    // One box is news; a box for every later write would only repeat it.
    if (written || settingsFailureShown_) {
        return;
    }
    settingsFailureShown_ = true;
    // The system may give no reason; the brackets are then left out as well.
    const std::string& reason = settings_->writeError();
    ShowMessage(CantWriteTo(settingsPath_) + (reason.empty() ? "" : "\n(" + reason + ")"), {},
                MessageBoxIcon::kWarning);
}

// The flag is flipped first, so the button's text and the width below describe the new state. The
// same scaled width is added on opening and taken away on closing, which returns the window to its
// earlier width.
void CBuilderDlg::TogglePanel() {
    panelExpanded_ = !panelExpanded_;
    WindowRect rect = GetWindowRect();
    const int width = ScaleReferencePixels(kPanelWidth);
    Item<Button>(kIdTogglePanel).SetText(panelExpanded_ ? kHidePanelText : kShowPanelText);
    rect.width += panelExpanded_ ? width : -width;
    // Widened near the right edge of the screen, the window moves left to stay whole.
    MoveWindow(panelExpanded_ ? FitOnScreen(rect) : rect);
}

// Fills the option fields from the current row, or empties and disables them when there is none.
// It overwrites what is in the controls, so anything typed for the previous row has to be stored
// before the index changes.
void CBuilderDlg::ShowCurrentEntry() {
    std::int32_t flags = 0;
    const auto entry = EntryAt(currentIndex_);
    // Both tests count: the index may be -1, and a row may yield no entry.
    const bool current = currentIndex_ != -1 && entry;
    if (current) {
        Item<Edit>(kIdTitle).SetText(entry->title);
        GetDlgItem(kIdFileName)->SetText(entry->fileName);
        GetDlgItem(kIdFileName)->SetToolTip(entry->FullPath());
        GetDlgItem(kIdEntrySize)->SetText(Kilobytes(entry->size));
        Item<Edit>(kIdFollowValue).SetText(std::to_string(entry->followValue));
        flags = entry->flags;
    } else {
        Item<Edit>(kIdTitle).SetText({});
        Item<Edit>(kIdFollowValue).SetText({});
        GetDlgItem(kIdFileName)->SetText({});
        GetDlgItem(kIdFileName)->SetToolTip({});
        GetDlgItem(kIdEntrySize)->SetText({});
    }
    for (const int id : {kIdTitle, kIdFollowValue, kIdPalTiming, kIdGameGear, kIdSms, kIdSms2,
                         kIdFollowSprite, kIdFollowMem}) {
        GetDlgItem(id)->EnableWindow(current);
    }
    // This box cannot be changed here, yet it still shows its flag, and StoreCurrentEntry reads it
    // back from the box. That is how the flag survives a round trip through the controls.
    GetDlgItem(kIdSpeedHack)->EnableWindow(false);

    ButtonItem(kIdSpeedHack).SetCheck(flags & kFlagSpeedHack);
    ButtonItem(kIdPalTiming).SetCheck(flags & kFlagPalTiming);
    ButtonItem(kIdGameGear).SetCheck(flags & kFlagGameGear);
    // This choice has no flag of its own and is shown when neither of the other two is set. With
    // no row the flags are 0, so it appears ticked, though disabled.
    ButtonItem(kIdSms).SetCheck(!(flags & (kFlagGameGear | kFlagSms2)));
    ButtonItem(kIdSms2).SetCheck(flags & kFlagSms2);
    // Also stands for a flag that is absent, but it asks for a current row, so an empty list
    // leaves both follow boxes unticked.
    ButtonItem(kIdFollowSprite).SetCheck(current && !(flags & kFlagFollowMem));
    ButtonItem(kIdFollowMem).SetCheck(flags & kFlagFollowMem);
}

// Copies the follow value and the flags from the controls into the current entry. The title is
// left out, as OnTitleKillFocus stores it. Without a current row nothing happens, so callers need
// not check.
void CBuilderDlg::StoreCurrentEntry() {
    if (currentIndex_ == -1) {
        return;
    }
    const auto entry = EntryAt(currentIndex_);
    if (!entry) {
        return;
    }
    // Text that is not a number leaves the entry's old value in place.
    if (const auto follow = ParseFollowValue(Item<Edit>(kIdFollowValue).Text(kFollowTextSize))) {
        entry->followValue = *follow;
    }
    // The flags are rebuilt from nothing, so a bit without a box in this list does not outlive the
    // call. The two boxes that stand for an absent flag add nothing.
    std::int32_t flags = 0;
    flags |= IsChecked(kIdSpeedHack) ? kFlagSpeedHack : 0;
    flags |= IsChecked(kIdPalTiming) ? kFlagPalTiming : 0;
    flags |= IsChecked(kIdGameGear) ? kFlagGameGear : 0;
    flags |= IsChecked(kIdSms2) ? kFlagSms2 : 0;
    flags |= IsChecked(kIdFollowMem) ? kFlagFollowMem : 0;
    entry->flags = flags;
    compilation_.RememberSettings(*entry);
}

// Call this after the rows or the splash box change, as it reads both.
void CBuilderDlg::UpdateTotal() {
    // The splash counts by its box and not by its path, so the box must be right before this runs.
    const std::int64_t total = compilation_.TotalBytes() + (IsChecked(kIdSplash) ? kSplashSize : 0);
    GetDlgItem(kIdTotal)->SetText(Kilobytes(total));
    auto& gauge = Item<GaugeControl>(kIdGauge);
    // An empty image has no level to show, so the bar is cleared and no text is made.
    if (total == 0) {
        gauge.ClearLevel();
        return;
    }
    // Shorter forms for a narrow bar: the cartridge's size goes without saying first.
    std::string text = FillText(total);
    std::vector<std::string> shorter{FillPercent(total)};
    if (total > kCartridgeLimit) {
        // Past one cartridge, how many the list would split into.
        const int rows = List().GetCount();
        std::vector<std::int64_t> sizes;
        sizes.reserve(static_cast<std::size_t>(rows));
        for (int row = 0; row < rows; ++row) {
            sizes.push_back(EntryAt(row)->size);
        }
        // The splash is passed apart from the games' sizes, so the plan can allow for it. The
        // number of parts is what the gauge shows.
        const std::size_t carts =
            PlanCartridges(IsChecked(kIdSplash) ? kSplashSize : 0, sizes, kCartridgeLimit)
                .parts.size();
        // The limit can also be passed by games that are each too large on their own, and then the
        // plan has no parts.
        if (carts == 0) {
            text += ", no game fits a cartridge";
        } else {
            // One is possible even past the limit, as when a game too large for any cartridge is
            // set aside and the others fit together.
            const std::string count =
                ", " + std::to_string(carts) + (carts == 1 ? " cartridge" : " cartridges");
            text += count;
            // The forms go from longer to shorter: the percentage with the count comes first, then
            // the percentage alone.
            shorter.insert(shorter.begin(), shorter.front() + count);
        }
    }
    gauge.SetLevel(total, kCartridgeLimit, std::move(text), std::move(shorter));
}

// Selects the first row when none was current, as after the first files are added. An existing
// selection and its fields are left as they are.
void CBuilderDlg::ShowRowsAdded() {
    UpdateTotal();
    if (currentIndex_ == -1 && List().GetCount() > 0) {
        List().SetCurSel(0);
        currentIndex_ = 0;
        ShowCurrentEntry();
    }
}

// The compilation already holds the new rows when this is called; rows before firstRow are in the
// list box from earlier. The list is updated before any message appears, so the user sees what was
// added behind the box.
void CBuilderDlg::ShowAdded(const AddOutcome& outcome) {
    // All rows in one change: the window then lays out the list once.
    std::vector<ListBox::NewRow> rows;
    for (std::size_t row = outcome.firstRow; row < compilation_.size(); ++row) {
        const auto& entry = compilation_.row(row);
        rows.push_back({entry->title, entry});
    }
    List().AddStrings(std::move(rows));
    ShowRowsAdded();
    // The next "Add files" starts in this folder. An outcome without one leaves the stored folder
    // unchanged.
    if (outcome.lastFolder) {
        CheckSettingsWritten(settings_->SaveLastDir(*outcome.lastFolder));
    }
    ShowAddProblems(outcome.problems);
    ShowNotFound(outcome.notFound);
}

// The first problem becomes the box's text and the others its list, so a single problem shows as a
// plain message.
void CBuilderDlg::ShowAddProblems(const std::vector<std::string>& problems) {
    if (problems.empty()) {
        return;
    }
    // Paths, member names and reasons come from outside: escaped as titles are.
    MessageBoxRequest box{PrintableText(problems.front()), kOhNoCaption, MessageBoxIcon::kWarning};
    for (auto problem = problems.begin() + 1; problem != problems.end(); ++problem) {
        box.list.push_back(PrintableText(*problem));
    }
    // One less than the limit, because the first problem is already in the text.
    box.listMost = kMaxAddProblemsShown - 1;
    ShowMessage(std::move(box));
}

void CBuilderDlg::ShowNotFound(const std::vector<std::string>& names) {
    if (names.empty()) {
        return;
    }
    MessageBoxRequest box{kNotFoundText, kOhNoCaption, MessageBoxIcon::kWarning};
    for (const std::string& name : names) {
        box.list.push_back(PrintableText(name));
    }
    // Here the text is a fixed heading and each name is in the list, so the full limit applies.
    box.listMost = kMaxAddProblemsShown;
    ShowMessage(std::move(box));
}

// Nothing is stored first, as the values in the fields belong to the row that goes.
void CBuilderDlg::OnRemove() {
    ListBox& list = List();
    int row = list.GetCurSel();
    if (row == -1) {
        return;
    }
    compilation_.RemoveRow(static_cast<std::size_t>(row));
    list.DeleteString(row);
    // Keeps the selection at the same place, or moves it up when the last row went: removing row 2
    // of three selects row 1. Removing the sole row gives -1, which empties the fields.
    if (row >= list.GetCount()) {
        --row;
    }
    list.SetCurSel(row);
    currentIndex_ = row;
    ShowCurrentEntry();
    UpdateTotal();
}

// The fields still hold the values of the row being left, so they are stored under the old index
// before it is replaced.
void CBuilderDlg::OnSelectionChanged() {
    StoreCurrentEntry();
    currentIndex_ = List().GetCurSel();
    ShowCurrentEntry();
}

void CBuilderDlg::OnTitleKillFocus() {
    if (currentIndex_ == -1) {
        return;
    }
    const auto entry = EntryAt(currentIndex_);
    if (!entry) {
        return;
    }
    // Reaches the compilation too, as the entry is shared with it.
    entry->title = Item<Edit>(kIdTitle).Text(kMaxTitleLength + 1);
    ListBox& list = List();
    // The row is taken out and put back at the same place to show the new title. That can lose the
    // selection, so it is set again.
    list.DeleteString(currentIndex_);
    list.InsertString(currentIndex_, entry->title, entry);
    list.SetCurSel(currentIndex_);
    compilation_.RememberSettings(*entry);
}

// Swaps the selected row with its neighbour, in the compilation and in the list box. The sign of
// `step` gives the direction; at either end of the list, or with nothing selected, nothing moves.
bool CBuilderDlg::OnMove(int step) {
    // The control itself never moves: its position means nothing here.
    constexpr bool kRefuse = true;
    ListBox& list = List();
    const int selected = list.GetCurSel();
    if (selected == -1) {
        return kRefuse;
    }
    const int neighbour = step < 0 ? selected - 1 : selected + 1;
    if (neighbour < 0 || neighbour >= list.GetCount()) {
        return kRefuse;
    }
    // Taking the neighbour out and putting it back on the other side keeps the
    // selection on the moving row.
    compilation_.MoveRow(static_cast<std::size_t>(selected), step);
    // Text and entry are fetched before the deletion, as the row is gone after it.
    std::string text = list.GetText(neighbour);
    auto item = list.GetItemData(neighbour);
    list.DeleteString(neighbour);
    // With row 2 moving up, neighbour 1 is deleted, the moving row slides to 1, and the neighbour
    // goes in at 2. Moving down, neighbour 3 is deleted and inserted at 2, which pushes the moving
    // row to 3.
    list.InsertString(selected, std::move(text), std::move(item));
    // The fields describe the same game as before, so the index follows it and nothing has to be
    // shown again.
    currentIndex_ += step < 0 ? -1 : 1;
    SetFocus(kIdMove);
    return kRefuse;
}

void CBuilderDlg::OnSort() {
    ListBox& list = List();
    if (list.GetCount() == 0) {
        return;
    }
    // The index means another game after the sort, so values still in the controls must reach
    // their entry now.
    StoreCurrentEntry();
    compilation_.SortByTitle();
    // The list box is filled again from the compilation, which keeps the two in the same order.
    list.ResetContent();
    for (std::size_t row = 0; row < compilation_.size(); ++row) {
        const auto& entry = compilation_.row(row);
        list.AddString(entry->title, entry);
    }
    // The selection goes to the first row and does not follow the game that was selected before.
    list.SetCurSel(0);
    currentIndex_ = 0;
    ShowCurrentEntry();
}

// The box is of use with at least one BIOS chosen. Disabling it leaves its tick as it was, so the
// choice returns when a BIOS is chosen again.
void CBuilderDlg::EnableBiosGames() {
    GetDlgItem(kIdBiosGames)->EnableWindow(IsChecked(kIdBios1) || IsChecked(kIdBios2));
}

// Must follow each change of the paths; an empty path leaves an empty tip.
void CBuilderDlg::ShowPathTips() {
    const CompilationOptions& options = compilation_.options();
    GetDlgItem(kIdSplash)->SetToolTip(options.splashPath);
    GetDlgItem(kIdBios1)->SetToolTip(options.bios1Path);
    GetDlgItem(kIdBios2)->SetToolTip(options.bios2Path);
}

// Leaves `path` untouched when the user cancels. chooser_ is shared by the choosers of this
// dialog, so the fields that matter are set anew for each use.
bool CBuilderDlg::ChooseOutputFile(std::string& path) {
    chooser_.filters = Filters(kOutputPattern);
    chooser_.title.clear();
    chooser_.initialFolder = startDir_;
    chooser_.defaultExtension = kOutputDefaultExtension;
    chooser_.options = kChooserExplorer | kChooserHideReadOnly;
    chooser_.file = kDefaultImageName;
    chooser_.maxFile = kPathBufferSize;
    const bool chosen = ChooseFileToSave(chooser_);
    // The other choosers do not set this field, so it would otherwise carry over to them.
    chooser_.defaultExtension.clear();
    if (chosen) {
        // The chooser's text may go on after the name, so it is cut at the first NUL. Without one,
        // find gives npos and the whole text is kept.
        path = chooser_.file.substr(0, chooser_.file.find('\0'));
    }
    return chosen;
}

// Runs in steps: store what is in the controls, ask for the output, build one image, split it over
// several if the user chose that, then report. A failure leaves the window open with its list; a
// success ends by closing it.
void CBuilderDlg::BuildCompilation() {
    if (compilation_.size() == 0) {
        return;
    }
    StoreCurrentEntry();
    RefreshSplashPreview();
    std::string output;
    if (!ChooseOutputFile(output)) {
        return;
    }

    // The two boxes are copied now, before the build is prepared from the options.
    compilation_.options().rememberList = IsChecked(kIdRememberList);
    compilation_.options().biosGames = IsChecked(kIdBiosGames);
    // After the choice the current directory is the output's folder.
    PreparedBuild build = compilation_.PrepareBuild(output, kEmulatorFileName);
    // The warnings that arose while the image was measured come before the question.
    std::size_t shown = 0;
    BuildInputs& inputs = build.inputs();
    bool split = false;
    // Called from within RunBuild when the image is larger than a cartridge. It captures locals by
    // reference, which is sound because they outlive that call. It answers whether to build
    // oversized, and leaves in `split` whether to divide the games.
    inputs.approveOversize = [this, &shown, &split, &inputs](
                                 std::int64_t size, const std::vector<BuildMessage>& earlier) {
        for (const BuildMessage& message : earlier) {
            ShowBuildMessage(message);
        }
        shown = earlier.size();
        // The same plan the split build follows, so the count asked about is what it writes.
        const SplitResult plan = RunSplitBuild(inputs, kCartridgeLimit, true);
        // With no plan, or one of a single part, splitting offers nothing, so the plain question
        // is asked.
        if (!plan.success || plan.parts.size() < 2) {
            return AskYesNo(OversizeQuestion(size), kProgramCaption, MessageBoxIcon::kWarning);
        }
        const SplitAnswer answer = AskYesSplitNo(OversizeSplitQuestion(size, plan.parts.size()),
                                                 kProgramCaption, MessageBoxIcon::kWarning);
        // Choosing to split returns false below, so RunBuild stops as declined; `split` tells that
        // apart from a plain no.
        split = answer == SplitAnswer::kSplit;
        return answer == SplitAnswer::kYes;
    };
    BuildResult result = RunBuild(inputs);
    std::vector<WrittenPart> images;
    std::vector<LeftOutFile> tooLargeForAny;
    if (result.declined && split) {
        // The question has been answered, so the split run must not put it again.
        inputs.approveOversize = nullptr;
        SplitResult parts = RunSplitBuild(inputs, kCartridgeLimit, false);
        // From here on the result describes the split build, so the code below treats both kinds
        // alike.
        result.success = parts.success;
        result.declined = false;
        // What the measuring said is shown already.
        for (BuildMessage& message : parts.messages) {
            // Both runs can report the same thing. A message already in the list is dropped, and
            // new ones go to the end, so the count in `shown` stays right.
            if (std::find(result.messages.begin(), result.messages.end(), message) ==
                result.messages.end()) {
                result.messages.push_back(std::move(message));
            }
        }
        // A path counts as forgotten if either run gave it up.
        result.splashForgotten = result.splashForgotten || parts.splashForgotten;
        result.bios1Forgotten = result.bios1Forgotten || parts.bios1Forgotten;
        result.bios2Forgotten = result.bios2Forgotten || parts.bios2Forgotten;
        // The games too large come first; the rest no longer opened when due.
        const auto tooLarge = static_cast<std::ptrdiff_t>(parts.tooLargeRows.size());
        // With five files left out and two rows too large, the first two go here and the other
        // three to result.leftOut. The two groups get different headings.
        tooLargeForAny.assign(parts.leftOut.begin(), parts.leftOut.begin() + tooLarge);
        result.leftOut.assign(parts.leftOut.begin() + tooLarge, parts.leftOut.end());
        for (const WrittenPart& part : parts.parts) {
            result.writtenRows.insert(result.writtenRows.end(), part.rows.begin(), part.rows.end());
        }
        if (parts.success) {
            images = std::move(parts.parts);
            // The list is remembered whole, a game too large for any cartridge included.
            result.writtenRows.insert(result.writtenRows.end(), parts.tooLargeRows.begin(),
                                      parts.tooLargeRows.end());
            // The rows were gathered cartridge by cartridge, with the too large ones last; sorting
            // puts them back in list order.
            std::sort(result.writtenRows.begin(), result.writtenRows.end());
        }
    }

    compilation_.TakeResult(result);
    // Starts after the messages shown before the question: if two were shown there, the third is
    // the next. If no question was asked, `shown` is 0 and all of them appear.
    for (std::size_t i = shown; i < result.messages.size(); ++i) {
        ShowBuildMessage(result.messages[i]);
    }
    if (!result.success) {
        // The window stays open: keep every box in step with its path.
        const CompilationOptions& options = compilation_.options();
        ButtonItem(kIdSplash).SetCheck(!options.splashPath.empty());
        ButtonItem(kIdBios1).SetCheck(!options.bios1Path.empty());
        ButtonItem(kIdBios2).SetCheck(!options.bios2Path.empty());
        EnableBiosGames();
        ShowPathTips();
        UpdateTotal();
        RefreshSplashPreview();
        return;
    }
    // Reached after a successful build, so a failed or declined one leaves the remembered list
    // alone.
    if (IsChecked(kIdRememberList)) {
        CheckSettingsWritten(compilation_.Remember(*settings_, result));
    }
    MessageBoxRequest done{kDoneMessage, kProgramCaption, MessageBoxIcon::kNone};
    for (WrittenPart& image : images) {
        // The folder is the one just chosen: the names say enough.
        if (auto named = SplitAtLastSeparator(image.path)) {
            image.path = named->name;
        }
        done.text.append("\n").append(PrintableText(PartLine(image)));
    }
    // Filled by a split build alone; a single image leaves it empty.
    if (!tooLargeForAny.empty()) {
        std::vector<std::string> lines;
        lines.reserve(tooLargeForAny.size());
        for (const LeftOutFile& file : tooLargeForAny) {
            lines.push_back(PrintableText(LeftOutLine(file)));
        }
        done.text.append("\n").append(kTooLargeHeading);
        AppendLines(done.text, lines, kMaxLeftOutShown, " more");
    }
    if (!result.leftOut.empty()) {
        done.text.append("\n").append(kLeftOutHeading);
        // The box shows as many as fit the screen, and no more than these.
        for (const LeftOutFile& file : result.leftOut) {
            done.list.push_back(PrintableText(LeftOutLine(file)));
        }
        done.listMost = kMaxLeftOutShown;
    }
    ShowMessage(std::move(done));
    // What was built is kept: closing now loses nothing.
    builtList_ = ListState();
    PostClose();
}

// Warnings and failures to start share one caption and differ in their icon. The remaining kind
// leaves the switch for the box at the end.
void CBuilderDlg::ShowBuildMessage(const BuildMessage& message) {
    switch (message.kind) {
        case BuildMessageKind::kWarning:
            ShowMessage(message.text, kOhNoCaption, MessageBoxIcon::kWarning);
            return;
        case BuildMessageKind::kCannotStart:
            ShowMessage(message.text, kOhNoCaption, MessageBoxIcon::kError);
            return;
        case BuildMessageKind::kNotWritten:
            break;
    }
    // Under the program's own name.
    ShowMessage(message.text, {}, MessageBoxIcon::kError);
}

// Gives the chosen path, or nothing when the user cancels.
std::optional<std::string> CBuilderDlg::ChooseSingleFile(const char* title,
                                                         std::vector<ChooserFilter> filters) {
    chooser_.filters = std::move(filters);
    chooser_.title = title;
    // Clears the folder an earlier chooser may have left in the shared request.
    chooser_.initialFolder.clear();
    chooser_.options = kOpenOptions;
    chooser_.file.clear();
    chooser_.maxFile = kPathBufferSize;
    if (!ChooseFileToOpen(chooser_)) {
        return std::nullopt;
    }
    return chooser_.file.substr(0, chooser_.file.find('\0'));
}

void CBuilderDlg::OnAddFiles() {
    chooser_.filters = Filters(kRomAndArchivePattern);
    chooser_.title = kAddFilesTitle;
    chooser_.initialFolder = settings_->LoadLastDir();
    chooser_.options = kOpenOptions | kChooserAllowMultiSelect;
    chooser_.file.clear();
    // Many names may come back at once, so this chooser gets the larger list buffer and not the
    // one for a single path.
    chooser_.maxFile = kListBufferSize;
    // The offset is where the first name starts. For "C:\roms\a.sms" it is 8, and the folder below
    // is the 7 characters before the separator. Zero would make that length wrap round, so it is
    // turned away here.
    if (!ChooseFileToOpen(chooser_) || chooser_.fileOffset == 0) {
        return;
    }
    // The character before the first name ends the folder.
    const std::string folder = chooser_.file.substr(0, chooser_.fileOffset - 1);
    ShowAdded(compilation_.AddChosen(folder, ChosenNames(chooser_)));
}

// The paths are gathered first and added in one call, so the drop gives one outcome and one round
// of messages.
void CBuilderDlg::OnDropFiles(const DroppedFiles& files) {
    std::vector<std::string> paths;
    paths.reserve(files.Count());
    for (std::size_t i = 0; i < files.Count(); ++i) {
        paths.push_back(files.Path(i));
    }
    ShowAdded(compilation_.AddPaths(paths));
}

// The path decides what a click means: one that is set is given up, an empty one is asked for.
// `path` refers into the compilation's options, so the change takes effect there at once.
void CBuilderDlg::TogglePathOption(int id, std::string& path, const char* title,
                                   const char* pattern) {
    // The automatic box has already changed: checked now means a file is wanted.
    if (!path.empty()) {
        path.clear();
    } else if (auto chosen =
                   ChooseSingleFile(title, id == kIdSplash ? SplashFilters() : Filters(pattern))) {
        path = std::move(*chosen);
    } else {
        // The user cancelled, so the tick the click made is taken back to match the empty path.
        ButtonItem(id).SetCheck(0);
    }
}

// The total changes too, as a ticked splash adds its size to the image.
void CBuilderDlg::OnSplashOption() {
    TogglePathOption(kIdSplash, compilation_.options().splashPath, kSplashTitle, kSplashPattern);
    ShowPathTips();
    UpdateTotal();
    // Ticked again, even the same file is read again.
    previewedStamp_.reset();
    RefreshSplashPreview();
}

// Brings the small preview into step with the splash path. It may be called often, since a file
// with the same path and stamp is not read again.
void CBuilderDlg::RefreshSplashPreview() {
    auto& preview = Item<PictureControl>(kIdSplashPreview);
    if (compilation_.options().splashPath.empty()) {
        // The remembered path and stamp are dropped too, so choosing the same file later reads it
        // afresh.
        previewedPath_.clear();
        previewedStamp_.reset();
        preview.ClearPicture();
        preview.SetHoverPicture({});
        preview.EnableWindow(false);
        return;
    }
    // Resolved from the starting folder, because choosing an output file changes the current
    // directory.
    const std::string path = ResolveAgainst(startDir_, compilation_.options().splashPath);
    const std::optional<FileStamp> stamp = StampOf(path);
    // A file without a stamp is not taken as unchanged, so one that was missing is tried again on
    // each call.
    if (stamp && path == previewedPath_ && stamp == previewedStamp_) {
        return;
    }
    previewedPath_ = path;
    previewedStamp_ = stamp;
    // The build says what is wrong with a splash file; the preview only stays empty.
    RgbPicture screen;
    if (const auto file = OpenFileSource(path)) {
        const SplashConversion converted = SplashScreenOf(**file);
        // If the file does not open or convert, `screen` stays empty, and the lines below clear
        // the preview and disable it.
        if (converted.pixels) {
            screen = RgbPicture{kSplashWidth, kSplashHeight, SplashRgb(*converted.pixels)};
        }
    }
    // Half size in the column; the whole screen while the pointer rests on it.
    preview.SetPicture(HalvedPicture(screen));
    // Has to come before the next line, which moves `screen` away.
    preview.EnableWindow(!screen.empty());
    preview.SetHoverPicture(std::move(screen));
}

void CBuilderDlg::OnSplashPreviewClicked() {
    // Makes sure the large picture comes from the file as it is now.
    RefreshSplashPreview();
    ShowPicture(splashScreen(), kProgramCaption);
}

// The toggle can untick the box again when the user cancels, so the BIOS games box is worked out
// after it.
void CBuilderDlg::OnBiosOption(int id, std::string& path, const char* pattern) {
    TogglePathOption(id, path, kBiosTitle, pattern);
    EnableBiosGames();
    ShowPathTips();
}

// Called once the panel is folded, as panelExpanded_ decides how much room to keep for it.
void CBuilderDlg::RestoreWindowSize() {
    if (const auto size = settings_->LoadWindowSize()) {
        // On a small screen the options column must still fit beside the list.
        const int column = panelExpanded_ ? 0 : ScaleReferencePixels(kPanelWidth);
        // The file holds the whole size, while GrowWindow takes what exceeds the template: a
        // stored width of 400 with a template of 320 asks for 80 more.
        GrowWindow(WindowSize{size->width - tmpl().width, size->height - tmpl().height},
                   WindowSize{column, 0});
    }
}

void CBuilderDlg::RememberWindowSize() {
    const WindowSize grown = GrowthInDialogUnits();
    // A window never made larger leaves a file without the key as it was.
    if (grown == WindowSize{} && !settings_->LoadWindowSize()) {
        return;
    }
    // The template's size is added back, giving the whole size that RestoreWindowSize subtracts
    // from.
    CheckSettingsWritten(settings_->SaveWindowSize(
        WindowSizeSetting{tmpl().width + grown.width, tmpl().height + grown.height}));
}

// Runs at the end of OnInitDialog, so these files join after the restored rows.
void CBuilderDlg::AddStartFiles() {
    if (startFiles_.empty()) {
        return;
    }
    // As a drop of them; a name typed wrong is said as any file that does not open.
    const AddOutcome added = compilation_.AddPaths(startFiles_);
    // Emptied once added, so a second call would add nothing.
    startFiles_.clear();
    ShowAdded(added);
}

}  // namespace vantrel
