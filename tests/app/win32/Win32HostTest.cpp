// The window's controls, keys and names, as the Win32 host makes them.
#include "Win32HostTest.h"

#include <cstring>
#include <string>
#include <tuple>
#include <utility>

namespace vantrel::test {
namespace {

// The fixture has already created the dialog, shown the window and pumped its messages, so this
// test only reads. The two rows come from the settings file that SetUp writes.
TEST_F(Win32HostTest, OpensCaptionedNarrowWithTheRememberedList) {
    ASSERT_TRUE(host.window());
    EXPECT_EQ(Text(host.window()), kProgramCaption);
    EXPECT_TRUE(IsWindowVisible(host.window()));
    // It can be minimised, and its frame dragged larger.
    EXPECT_EQ(Style(host.window()) & (WS_MINIMIZEBOX | WS_THICKFRAME),
              WS_MINIMIZEBOX | WS_THICKFRAME);

    // The rows show titles, not file names: the entry for Alpha_(J).ngp appears as Alpha. Focus
    // must already be on the list without any key or click.
    const HWND list = Item(kIdRomList);
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(Row(list, 0), "Alpha");
    EXPECT_EQ(Row(list, 1), "\u00dcber Spiel");
    EXPECT_EQ(GetFocus(), list);

    // Narrow: the options column lies beyond the right edge.
    RECT window{};
    // Both sides are whole-window sizes, frame and caption included, so they can be compared
    // directly. The client area is measured separately below.
    GetWindowRect(host.window(), &window);
    const WindowRect model = dialog->GetWindowRect();
    EXPECT_EQ(window.right - window.left, model.width);
    EXPECT_EQ(window.bottom - window.top, model.height);
    RECT client{};
    GetClientRect(host.window(), &client);
    RECT options{157, 1, 0, 0};
    // MapDialogRect rewrites the rectangle in place, from dialog units to pixels of the window's
    // own font. The check therefore holds at any font size: with a base unit of 8 pixels, 157
    // becomes 157 * 8 / 4 = 314. Only the left edge is used.
    MapDialogRect(host.window(), &options);
    EXPECT_LT(client.right, options.left);
    EXPECT_EQ(Text(Item(kIdTogglePanel)), kShowPanelText);
    EXPECT_NE(SendMessageW(Item(kIdAddFiles), BM_GETIMAGE, IMAGE_ICON, 0), 0);
}

TEST_F(Win32HostTest, ControlsAreRealAndLeaveTheDecisionsToTheDialog) {
    // The button type is a number in the low bits, not a set of flags, so it is masked and
    // compared whole. BS_CHECKBOX is 2 and BS_AUTOCHECKBOX is 3; testing for the bit alone would
    // accept both. An automatic button would change its own mark before the dialog had decided.
    EXPECT_EQ(Style(Item(kIdRememberList)) & BS_TYPEMASK, BS_CHECKBOX) << "not automatic";
    EXPECT_EQ(Style(Item(kIdSms)) & BS_TYPEMASK, BS_RADIOBUTTON) << "not automatic";
    EXPECT_EQ(Style(Item(kIdAddFiles)) & BS_ICON, BS_ICON);
    EXPECT_EQ(Style(Item(kIdFollowValue)) & ES_NUMBER, ES_NUMBER);
    EXPECT_EQ(SendMessageW(Item(kIdTitle), EM_GETLIMITTEXT, 0, 0), 31);
    EXPECT_EQ(SendMessageW(Item(kIdFollowValue), EM_GETLIMITTEXT, 0, 0), 4);
    wchar_t className[64] = {};
    GetClassNameW(Item(kIdMove), className, 64);
    EXPECT_STREQ(className, UPDOWN_CLASSW);
    // Only the list takes dropped files.
    for (HWND child = GetWindow(host.window(), GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT)) {
        // Comparing the two truth values checks both directions at once: the list must accept
        // files, and each other direct child must not.
        const bool accepts = (GetWindowLongPtrW(child, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
        EXPECT_EQ(accepts, child == Item(kIdRomList)) << GetDlgCtrlID(child);
    }

    // The model checks; the window shows it.
    Click(kIdRememberList);
    // The settings say savelist=1, so the box starts checked and one click clears it. The model
    // and the native control are read separately because the control does not toggle by itself.
    EXPECT_EQ(dialog->Item<Button>(kIdRememberList).GetCheck(), 0);
    EXPECT_EQ(SendMessageW(Item(kIdRememberList), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    SelectRow(1);
    EXPECT_EQ(dialog->currentIndex(), 1);
    EXPECT_EQ(Text(Item(kIdFileName)), kUber);
    wchar_t tip[512] = {};
    TTTOOLINFOW tool{};
    // The tooltip control finds a tool by the pair of owner window and id, and the id here is the
    // control's handle. The text is copied into the buffer that lpszText points to, so the buffer
    // must be set before the message is sent.
    tool.cbSize = sizeof(tool);
    tool.hwnd = host.window();
    tool.uId = reinterpret_cast<UINT_PTR>(Item(kIdFileName));
    tool.lpszText = tip;
    SendMessageW(host.toolTips(), TTM_GETTEXTW, std::size(tip), reinterpret_cast<LPARAM>(&tool));
    EXPECT_EQ(Utf8FromWide(tip), dialog->EntryAt(1)->FullPath()) << "the full path as tooltip";
    // Plain radio buttons do not clear their neighbours, so the unchecked state of the other
    // button shows that the dialog's choice reached both controls.
    Click(kIdSms2);
    EXPECT_EQ(SendMessageW(Item(kIdSms2), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(Item(kIdSms), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(dialog->Item<Button>(kIdSms).GetCheck(), 0);

    // "More >>" widens the window by the column, scaled to the font.
    const WindowRect narrow = dialog->GetWindowRect();
    Click(kIdTogglePanel);
    RECT wide{};
    GetWindowRect(host.window(), &wide);
    EXPECT_EQ(wide.right - wide.left, narrow.width + host.ScaleReferencePixels(kPanelWidth));
    EXPECT_EQ(Text(Item(kIdTogglePanel)), kHidePanelText);
}

TEST_F(Win32HostTest, TypingIsCutByTheDialogAndLeavingTheTitleRenamesTheRow) {
    // The panel is opened and row 0 selected first, so that the title field is in view and belongs
    // to the row whose new name is checked below.
    Click(kIdTogglePanel);
    SelectRow(0);
    const HWND title = Item(kIdTitle);
    SetFocus(title);
    host.ProcessMessages();
    EXPECT_EQ(dialog->focus(), kIdTitle);
    // An edit control's text limit holds for typing and pasting, but not for SetWindowTextW. The
    // whole text therefore gets in, and the cut to 31 characters, ending in "thi", has to come
    // from the dialog's answer to the change.
    SetWindowTextW(title, L"A title far longer than the thirty-one the field takes");
    host.ProcessMessages();
    EXPECT_EQ(Text(title), "A title far longer than the thi");
    // Moving the focus away is what commits the title, so the row is read only after the focus
    // change has been pumped.
    SetFocus(Item(kIdRomList));
    host.ProcessMessages();
    EXPECT_EQ(Row(Item(kIdRomList), 0), "A title far longer than the thi");
    EXPECT_EQ(dialog->EntryAt(0)->title, "A title far longer than the thi");
}

TEST_F(Win32HostTest, EnterChangesNothingButPressesAFocusedButton) {
    Key(kIdRomList, VK_RETURN);
    EXPECT_FALSE(dialog->ended());
    EXPECT_TRUE(messages.empty());

    // The chooser hook takes its answer from this queue, so it must be filled before Enter opens
    // the chooser. With an empty queue the hook returns no answer.
    answers.push_back(ChooserAnswer{{dir.file("NGP.GBA")}, 1});
    SetFocus(Item(kIdSave));
    host.ProcessMessages();
    Key(kIdSave, VK_RETURN);
    ASSERT_EQ(choosers.size(), 1u);
    EXPECT_TRUE(choosers[0].save);
    EXPECT_EQ(choosers[0].defaultExtension, L"GBA");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].request.text, kDoneMessage);
    // MB_OK is 0, so equality also demands that no icon or other flag is set.
    EXPECT_EQ(messages[0].type, static_cast<unsigned int>(MB_OK));
    // The close request is posted: the dialog ends once the message is handled.
    EXPECT_TRUE(dialog->ended());
    // The native window is gone while the dialog object still lives, which is why its ended state
    // can still be read.
    EXPECT_FALSE(host.window());
    EXPECT_TRUE(std::filesystem::exists(PathFromUtf8(dir.file("NGP.GBA"))));
}

TEST_F(Win32HostTest, TabAndTheArrowsMoveAsTheDialogSays) {
    Key(kIdRomList, VK_TAB);
    EXPECT_EQ(dialog->focus(), kIdAddFiles);
    // The model's focus and the system's focus are kept separately, so both are checked after the
    // move.
    EXPECT_EQ(GetFocus(), Item(kIdAddFiles));
    // The arrows are the list's own.
    SetFocus(Item(kIdRomList));
    host.ProcessMessages();
    Key(kIdRomList, VK_DOWN);
    EXPECT_EQ(SendMessageW(Item(kIdRomList), LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(dialog->currentIndex(), 1);

    // The radio buttons are in the options column, so the panel is opened before they are used.
    Click(kIdTogglePanel);
    Click(kIdSms);
    // The click must leave the focus on this button, since the arrow is meant to start from it.
    // The arrow then moves both the focus and the check mark.
    ASSERT_EQ(GetFocus(), Item(kIdSms));
    Key(kIdSms, VK_DOWN);
    EXPECT_EQ(dialog->focus(), kIdSms2);
    EXPECT_EQ(GetFocus(), Item(kIdSms2));
    EXPECT_EQ(SendMessageW(Item(kIdSms2), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(Item(kIdSms), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(Win32HostTest, EscapeEndsWithoutSavingAndTheCloseBoxSaves) {
    // Read before the click, so that a write made by either the click or Escape would show up as a
    // difference.
    const std::string before = Ini();
    Click(kIdRememberList);
    Key(kIdRomList, VK_ESCAPE);
    EXPECT_TRUE(dialog->ended());
    EXPECT_EQ(Ini(), before);

    // The same host serves a second dialog once the first has ended. Since Escape saved nothing,
    // the settings still say savelist=1, and one click again clears the box, this time to be
    // written as 0.
    dialog = std::make_unique<CBuilderDlg>(kAppName);
    dialog->Create(host);
    host.Show();
    Click(kIdRememberList);
    // This is the command the close box itself sends. Default handling turns it into a close
    // request.
    SendMessageW(host.window(), WM_SYSCOMMAND, SC_CLOSE, 0);
    host.ProcessMessages();
    EXPECT_TRUE(dialog->ended());
    EXPECT_NE(Ini().find("savelist=0"), std::string::npos) << Ini();
}

TEST_F(Win32HostTest, TheUpDownMovesTheRowAndStaysStill) {
    SelectRow(0);
    NMUPDOWN change{};
    change.hdr.hwndFrom = Item(kIdMove);
    change.hdr.idFrom = kIdMove;
    change.hdr.code = static_cast<UINT>(UDN_DELTAPOS);
    // A delta of 1 asks for one step down: Alpha goes from row 0 to row 1, and the selection
    // follows it.
    change.iDelta = 1;
    const LRESULT refused =
        SendMessageW(host.window(), WM_NOTIFY, kIdMove, reinterpret_cast<LPARAM>(&change));
    host.ProcessMessages();
    // A nonzero result to UDN_DELTAPOS forbids the up-down control to change its own position, so
    // it can report steps in either direction without reaching an end.
    EXPECT_NE(refused, 0);
    EXPECT_EQ(Row(Item(kIdRomList), 0), "\u00dcber Spiel");
    EXPECT_EQ(Row(Item(kIdRomList), 1), "Alpha");
    EXPECT_EQ(SendMessageW(Item(kIdRomList), LB_GETCURSEL, 0, 0), 1);
}

// Counts the window's ways into its menu, and keeps it out of the modal loop they open.
LRESULT CALLBACK CountMenuEntries(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR data) {
    // The system uses the low four bits of a WM_SYSCOMMAND value internally, so they are masked
    // off before comparing: 0xF102 still counts as SC_KEYMENU, 0xF100.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU) {
        ++*reinterpret_cast<int*>(data);
        // Returning here, without passing the message on, keeps the menu loop from starting. That
        // loop would hold up the test's own pumping.
        return 0;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

TEST_F(Win32HostTest, AltAndCtrlMovesLeaveNoMenuAndTheFocusBoxOnTheRow) {
    // A third row lets Alpha move down twice. The order goes from Alpha, Über Spiel, Third to Über
    // Spiel, Alpha, Third, and then to Über Spiel, Third, Alpha.
    const std::string third = WriteRom(dir, "Third.ngp");
    SendMessageW(Item(kIdRomList), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({third})), 0);
    host.ProcessMessages();
    int menus = 0;
    // The subclass keeps a pointer to the local counter, so it has to be removed before this
    // function returns.
    ASSERT_TRUE(
        SetWindowSubclass(host.window(), CountMenuEntries, 1, reinterpret_cast<DWORD_PTR>(&menus)));
    SelectRow(0);
    SetFocus(Item(kIdRomList));
    host.ProcessMessages();
    const HWND list = Item(kIdRomList);
    BYTE state[256] = {};
    GetKeyboardState(state);
    // Posted key messages do not change the keyboard state, so the modifier is set by hand. Each
    // call starts from the saved state, which leaves just the one modifier altered; 0x80 is the
    // bit that marks a key as down.
    const auto keys = [&](BYTE modifier, bool down) {
        BYTE pressed[256];
        std::memcpy(pressed, state, sizeof(state));
        pressed[modifier] = down ? 0x80 : 0;
        SetKeyboardState(pressed);
    };
    // Bit 29 says that Alt is held. Bits 30 and 31 together say that the key was down and is now
    // being released.
    constexpr LPARAM kAlt = LPARAM{1} << 29;
    constexpr LPARAM kUp = LPARAM{3} << 30;
    // Alt pressed, Down pressed, Alt released before Down: as a quick hand does it.
    keys(VK_MENU, true);
    for (const auto& [message, key, flags] :
         {std::tuple{WM_SYSKEYDOWN, VK_MENU, kAlt}, std::tuple{WM_SYSKEYDOWN, VK_DOWN, kAlt}}) {
        PostMessageW(list, message, key, flags);
        host.ProcessMessages();
    }
    // The state is cleared before the release is posted, and Down then goes up as an ordinary
    // WM_KEYUP, since Alt is no longer held.
    keys(VK_MENU, false);
    PostMessageW(list, WM_SYSKEYUP, VK_MENU, kAlt | kUp);
    host.ProcessMessages();
    PostMessageW(list, WM_KEYUP, VK_DOWN, kUp);
    host.ProcessMessages();
    EXPECT_EQ(menus, 0) << "the Alt release opened the menu";
    EXPECT_EQ(Row(list, 1), "Alpha");
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
    // The focus box has an index of its own, apart from the selection. If it stayed behind, the
    // next arrow would start from the old row.
    EXPECT_EQ(SendMessageW(list, LB_GETCARETINDEX, 0, 0), 1);

    keys(VK_CONTROL, true);
    Key(kIdRomList, VK_DOWN);
    keys(VK_CONTROL, false);
    PostMessageW(list, WM_KEYUP, VK_CONTROL, kUp);
    host.ProcessMessages();
    EXPECT_EQ(Row(list, 2), "Alpha");
    EXPECT_EQ(SendMessageW(list, LB_GETCARETINDEX, 0, 0), 2) << "the focus box moves with the row";
    // The next arrow goes on from the moved row.
    Key(kIdRomList, VK_UP);
    EXPECT_EQ(dialog->currentIndex(), 1);
    EXPECT_EQ(Row(list, 1), "Third");
    EXPECT_EQ(menus, 0);
    // The state belongs to the whole thread, so it is put back before the test goes on to Delete
    // and before later tests run.
    SetKeyboardState(state);
    RemoveWindowSubclass(host.window(), CountMenuEntries, 1);

    // Third is selected at row 1, so removing it leaves Über Spiel and Alpha.
    Key(kIdRomList, VK_DELETE);
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2) << "Delete removes the selected row";
    EXPECT_EQ(Row(list, 1), "Alpha");
}

TEST_F(Win32HostTest, ControlsHaveTheNamesAndTooltipsTheSystemReads) {
    for (const auto& [id, name] : {std::pair{kIdAddFiles, "Add files..."},
                                   {kIdRemove, "Remove"},
                                   {kIdRomList, "Games"},
                                   {kIdMove, "Move"},
                                   {kIdSave, "Save ..."},
                                   {kIdSms, "SMS"}}) {
        // The window text is what accessibility tools read as a button's name, so it must be right
        // even where the button shows only an icon.
        EXPECT_EQ(Text(Item(id)), name) << id;
    }
    // A field's name is the label before it, which never shows.
    for (const auto& [id, name] :
         {std::pair{kIdTitle, "Title"}, {kIdFollowValue, "Follow value"}}) {
        // The label is found by its place just before the field in the window order. A control
        // created between the two would break the naming.
        const HWND label = GetWindow(Item(id), GW_HWNDPREV);
        ASSERT_TRUE(label) << id;
        wchar_t className[32] = {};
        GetClassNameW(label, className, 32);
        EXPECT_EQ(std::wstring(className), L"Static") << id;
        EXPECT_EQ(Text(label), name) << id;
        EXPECT_FALSE(IsWindowVisible(label)) << id;
    }
    for (const auto& [id, tip] : {std::pair{kIdAddFiles, "Add files..."},
                                  {kIdRemove, "Remove the selected game"},
                                  {kIdMove, "Move the selected game up or down"}}) {
        // A fresh, empty buffer for each tool: if a tool is missing, the comparison fails instead
        // of seeing the previous tool's text.
        wchar_t text[512] = {};
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.hwnd = host.window();
        tool.uId = reinterpret_cast<UINT_PTR>(Item(id));
        tool.lpszText = text;
        SendMessageW(host.toolTips(), TTM_GETTEXTW, std::size(text),
                     reinterpret_cast<LPARAM>(&tool));
        EXPECT_EQ(Utf8FromWide(text), tip) << id;
    }
}

}  // namespace
}  // namespace vantrel::test
