// Message boxes, the file chooser and drops on the Win32 host.
#include "Win32HostTest.h"

#include <commdlg.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ArchiveMaker.h"
#include "app/win32/Win32Chooser.h"

namespace vantrel::test {
namespace {

TEST_F(Win32HostTest, ErrorsShowTheErrorIcon) {
    // The file has to be gone before the click, since its absence is what makes the save fail.
    std::filesystem::remove(PathFromUtf8(dir.file(kEmulatorFileName)));
    answers.push_back(ChooserAnswer{{dir.file("NGP.GBA")}, 1});
    Click(kIdSave);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].request.caption, kOhNoCaption);
    // The type is compared whole, so an additional button or icon flag would fail too.
    EXPECT_EQ(messages[0].type, static_cast<unsigned int>(MB_OK | MB_ICONERROR));
    // A failed save leaves the builder open.
    EXPECT_FALSE(dialog->ended());
}

TEST_F(Win32HostTest, QuestionsOfferYesAndNoWithNoTheDefault) {
    const MessageBoxRequest question{"Go on?", kProgramCaption, MessageBoxIcon::kWarning};
    EXPECT_FALSE(host.AskYesNo(question));
    ASSERT_EQ(messages.size(), 1u);
    // In a MB_YESNO box the second button is No, so a hasty Enter declines.
    EXPECT_EQ(messages[0].type,
              static_cast<unsigned int>(MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING));
}

TEST_F(Win32HostTest, TheSplitQuestionHasThreeButtonsWithNoTheDefault) {
    const MessageBoxRequest question{"Go on?", kProgramCaption, MessageBoxIcon::kWarning};
    EXPECT_EQ(host.AskYesSplitNo(question), SplitAnswer::kNo);
    ASSERT_EQ(messages.size(), 1u);
    // MB_DEFBUTTON3 puts the default on the last of the three buttons; the plain question's
    // MB_DEFBUTTON2 would put it on the middle one.
    EXPECT_EQ(messages[0].type,
              static_cast<unsigned int>(MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONWARNING));
}

TEST_F(Win32HostTest, FilesComeFromTheChooserAndFromDrops) {
    const std::string one = WriteRom(dir, "\u65e5\u672c\u306e\u30b2\u30fc\u30e0 (J).ngp");
    const std::string two = WriteRom(dir, "Two.ws");
    answers.push_back(ChooserAnswer{{one, two}, 2});
    Click(kIdAddFiles);
    ASSERT_EQ(choosers.size(), 1u);
    // Pairs of label and pattern, each closed by a null. The literal's own terminator adds the
    // second null at the end that closes the list.
    static constexpr wchar_t kFilter[] =
        L"*.NGP;*.WS;*.GG;*.ZIP;*.GZ\0*.NGP;*.WS;*.GG;*.ZIP;*.GZ\0*.*\0*.*\0";
    // The length is passed because a string built from the pointer alone would stop at the first
    // null, after one label.
    EXPECT_EQ(choosers[0].filter, std::wstring(kFilter, std::size(kFilter)));
    EXPECT_EQ(choosers[0].title, L"Add files...");
    const unsigned long wanted =
        OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
    // Masked, so the host may set further flags.
    EXPECT_EQ(choosers[0].flags & wanted, wanted);
    const HWND list = Item(kIdRomList);
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 4);
    // The title is the file name without its " (J)" tag and extension.
    EXPECT_EQ(Row(list, 2), "\u65e5\u672c\u306e\u30b2\u30fc\u30e0");
    EXPECT_EQ(Row(list, 3), "Two");

    // The same files in the opposite order: rows 4 and 5 follow the drop, and files already in the
    // list are added again.
    SendMessageW(list, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({two, one})), 0);
    host.ProcessMessages();
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 6);
    EXPECT_EQ(Row(list, 4), "Two");
    EXPECT_EQ(Row(list, 5), "\u65e5\u672c\u306e\u30b2\u30fc\u30e0");
}

TEST_F(Win32HostTest, ArchivesAndFoldersComeFromDrops) {
    // "Two" is stored ahead of "One", and the rows below keep that order, so the archive's entries
    // are not sorted by name.
    const std::string zip = dir.write(
        "Pair.zip", test::MakeZip({{"Two.ngp", std::string(40, 't')}, {"One.ws", "one"}}));
    dir.write("games/Game 10.ngp", "ten");
    dir.write("games/inner/Game 9.ngp.gz", test::MakeGzip("nine"));
    dir.write("games/notes.txt", "not a ROM");
    const HWND list = Item(kIdRomList);
    SendMessageW(list, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({zip, dir.file("games")})),
                 0);
    host.ProcessMessages();
    // Two rows from before, two from the archive and two from the folder. The text file adds no
    // row and, as the last check shows, no message either.
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 6);
    EXPECT_EQ(Row(list, 2), "Two");
    EXPECT_EQ(Row(list, 3), "One");
    // The folder's own file comes before the one in its inner folder, which is found there and
    // listed without its .gz ending.
    EXPECT_EQ(Row(list, 4), "Game 10");
    EXPECT_EQ(Row(list, 5), "Game 9");
    EXPECT_TRUE(messages.empty());
}

// Finds the message box the thread shows, notes where it stands and closes it: on a
// timer of the window beneath, which the box's own loop runs.
struct SeenBox {
    // In screen coordinates, and meaningful only once seen is true.
    RECT box{};
    bool seen = false;
};
constexpr UINT_PTR kBoxTimer = 77;

