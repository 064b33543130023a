#include "ui/BuilderDlg.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include "image/BuildProcedure.h"
#include "image/CartridgeLimit.h"
#include "image/ImageWriter.h"
#include "image/SplashPicture.h"
#include "platform/File.h"
#include "platform/FolderWalk.h"
#include "platform/Path.h"
#include "platform/SystemError.h"
#include "platform/Utf8.h"
#include "romlist/ArchiveEntries.h"
#include "romlist/Title.h"
#include "ui/BuilderNames.h"
#include "ui/BuilderTemplate.h"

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
constexpr std::uint32_t kOpenOptions =
    kChooserExplorer | kChooserHideReadOnly | kChooserFileMustExist;

constexpr char kSplashPicturesText[] = "Pictures (*.png;*.bmp;*.jpg;*.jpeg)";
constexpr char kSplashPicturesPattern[] = "*.png;*.bmp;*.jpg;*.jpeg";
constexpr char kAllSplashText[] = "All splash screens";
constexpr char kAllSplashPattern[] = "*.raw;*.bin;*.png;*.bmp;*.jpg;*.jpeg";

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
    const std::size_t shown = std::min(lines.size(), most);
    for (std::size_t i = 0; i < shown; ++i) {
        // Paths, member names and reasons come from outside: escaped as titles are.
        text.append("\n").append(PrintableText(lines[i]));
    }
    if (shown < lines.size()) {
        text.append("\n... and ").append(std::to_string(lines.size() - shown)).append(end);
    }
}

std::string Kilobytes(std::int64_t bytes) {
    return std::to_string(bytes / 1024) + "k";
}

// A BIOS path without a folder is never written, as before; only one with a folder is
// resolved.
std::string ResolveBios(const std::string& path, const std::string& startDir) {
    return SplitAtLastSeparator(LocalSeparators(path)) ? ResolveAgainst(startDir, path) : path;
}

// Some shells hand a folder over as "dir/"; its files are joined to it without a doubled
// separator. A root keeps its own.
std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == kPathSeparator) &&
           path[path.size() - 2] != ':') {
        path.pop_back();
    }
    return path;
}

}  // namespace

std::optional<std::int32_t> ParseFollowValue(std::string_view text) {
    const std::string value(text);
    const char* begin = value.c_str();
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(begin, &end, 0);
    if (end == begin) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(std::clamp<long>(parsed, INT32_MIN, INT32_MAX));
}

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
        Route::On(Notice::kClicked, kIdBios1,
                  [this] { OnBiosOption(kIdBios1, bios1Path_, kBios1Pattern); }),
        Route::On(Notice::kClicked, kIdBios2,
                  [this] { OnBiosOption(kIdBios2, bios2Path_, kBios2Pattern); }),
    });
    // The up-down is no tab stop; Alt or Ctrl with Up and Down moves rows from the list.
    SetRowMover(kIdRomList, kIdMove);
    // Delete in the list removes the selected row, as the red cross does.
    SetRowRemover(kIdRomList, kIdRemove);
}

std::shared_ptr<RomEntry> CBuilderDlg::EntryAt(int row) const {
    return List().GetItem<RomEntry>(row);
}

bool CBuilderDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    SetCaption(kProgramCaption);
    SetIcon(IconId::kApp);
    ButtonItem(kIdAddFiles).SetImage(IconId::kAdd);
    ButtonItem(kIdRemove).SetImage(IconId::kRemove);
    ButtonItem(kIdSave).SetImage(IconId::kSave);
    Item<Edit>(kIdTitle).LimitText(kMaxTitleLength);
    Item<Edit>(kIdFollowValue).LimitText(kFollowValueLimit);

    currentIndex_ = -1;
    totalBytes_ = 0;
    ShowCurrentEntry();

    panelExpanded_ = true;
    TogglePanel();

    startDir_ = CurrentDirectory();
    settingsPath_ = Settings::DefaultFilePath();
    settings_.emplace(settingsPath_);
    // One reading for the options, the games and the list, whatever changes the file later.
    if (!settings_->Read()) {
        settingsUnread_ = true;
        ShowMessage("Can't read " + PrintableText(settingsPath_) + ".\n(" +
                        PrintableText(settings_->readError()) + ")\n" + kSettingsKeptNote,
                    {}, MessageBoxIcon::kWarning);
    }

    if (const auto cut = settings_->ValuesCutAtNul(); !cut.empty()) {
        std::string text = PrintableText(settingsPath_) + ":";
        AppendLines(text, cut, kMaxAddProblemsShown, " more.");
        ShowMessage(text, {}, MessageBoxIcon::kWarning);
    }
    RestoreWindowSize();
    const ConfigSettings config = settings_->LoadConfig();
    ButtonItem(kIdRememberList).SetCheck(config.rememberList);
    ButtonItem(kIdBiosGames).SetCheck(config.biosGames);
    bios1Path_ = config.bios1;
    bios2Path_ = config.bios2;
    splashPath_ = config.splashFile;
    ButtonItem(kIdBios1).SetCheck(!bios1Path_.empty());
    ButtonItem(kIdBios2).SetCheck(!bios2Path_.empty());
    ButtonItem(kIdSplash).SetCheck(!splashPath_.empty());
    EnableBiosGames();
    ShowPathTips();
    UpdateTotal();
    RefreshSplashPreview();
    if (IsChecked(kIdRememberList)) {
        // Before the rows come back, so they find their titles and options.
        settings_->LoadGames(memory_);
        RestoreRomList();
    }
    builtList_ = ListState();
    AddStartFiles();
    return true;
}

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

std::vector<std::string> CBuilderDlg::ListState() {
    StoreCurrentEntry();
    std::vector<std::string> state;
    for (int row = 0; row < List().GetCount(); ++row) {
        const auto entry = EntryAt(row);
        const std::string title =
            row == currentIndex_ ? Item<Edit>(kIdTitle).Text(kMaxTitleLength + 1) : entry->title;
        state.push_back(entry->StoredPath() + '\0' + title + '\0' + std::to_string(entry->flags) +
                        '\0' + std::to_string(entry->followValue));
    }
    return state;
}

bool CBuilderDlg::ConfirmClose() {
    return ListState() == builtList_ ||
           AskYesNo(kCloseQuestion, kProgramCaption, MessageBoxIcon::kWarning);
}

void CBuilderDlg::OnClose() {
    if (!ConfirmClose()) {
        return;
    }
    if (settings_ && !settingsUnread_) {
        CheckSettingsWritten(settings_->SaveConfig(IsChecked(kIdRememberList),
                                                   IsChecked(kIdBiosGames), splashPath_, bios1Path_,
                                                   bios2Path_));
        RememberWindowSize();
    }
    EndDialog(kIdCancel);
}

void CBuilderDlg::OnActivate() {
    RefreshSplashPreview();
}

void CBuilderDlg::CheckSettingsWritten(bool written) {
    // One box is news; a box for every later write would only repeat it.
    if (written || settingsFailureShown_) {
        return;
    }
    settingsFailureShown_ = true;
    const std::string& reason = settings_->writeError();
    ShowMessage(CantWriteTo(settingsPath_) + (reason.empty() ? "" : "\n(" + reason + ")"), {},
                MessageBoxIcon::kWarning);
}

void CBuilderDlg::TogglePanel() {
    panelExpanded_ = !panelExpanded_;
    WindowRect rect = GetWindowRect();
    const int width = ScaleReferencePixels(kPanelWidth);
    Item<Button>(kIdTogglePanel).SetText(panelExpanded_ ? kHidePanelText : kShowPanelText);
    rect.width += panelExpanded_ ? width : -width;
    // Widened near the right edge of the screen, the window moves left to stay whole.
    MoveWindow(panelExpanded_ ? FitOnScreen(rect) : rect);
}

void CBuilderDlg::ShowCurrentEntry() {
    std::int32_t flags = 0;
    const auto entry = EntryAt(currentIndex_);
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
    GetDlgItem(kIdSpeedHack)->EnableWindow(false);

    ButtonItem(kIdSpeedHack).SetCheck(flags & kFlagSpeedHack);
    ButtonItem(kIdPalTiming).SetCheck(flags & kFlagPalTiming);
    ButtonItem(kIdGameGear).SetCheck(flags & kFlagGameGear);
    ButtonItem(kIdSms).SetCheck(!(flags & (kFlagGameGear | kFlagSms2)));
    ButtonItem(kIdSms2).SetCheck(flags & kFlagSms2);
    ButtonItem(kIdFollowSprite).SetCheck(current && !(flags & kFlagFollowMem));
    ButtonItem(kIdFollowMem).SetCheck(flags & kFlagFollowMem);
}