// Called for each window of the thread: TRUE goes on to the next one, FALSE ends the search.
BOOL CALLBACK NoteBox(HWND box, LPARAM found) {
    wchar_t className[32] = {};
    GetClassNameW(box, className, 32);
    // "#32770" is the class Windows gives its dialogs, message boxes among them. Hidden windows
    // and those without an owner are passed over.
    if (std::wstring(className) != L"#32770" || !IsWindowVisible(box) ||
        GetWindow(box, GW_OWNER) == nullptr) {
        return TRUE;
    }
    auto* note = reinterpret_cast<SeenBox*>(found);
    GetWindowRect(box, &note->box);
    note->seen = true;
    // Posted, not sent, so the box closes from its own message loop after this callback has
    // returned.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return FALSE;
}

LRESULT CALLBACK NoteAndCloseBox(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                 DWORD_PTR data) {
    if (message != WM_TIMER || wParam != kBoxTimer) {
        return DefSubclassProc(window, message, wParam, lParam);
    }
    auto* seen = reinterpret_cast<SeenBox*>(data);
    EnumThreadWindows(GetCurrentThreadId(), NoteBox, reinterpret_cast<LPARAM>(seen));
    // Until the box is up the timer keeps running, and each tick searches again.
    if (seen->seen) {
        KillTimer(window, kBoxTimer);
    }
    return 0;
}

TEST_F(Win32HostTest, ARealMessageBoxFitsTheScreenWithItsLinesWhole) {
    // Without the hook the host puts up a real box, whose size can be measured.
    host.SetMessageBoxHook(nullptr);
    const WindowRect area = PrimaryWorkArea();
    MessageBoxRequest done{std::string(kDoneMessage) + "\n" + kLeftOutHeading, kProgramCaption};
    for (int i = 0; i < 300; ++i) {
        done.list.push_back("C:\\games\\roms\\A game of a long name (Europe) " + std::to_string(i) +
                            ".ngp");
    }
    const MessageBoxRequest question{
        "The image is 34,607,072 bytes, more than the 33,554,432 bytes (32 MiB) the console "
        "reaches: what lies beyond cannot be reached. Write it anyway?",
        kProgramCaption, MessageBoxIcon::kWarning};
    // The first request is long in lines and tries the height; the second is one long sentence and
    // tries the width.
    for (const MessageBoxRequest& request : {done, question}) {
        SeenBox seen;
        ASSERT_TRUE(SetWindowSubclass(host.window(), NoteAndCloseBox, 2,
                                      reinterpret_cast<DWORD_PTR>(&seen)));
        // Started before the box is shown, because ShowMessageBox does not return until the box is
        // closed.
        SetTimer(host.window(), kBoxTimer, 200, nullptr);
        host.ShowMessageBox(request);
        // Removed in each round, since the subclass holds a pointer to this round's SeenBox.
        RemoveWindowSubclass(host.window(), NoteAndCloseBox, 2);
        // Stops here if no box was found, as the zeros left in the rectangle would say nothing
        // about the layout.
        ASSERT_TRUE(seen.seen);
        const RECT& box = seen.box;
        EXPECT_GE(box.left, area.left);
        EXPECT_GE(box.top, area.top);
        EXPECT_LE(box.right, area.left + area.width);
        EXPECT_LE(box.bottom, area.top + area.height) << "the OK button is out of reach";
        // Multiplied out to stay in whole numbers, with 10 pixels to spare: a work area 1920 wide
        // allows (3840 + 30) / 3 = 1290.
        EXPECT_LE((box.right - box.left) * 3, area.width * 2 + 30) << "about two thirds at most";
    }
}

TEST(ChosenPaths, TakesTheBufferApart) {
    struct Case {
        std::wstring buffer;
        std::vector<std::string> paths;
    };
    // A lone string is a full path. With several, the first is the folder and the names follow,
    // each closed by a null and the list by one more. Lengths are given because of the nulls
    // inside. The third case has a root folder that already ends in a backslash, which must not be
    // doubled.
    const Case cases[] = {
        {std::wstring(L"C:\\roms\\a.ngp\0", 14), {"C:\\roms\\a.ngp"}},
        {std::wstring(L"C:\\roms\0a.ngp\0\u00fc.ws\0\0", 20),
         {"C:\\roms\\a.ngp", "C:\\roms\\\u00fc.ws"}},
        {std::wstring(L"C:\\\0a.ngp\0b.ngp\0\0", 17), {"C:\\a.ngp", "C:\\b.ngp"}},
        {std::wstring(L"\0", 1), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChosenPaths(c.buffer), c.paths);
    }
    // 2,000 long names, far beyond the 0x4000 characters of the window layer's buffer.
    std::wstring many = L"C:\\roms";
    // Pushed as a character, since appending the literal L"\0" would add nothing.
    many.push_back(L'\0');
    for (int i = 0; i < 2000; ++i) {
        many += std::wstring(200, L'n') + std::to_wstring(i) + L".ngp";
        many.push_back(L'\0');
    }
    many.push_back(L'\0');
    const std::vector<std::string> paths = ChosenPaths(many);
    ASSERT_EQ(paths.size(), 2000u);
    // The last name is compared in full, so a buffer cut short anywhere would show.
    EXPECT_EQ(paths.back(), "C:\\roms\\" + std::string(200, 'n') + "1999.ngp");
}

}  // namespace
}  // namespace vantrel::test