void CBuilderDlg::StoreCurrentEntry() {
    if (currentIndex_ == -1) {
        return;
    }
    const auto entry = EntryAt(currentIndex_);
    if (!entry) {
        return;
    }
    if (const auto follow = ParseFollowValue(Item<Edit>(kIdFollowValue).Text(kFollowTextSize))) {
        entry->followValue = *follow;
    }
    std::int32_t flags = 0;
    flags |= IsChecked(kIdSpeedHack) ? kFlagSpeedHack : 0;
    flags |= IsChecked(kIdPalTiming) ? kFlagPalTiming : 0;
    flags |= IsChecked(kIdGameGear) ? kFlagGameGear : 0;
    flags |= IsChecked(kIdSms2) ? kFlagSms2 : 0;
    flags |= IsChecked(kIdFollowMem) ? kFlagFollowMem : 0;
    entry->flags = flags;
    memory_.RememberSettings(*entry);
}

void CBuilderDlg::UpdateTotal() {
    const std::int64_t total = totalBytes_ + (IsChecked(kIdSplash) ? kSplashSize : 0);
    GetDlgItem(kIdTotal)->SetText(Kilobytes(total));
}

std::vector<std::shared_ptr<RomEntry>> CBuilderDlg::MakeRows(
    const std::shared_ptr<const std::string>& directory, const std::string& fileName,
    const std::optional<std::string>& member) {
    AddedRoms added = CreateRomEntries(directory, fileName, memory_, false, member);
    for (std::string& problem : added.problems) {
        addProblems_.push_back(std::move(problem));
    }
    std::vector<std::shared_ptr<RomEntry>> rows;
    rows.reserve(added.entries.size());
    for (RomEntry& made : added.entries) {
        rows.push_back(std::make_shared<RomEntry>(std::move(made)));
    }
    return rows;
}

void CBuilderDlg::ShowRowsAdded() {
    UpdateTotal();
    if (currentIndex_ == -1 && List().GetCount() > 0) {
        List().SetCurSel(0);
        currentIndex_ = 0;
        ShowCurrentEntry();
    }
}

void CBuilderDlg::AddRomFile(const std::shared_ptr<const std::string>& directory,
                             const std::string& fileName,
                             const std::optional<std::string>& member) {
    for (auto& entry : MakeRows(directory, fileName, member)) {
        const std::int32_t size = entry->size;
        std::string title = entry->title;
        List().AddString(std::move(title), std::move(entry));
        totalBytes_ += size;
        ShowRowsAdded();
    }
}

void CBuilderDlg::AddPath(
    const std::string& path,
    std::map<std::string, std::shared_ptr<const std::string>, std::less<>>& folders) {
    const auto split = SplitAtLastSeparator(path);
    if (!split) {
        return;
    }
    auto& folder = folders[split->folder];
    if (!folder) {
        folder = std::make_shared<const std::string>(split->folder);
    }
    AddRomFile(folder, split->name);
}

void CBuilderDlg::ShowAddProblems() {
    if (addProblems_.empty()) {
        return;
    }
    // Paths, member names and reasons come from outside: escaped as titles are.
    MessageBoxRequest box{PrintableText(addProblems_.front()), kOhNoCaption,
                          MessageBoxIcon::kWarning};
    for (auto problem = addProblems_.begin() + 1; problem != addProblems_.end(); ++problem) {
        box.list.push_back(PrintableText(*problem));
    }
    box.listMost = kMaxAddProblemsShown - 1;
    addProblems_.clear();
    ShowMessage(std::move(box));
}

void CBuilderDlg::RestoreRomList() {
    // All rows in one change: the window then lays out the list once. Rows of one folder
    // share its name, as the rows of one drop do.
    std::vector<ListBox::NewRow> rows;
    std::shared_ptr<const std::string> folder;
    for (const std::string& value : settings_->LoadRomList()) {
        // "a.zip|member" names one ROM of an archive; the member's name stays as it is.
        const StoredRom stored = ParseStoredPath(value);
        const std::string local = LocalSeparators(stored.path);
        if (!SplitAtLastSeparator(local)) {
            continue;
        }
        // A path relative to the settings file stays found after a chooser moved the
        // current directory.
        auto split = SplitAtLastSeparator(ResolveAgainst(startDir_, local));
        if (!folder || split->folder != *folder) {
            folder = std::make_shared<const std::string>(std::move(split->folder));
        }
        auto made = MakeRows(folder, split->name, stored.member);
        // An archive that holds more ROMs now gives more rows: those are written anew.
        if (made.size() == 1) {
            made.front()->rememberedAs = value;
        }
        for (auto& entry : made) {
            totalBytes_ += entry->size;
            std::string title = entry->title;
            rows.push_back({std::move(title), std::move(entry)});
        }
    }
    List().AddStrings(std::move(rows));
    ShowRowsAdded();
    ShowAddProblems();
}

void CBuilderDlg::OnRemove() {
    ListBox& list = List();
    int row = list.GetCurSel();
    if (row == -1) {
        return;
    }
    if (const auto entry = EntryAt(row)) {
        totalBytes_ -= entry->size;
    }
    list.DeleteString(row);
    if (row >= list.GetCount()) {
        --row;
    }
    list.SetCurSel(row);
    currentIndex_ = row;
    ShowCurrentEntry();
    UpdateTotal();
}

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
    entry->title = Item<Edit>(kIdTitle).Text(kMaxTitleLength + 1);
    ListBox& list = List();
    list.DeleteString(currentIndex_);
    list.InsertString(currentIndex_, entry->title, entry);
    list.SetCurSel(currentIndex_);
    memory_.RememberSettings(*entry);
}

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
    std::string text = list.GetText(neighbour);
    auto item = list.GetItemData(neighbour);
    list.DeleteString(neighbour);
    list.InsertString(selected, std::move(text), std::move(item));
    currentIndex_ += step < 0 ? -1 : 1;
    SetFocus(kIdMove);
    return kRefuse;
}

void CBuilderDlg::OnSort() {
    ListBox& list = List();
    if (list.GetCount() == 0) {
        return;
    }
    StoreCurrentEntry();
    std::vector<std::shared_ptr<RomEntry>> entries;
    entries.reserve(static_cast<std::size_t>(list.GetCount()));
    for (int row = 0; row < list.GetCount(); ++row) {
        entries.push_back(EntryAt(row));
    }
    SortByTitle(entries, [](const auto& entry) -> const std::string& { return entry->title; });
    list.ResetContent();
    for (auto& entry : entries) {
        std::string title = entry->title;
        list.AddString(std::move(title), std::move(entry));
    }
    list.SetCurSel(0);
    currentIndex_ = 0;
    ShowCurrentEntry();
}

void CBuilderDlg::EnableBiosGames() {
    GetDlgItem(kIdBiosGames)->EnableWindow(IsChecked(kIdBios1) || IsChecked(kIdBios2));
}

void CBuilderDlg::ShowPathTips() {
    GetDlgItem(kIdSplash)->SetToolTip(splashPath_);
    GetDlgItem(kIdBios1)->SetToolTip(bios1Path_);
    GetDlgItem(kIdBios2)->SetToolTip(bios2Path_);
}

bool CBuilderDlg::ChooseOutputFile(std::string& path) {
    chooser_.filters = Filters(kOutputPattern);
    chooser_.title.clear();
    chooser_.initialFolder = startDir_;
    chooser_.defaultExtension = kOutputDefaultExtension;
    chooser_.options = kChooserExplorer | kChooserHideReadOnly;
    chooser_.file = kDefaultImageName;
    chooser_.maxFile = kPathBufferSize;
    const bool chosen = ChooseFileToSave(chooser_);
    chooser_.defaultExtension.clear();
    if (chosen) {
        path = chooser_.file.substr(0, chooser_.file.find('\0'));
    }
    return chosen;
}

void CBuilderDlg::BuildCompilation() {
    ListBox& list = List();
    const int rows = list.GetCount();
    if (rows == 0) {
        return;
    }
    StoreCurrentEntry();
    RefreshSplashPreview();
    std::string output;
    if (!ChooseOutputFile(output)) {
        return;
    }

    BuildInputs inputs;
    inputs.outputPath = output;
    // After the choice the current directory is the output's folder.
    inputs.emulatorPath = kEmulatorFileName;
    // Paths from the settings file may be relative to it, that is to the start directory.
    inputs.splashPath = ResolveAgainst(startDir_, splashPath_);
    inputs.bios1Path = ResolveBios(bios1Path_, startDir_);
    inputs.bios2Path = ResolveBios(bios2Path_, startDir_);
    inputs.biosGames = IsChecked(kIdBiosGames);
    std::vector<std::shared_ptr<RomEntry>> entries;
    for (int row = 0; row < rows; ++row) {
        entries.push_back(EntryAt(row));
        inputs.entries.push_back(entries.back().get());
    }
    inputs.settingsPath = settingsPath_;
    // The warnings that arose while the image was measured come before the question.
    std::size_t shown = 0;
    inputs.approveOversize = [this, &shown](std::int64_t size,
                                            const std::vector<BuildMessage>& earlier) {
        for (const BuildMessage& message : earlier) {
            ShowBuildMessage(message);
        }
        shown = earlier.size();
        return AskYesNo(OversizeQuestion(size), kProgramCaption, MessageBoxIcon::kWarning);
    };
    const BuildResult result = RunBuild(inputs);

    if (result.splashForgotten) {
        splashPath_.clear();
    }
    if (result.bios1Forgotten) {
        bios1Path_.clear();
    }
    if (result.bios2Forgotten) {
        bios2Path_.clear();
    }
    for (std::size_t i = shown; i < result.messages.size(); ++i) {
        ShowBuildMessage(result.messages[i]);
    }
    if (!result.success) {
        // The window stays open: keep every box in step with its path.
        ButtonItem(kIdSplash).SetCheck(!splashPath_.empty());
        ButtonItem(kIdBios1).SetCheck(!bios1Path_.empty());
        ButtonItem(kIdBios2).SetCheck(!bios2Path_.empty());
        EnableBiosGames();
        ShowPathTips();
        UpdateTotal();
        RefreshSplashPreview();
        return;
    }
    if (IsChecked(kIdRememberList)) {
        // One replace of the settings file for the whole list.
        Settings::RememberedList remembered{rows, {}, {}};
        for (const std::size_t row : result.writtenRows) {
            const RomEntry& entry = *entries[row];
            remembered.paths.emplace_back(static_cast<int>(row), entry.rememberedAs.empty()
                                                                     ? entry.StoredPath()
                                                                     : entry.rememberedAs);
            remembered.games.emplace_back(entry.crc,
                                          RomSettings{entry.title, entry.flags, entry.followValue});
        }
        settings_->BeginBatch();
        settings_->SaveList(remembered);
        CheckSettingsWritten(settings_->CommitBatch());
    }
    MessageBoxRequest done{kDoneMessage, kProgramCaption, MessageBoxIcon::kNone};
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

std::optional<std::string> CBuilderDlg::ChooseSingleFile(const char* title,
                                                         std::vector<ChooserFilter> filters) {
    chooser_.filters = std::move(filters);
    chooser_.title = title;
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
    chooser_.maxFile = kListBufferSize;
    if (!ChooseFileToOpen(chooser_) || chooser_.fileOffset == 0) {
        return;
    }
    // The character before the first name ends the folder.
    const auto folder =
        std::make_shared<const std::string>(chooser_.file.substr(0, chooser_.fileOffset - 1));
    for (const std::string& name : ChosenNames(chooser_)) {
        AddRomFile(folder, name);
    }
    CheckSettingsWritten(settings_->SaveLastDir(*folder));
    ShowAddProblems();
}

void CBuilderDlg::OnDropFiles(const DroppedFiles& files) {
    // Each file comes from its own folder; the entries of one folder share its string.
    std::map<std::string, std::shared_ptr<const std::string>, std::less<>> folders;
    std::optional<std::string> lastDir;
    for (std::size_t i = 0; i < files.Count(); ++i) {
        const std::string& path = files.Path(i);
        // A path longer than the buffer is skipped: cut short it would name another file.
        if (path.size() >= kListBufferSize) {
            continue;
        }
        if (IsFolder(path)) {
            // A folder gives its ROMs and archives, and is where the next chooser opens.
            const std::string folder = WithoutTrailingSeparator(path);
            FolderListing listing = ListFolder(folder, IsOfferedName);
            for (std::string& problem : listing.problems) {
                addProblems_.push_back(std::move(problem));
            }
            for (const std::string& file : listing.files) {
                AddPath(file, folders);
            }
            if (!lastDir) {
                lastDir = folder;
            }
            continue;
        }
        const auto split = SplitAtLastSeparator(path);
        if (!split) {
            continue;
        }
        if (!lastDir) {
            lastDir = split->folder;
        }
        AddPath(path, folders);
    }
    if (lastDir) {
        CheckSettingsWritten(settings_->SaveLastDir(*lastDir));
    }
    ShowAddProblems();
}

void CBuilderDlg::TogglePathOption(int id, std::string& path, const char* title,
                                   const char* pattern) {
    // The automatic box has already changed: checked now means a file is wanted.
    if (!path.empty()) {
        path.clear();
    } else if (auto chosen =
                   ChooseSingleFile(title, id == kIdSplash ? SplashFilters() : Filters(pattern))) {
        path = std::move(*chosen);
    } else {
        ButtonItem(id).SetCheck(0);
    }
}

void CBuilderDlg::OnSplashOption() {
    TogglePathOption(kIdSplash, splashPath_, kSplashTitle, kSplashPattern);
    ShowPathTips();
    UpdateTotal();
    // Ticked again, even the same file is read again.
    previewedStamp_.reset();
    RefreshSplashPreview();
}

void CBuilderDlg::RefreshSplashPreview() {
    auto& preview = Item<PictureControl>(kIdSplashPreview);
    if (splashPath_.empty()) {
        previewedPath_.clear();
        previewedStamp_.reset();
        preview.ClearPicture();
        return;
    }
    const std::string path = ResolveAgainst(startDir_, splashPath_);
    const std::optional<FileStamp> stamp = StampOf(path);
    if (stamp && path == previewedPath_ && stamp == previewedStamp_) {
        return;
    }
    previewedPath_ = path;
    previewedStamp_ = stamp;
    // The build says what is wrong with a splash file; the preview only stays empty.
    RgbPicture picture;
    if (const FilePtr file = OpenForReading(path)) {
        const SplashConversion screen = SplashScreenOf(file.get());
        if (screen.pixels) {
            picture = RgbPicture{kSplashWidth, kSplashHeight, SplashRgb(*screen.pixels)};
        }
    }
    preview.SetPicture(std::move(picture));
}

void CBuilderDlg::OnSplashPreviewClicked() {
    RefreshSplashPreview();
    ShowPicture(splashPreview(), kProgramCaption);
}

void CBuilderDlg::OnBiosOption(int id, std::string& path, const char* pattern) {
    TogglePathOption(id, path, kBiosTitle, pattern);
    EnableBiosGames();
    ShowPathTips();
}

void CBuilderDlg::RestoreWindowSize() {
    if (const auto size = settings_->LoadWindowSize()) {
        // On a small screen the options column must still fit beside the list.
        const int column = panelExpanded_ ? 0 : ScaleReferencePixels(kPanelWidth);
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
    CheckSettingsWritten(settings_->SaveWindowSize(
        WindowSizeSetting{tmpl().width + grown.width, tmpl().height + grown.height}));
}

void CBuilderDlg::AddStartFiles() {
    if (startFiles_.empty()) {
        return;
    }
    std::vector<std::string> paths;
    for (const std::string& given : startFiles_) {
        std::string path = FullPathName(given);
        // A name typed wrong is said, unlike a drop, which only names what exists.
        errno = 0;
        if (!IsFolder(path) && !OpenForReading(path)) {
            addProblems_.push_back("Left out " + path + ": it does not open (" +
                                   ErrorReason(errno) + ").");
            continue;
        }
        paths.push_back(std::move(path));
    }
    startFiles_.clear();
    OnDropFiles(DroppedFiles(std::move(paths)));
}

}  // namespace vantrel
