// The builder's dialog in the native Win32 window, driven with the messages the
// controls send when a user clicks, types, presses keys or drops files, from a
// settings file in a fresh folder that is the current directory.

#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "ArchiveMaker.h"
#include "HostScenarios.h"
#include "TempDir.h"
#include "app/win32/Win32Chooser.h"
#include "app/win32/Win32Host.h"
#include "image/BuildProcedure.h"
#include "platform/Path.h"
#include "platform/Utf8.h"
#include "platform/win32/Wide.h"
#include "ui/BuilderDlg.h"
#include "ui/ControlIds.h"

namespace vantrel {
namespace {

constexpr char kAppName[] = "vantrel-builder";
const std::string kAlpha = "Alpha_(J).ngp";
const std::string kUber = "\u00dcber Spiel.ngp";

std::string WriteRom(const test::TempDir& dir, const std::string& name) {
    std::string bytes(16, 'h');
    bytes += name;
    bytes.resize(4096, 'r');
    return dir.write(name, bytes);
}

std::string Text(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return Utf8FromWide(text);
}

std::string Row(HWND list, int row) {
    const auto length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return Utf8FromWide(text);
}

LONG_PTR Style(HWND window) {
    return GetWindowLongPtrW(window, GWL_STYLE);
}

// A drop from the desktop as the shell hands it over: DROPFILES, then wide paths.
HDROP MakeDrop(const std::vector<std::string>& paths) {
    std::wstring names;
    for (const std::string& path : paths) {
        names += WideFromUtf8(path);
        names.push_back(L'\0');
    }
    names.push_back(L'\0');
    const std::size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GHND, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(),
                names.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

// Text in the system's message font, as message boxes draw it.
class MessageFont {
  public:
    MessageFont() : dc_(GetDC(nullptr)) {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof(metrics);
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
        font_ = CreateFontIndirectW(&metrics.lfMessageFont);
        old_ = SelectObject(dc_, font_);
    }
    ~MessageFont() {
        SelectObject(dc_, old_);
        DeleteObject(font_);
        ReleaseDC(nullptr, dc_);
    }
    MessageFont(const MessageFont&) = delete;
    MessageFont& operator=(const MessageFont&) = delete;
    int Width(const std::string& text) const {
        const std::wstring wide = WideFromUtf8(text);
        SIZE size{};
        GetTextExtentPoint32W(dc_, wide.c_str(), static_cast<int>(wide.size()), &size);
        return size.cx;
    }
    int LineHeight() const {
        TEXTMETRICW text{};
        GetTextMetricsW(dc_, &text);
        return text.tmHeight + text.tmExternalLeading;
    }

  private:
    HDC dc_;
    HFONT font_;
    HGDIOBJ old_;
};

WindowRect PrimaryWorkArea() {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& r = monitor.rcWork;
    return WindowRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// The colour the bar paints just inside its left end, half way down.
COLORREF DrawnAtLeft(HWND bar) {
    RECT client{};
    GetClientRect(bar, &client);
    HDC screen = GetDC(bar);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    const COLORREF colour = GetPixel(memory, 2, client.bottom / 2);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(bar, screen);
    return colour;
}

std::string ToolTipOf(const Win32Host& host, HWND control) {
    wchar_t text[512] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = host.window();
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = text;
    SendMessageW(host.toolTips(), TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&tool));
    return Utf8FromWide(text);
}

// The scenarios of every host, acted out with the messages the controls and the
// keyboard send.
class Win32Driver : public test::HostDriver {
  public:
    Win32Driver() {
        host_.SetMessageBoxHook([this](const MessageBoxRequest& request, unsigned int type) {
            Shown(request);
            return !(type & MB_YESNO) ? IDOK : NextAnswer() ? IDYES : IDNO;
        });
        host_.SetChooserHook(
            [this](const ChooserRequest&, const NativeChooser&) { return NextChoice(); });
    }
    void Open(Dialog& dialog) override {
        dialog_ = &dialog;
        dialog.Create(host_);
        host_.Show();
        host_.ProcessMessages();
    }
    void Click(int id) override {
        SendMessageW(Item(id), BM_CLICK, 0, 0);
        host_.ProcessMessages();
    }
    void DoubleClickRow(int id, int row) override {
        SetFocus(Item(id));
        SendMessageW(Item(id), LB_SETCURSEL, static_cast<WPARAM>(row), 0);
        for (const WORD code : {LBN_SELCHANGE, LBN_DBLCLK}) {
            SendMessageW(host_.window(), WM_COMMAND, MAKEWPARAM(id, code),
                         reinterpret_cast<LPARAM>(Item(id)));
        }
        host_.ProcessMessages();
    }
    void Press(KeyPress key) override {
        using K = KeyPress::Key;
        static const std::map<K, WPARAM> keys{
            {K::kTab, VK_TAB},      {K::kLeft, VK_LEFT},     {K::kRight, VK_RIGHT},
            {K::kUp, VK_UP},        {K::kDown, VK_DOWN},     {K::kSpace, VK_SPACE},
            {K::kEnter, VK_RETURN}, {K::kEscape, VK_ESCAPE}, {K::kDelete, VK_DELETE}};
        // The host reads Shift, Ctrl and Alt from the keyboard's state, as for a real key.
        BYTE state[256] = {};
        GetKeyboardState(state);
        BYTE pressed[256];
        std::memcpy(pressed, state, sizeof(state));
        pressed[VK_SHIFT] = key.shift ? 0x80 : 0;
        pressed[VK_CONTROL] = key.ctrl ? 0x80 : 0;
        pressed[VK_MENU] = key.alt ? 0x80 : 0;
        SetKeyboardState(pressed);
        HWND target = GetFocus() ? GetFocus() : host_.window();
        const LPARAM altDown = key.alt ? (1 << 29) : 0;
        PostMessageW(target, key.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, keys.at(key.key), altDown);
        host_.ProcessMessages();
        // The release goes where the focus is now.
        target = GetFocus() ? GetFocus() : host_.window();
        PostMessageW(target, key.alt ? WM_SYSKEYUP : WM_KEYUP, keys.at(key.key),
                     altDown | (LPARAM{3} << 30));
        host_.ProcessMessages();
        SetKeyboardState(state);
    }
    void Drop(int id, const std::vector<std::string>& paths) override {
        SendMessageW(Item(id), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(paths)), 0);
        host_.ProcessMessages();
    }
    void CloseBox() override {
        SendMessageW(host_.window(), WM_SYSCOMMAND, SC_CLOSE, 0);
        host_.ProcessMessages();
    }
    void AltF4() override {
        HWND target = GetFocus() ? GetFocus() : host_.window();
        PostMessageW(target, WM_SYSKEYDOWN, VK_F4, LPARAM{1} << 29);
        host_.ProcessMessages();
        if (host_.window()) {
            PostMessageW(GetFocus() ? GetFocus() : host_.window(), WM_SYSKEYUP, VK_F4,
                         (LPARAM{1} << 29) | (LPARAM{3} << 30));
            host_.ProcessMessages();
        }
    }
    std::optional<int> BoxTextWidth(const std::string& line) const override {
        return font_.Width(line);
    }
    int BoxLineHeight() const override { return font_.LineHeight(); }
    WindowRect BoxWorkArea() const override { return PrimaryWorkArea(); }
    void GrowBy(int width, int height) override {
        const WindowSize size = ShownSize();
        SetWindowPos(host_.window(), nullptr, 0, 0, size.width + width, size.height + height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        host_.ProcessMessages();
    }
    void Settle() override {
        // Long enough for the controls' own timers to fire.
        for (int i = 0; i < 25 && host_.window(); ++i) {
            host_.ProcessMessages();
            Sleep(20);
        }
        host_.ProcessMessages();
    }

    bool ShownOpen() const override { return host_.window() && IsWindowVisible(host_.window()); }
    int ShownFocus() const override {
        const HWND focus = GetFocus();
        return focus && IsChild(host_.window(), focus) ? GetDlgCtrlID(focus) : kIdStatic;
    }
    bool ShownChecked(int id) const override {
        return SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    int ShownSelection(int id) const override {
        return static_cast<int>(SendMessageW(Item(id), LB_GETCURSEL, 0, 0));
    }
    std::vector<std::string> ShownRows(int id) const override {
        std::vector<std::string> rows;
        const auto count = SendMessageW(Item(id), LB_GETCOUNT, 0, 0);
        for (int row = 0; row < count; ++row) {
            rows.push_back(Row(Item(id), row));
        }
        return rows;
    }
    bool ShownInSight(int id, int row) override {
        host_.ProcessMessages();
        const HWND list = Item(id);
        RECT client{};
        GetClientRect(list, &client);
        const auto height = SendMessageW(list, LB_GETITEMHEIGHT, 0, 0);
        const auto top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
        const auto rows = height > 0 ? client.bottom / height : 0;
        return row >= top && row < top + rows;
    }
    WindowRect ShownPlace(int id) const override {
        RECT rect{};
        GetWindowRect(Item(id), &rect);
        MapWindowPoints(nullptr, host_.window(), reinterpret_cast<POINT*>(&rect), 2);
        return WindowRect{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    }
    WindowSize ShownSize() const override {
        RECT rect{};
        GetWindowRect(host_.window(), &rect);
        return WindowSize{rect.right - rect.left, rect.bottom - rect.top};
    }
    // Measured with the static's own font, as the static draws it.
    int ShownTextWidth(int id) const override {
        const HWND item = Item(id);
        const std::wstring text = WideFromUtf8(Text(item));
        HDC dc = GetDC(item);
        HGDIOBJ old =
            SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(item, WM_GETFONT, 0, 0)));
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(item, dc);
        return size.cx;
    }
    bool TakesDrops(int id) const override {
        return (GetWindowLongPtrW(Item(id), GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
    }
    // The system names a bar by the label before it.
    test::ShownGauge ShownGaugeOf(int id) const override {
        const HWND bar = Item(id);
        const HWND label = GetWindow(bar, GW_HWNDPREV);
        const GaugeBar* gauge = GaugeBar::Of(bar);
        return test::ShownGauge{static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0)),
                                DrawnAtLeft(bar) == kGaugeWarningFill,
                                label ? Text(label) : std::string(), ToolTipOf(host_, bar),
                                gauge ? Utf8FromWide(gauge->ShownLabel()) : std::string()};
    }

  private:
    HWND Item(int id) const { return GetDlgItem(host_.window(), id); }

    Win32Host host_;
    Dialog* dialog_ = nullptr;
    MessageFont font_;
};

TEST(Win32HostScenarios, PassOnTheWin32Host) {
    const auto failures =
        test::RunHostScenarios("win32", [] { return std::make_unique<Win32Driver>(); });
    for (const std::string& failure : failures) {
        ADD_FAILURE() << failure;
    }
}

class Win32HostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        const std::string alpha = WriteRom(dir, kAlpha);
        const std::string uber = WriteRom(dir, kUber);
        dir.write(kEmulatorFileName, std::string(1024, 'e'));
        dir.write("NGP.ini", "[config]\r\nsavelist=1\r\n[romlist]\r\ncount=2\r\n0=" + alpha +
                                 "\r\n1=" + uber + "\r\n");
        host.SetMessageBoxHook([this](const MessageBoxRequest& request, unsigned int type) {
            messages.push_back({request, type});
            return (type & MB_YESNO) ? IDNO : IDOK;
        });
        host.SetChooserHook([this](const ChooserRequest&, const NativeChooser& native) {
            choosers.push_back(native);
            std::optional<ChooserAnswer> answer;
            if (!answers.empty()) {
                answer = answers.front();
                answers.erase(answers.begin());
            }
            return answer;
        });
        dialog = std::make_unique<CBuilderDlg>(kAppName);
        dialog->Create(host);
        host.Show();
        host.ProcessMessages();
    }
    void TearDown() override {
        dialog.reset();
        std::filesystem::current_path(saved_);
    }

    HWND Item(int id) const { return GetDlgItem(host.window(), id); }
    void Click(int id) {
        SendMessageW(Item(id), BM_CLICK, 0, 0);
        host.ProcessMessages();
    }
    // What the list box tells its dialog when the user picks a row.
    void SelectRow(int row) {
        SendMessageW(Item(kIdRomList), LB_SETCURSEL, static_cast<WPARAM>(row), 0);
        SendMessageW(host.window(), WM_COMMAND, MAKEWPARAM(kIdRomList, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(Item(kIdRomList)));
        host.ProcessMessages();
    }
    void Key(int id, WPARAM key) {
        PostMessageW(Item(id), WM_KEYDOWN, key, 0);
        host.ProcessMessages();
    }
    std::string Ini() const { return test::ReadFile(dir.file("NGP.ini")); }

    struct Shown {
        MessageBoxRequest request;
        unsigned int type;
    };

    test::TempDir dir;
    Win32Host host;
    std::unique_ptr<CBuilderDlg> dialog;
    std::vector<Shown> messages;
    std::vector<NativeChooser> choosers;
    std::vector<ChooserAnswer> answers;

  private:
    std::filesystem::path saved_;
};

TEST_F(Win32HostTest, OpensCaptionedNarrowWithTheRememberedList) {
    ASSERT_TRUE(host.window());
    EXPECT_EQ(Text(host.window()), kProgramCaption);
    EXPECT_TRUE(IsWindowVisible(host.window()));
    // It can be minimised, and its frame dragged larger.
    EXPECT_EQ(Style(host.window()) & (WS_MINIMIZEBOX | WS_THICKFRAME),
              WS_MINIMIZEBOX | WS_THICKFRAME);

    const HWND list = Item(kIdRomList);
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(Row(list, 0), "Alpha");
    EXPECT_EQ(Row(list, 1), "\u00dcber Spiel");
    EXPECT_EQ(GetFocus(), list);

    // Narrow: the options column lies beyond the right edge.
    RECT window{};
    GetWindowRect(host.window(), &window);
    const WindowRect model = dialog->GetWindowRect();
    EXPECT_EQ(window.right - window.left, model.width);
    EXPECT_EQ(window.bottom - window.top, model.height);
    RECT client{};
    GetClientRect(host.window(), &client);
    RECT options{157, 1, 0, 0};
    MapDialogRect(host.window(), &options);
    EXPECT_LT(client.right, options.left);
    EXPECT_EQ(Text(Item(kIdTogglePanel)), kShowPanelText);
    EXPECT_NE(SendMessageW(Item(kIdAddFiles), BM_GETIMAGE, IMAGE_ICON, 0), 0);
}

TEST_F(Win32HostTest, ControlsAreRealAndLeaveTheDecisionsToTheDialog) {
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
        const bool accepts = (GetWindowLongPtrW(child, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
        EXPECT_EQ(accepts, child == Item(kIdRomList)) << GetDlgCtrlID(child);
    }

    // The model checks; the window shows it.
    Click(kIdRememberList);
    EXPECT_EQ(dialog->Item<Button>(kIdRememberList).GetCheck(), 0);
    EXPECT_EQ(SendMessageW(Item(kIdRememberList), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    SelectRow(1);
    EXPECT_EQ(dialog->currentIndex(), 1);
    EXPECT_EQ(Text(Item(kIdFileName)), kUber);
    wchar_t tip[512] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = host.window();
    tool.uId = reinterpret_cast<UINT_PTR>(Item(kIdFileName));
    tool.lpszText = tip;
    SendMessageW(host.toolTips(), TTM_GETTEXTW, std::size(tip), reinterpret_cast<LPARAM>(&tool));
    EXPECT_EQ(Utf8FromWide(tip), dialog->EntryAt(1)->FullPath()) << "the full path as tooltip";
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
    Click(kIdTogglePanel);
    SelectRow(0);
    const HWND title = Item(kIdTitle);
    SetFocus(title);
    host.ProcessMessages();
    EXPECT_EQ(dialog->focus(), kIdTitle);
    SetWindowTextW(title, L"A title far longer than the thirty-one the field takes");
    host.ProcessMessages();
    EXPECT_EQ(Text(title), "A title far longer than the thi");
    SetFocus(Item(kIdRomList));
    host.ProcessMessages();
    EXPECT_EQ(Row(Item(kIdRomList), 0), "A title far longer than the thi");
    EXPECT_EQ(dialog->EntryAt(0)->title, "A title far longer than the thi");
}

TEST_F(Win32HostTest, EnterChangesNothingButPressesAFocusedButton) {
    Key(kIdRomList, VK_RETURN);
    EXPECT_FALSE(dialog->ended());
    EXPECT_TRUE(messages.empty());

    answers.push_back(ChooserAnswer{{dir.file("NGP.GBA")}, 1});
    SetFocus(Item(kIdSave));
    host.ProcessMessages();
    Key(kIdSave, VK_RETURN);
    ASSERT_EQ(choosers.size(), 1u);
    EXPECT_TRUE(choosers[0].save);
    EXPECT_EQ(choosers[0].defaultExtension, L"GBA");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].request.text, kDoneMessage);
    EXPECT_EQ(messages[0].type, static_cast<unsigned int>(MB_OK));
    // The close request is posted: the dialog ends once the message is handled.
    EXPECT_TRUE(dialog->ended());
    EXPECT_FALSE(host.window());
    EXPECT_TRUE(std::filesystem::exists(PathFromUtf8(dir.file("NGP.GBA"))));
}

TEST_F(Win32HostTest, TabAndTheArrowsMoveAsTheDialogSays) {
    Key(kIdRomList, VK_TAB);
    EXPECT_EQ(dialog->focus(), kIdAddFiles);
    EXPECT_EQ(GetFocus(), Item(kIdAddFiles));
    // The arrows are the list's own.
    SetFocus(Item(kIdRomList));
    host.ProcessMessages();
    Key(kIdRomList, VK_DOWN);
    EXPECT_EQ(SendMessageW(Item(kIdRomList), LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(dialog->currentIndex(), 1);

    Click(kIdTogglePanel);
    Click(kIdSms);
    ASSERT_EQ(GetFocus(), Item(kIdSms));
    Key(kIdSms, VK_DOWN);
    EXPECT_EQ(dialog->focus(), kIdSms2);
    EXPECT_EQ(GetFocus(), Item(kIdSms2));
    EXPECT_EQ(SendMessageW(Item(kIdSms2), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(Item(kIdSms), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(Win32HostTest, EscapeEndsWithoutSavingAndTheCloseBoxSaves) {
    const std::string before = Ini();
    Click(kIdRememberList);
    Key(kIdRomList, VK_ESCAPE);
    EXPECT_TRUE(dialog->ended());
    EXPECT_EQ(Ini(), before);

    dialog = std::make_unique<CBuilderDlg>(kAppName);
    dialog->Create(host);
    host.Show();
    Click(kIdRememberList);
    SendMessageW(host.window(), WM_SYSCOMMAND, SC_CLOSE, 0);
    host.ProcessMessages();
    EXPECT_TRUE(dialog->ended());
    EXPECT_NE(Ini().find("savelist=0"), std::string::npos) << Ini();
}

TEST_F(Win32HostTest, ErrorsShowTheErrorIcon) {
    std::filesystem::remove(PathFromUtf8(dir.file(kEmulatorFileName)));
    answers.push_back(ChooserAnswer{{dir.file("NGP.GBA")}, 1});
    Click(kIdSave);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].request.caption, kOhNoCaption);
    EXPECT_EQ(messages[0].type, static_cast<unsigned int>(MB_OK | MB_ICONERROR));
    EXPECT_FALSE(dialog->ended());
}

TEST_F(Win32HostTest, QuestionsOfferYesAndNoWithNoTheDefault) {
    const MessageBoxRequest question{"Go on?", kProgramCaption, MessageBoxIcon::kWarning};
    EXPECT_FALSE(host.AskYesNo(question));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].type,
              static_cast<unsigned int>(MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING));
}

TEST_F(Win32HostTest, TheSplitQuestionHasThreeButtonsWithNoTheDefault) {
    const MessageBoxRequest question{"Go on?", kProgramCaption, MessageBoxIcon::kWarning};
    EXPECT_EQ(host.AskYesSplitNo(question), SplitAnswer::kNo);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].type,
              static_cast<unsigned int>(MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONWARNING));
}

TEST_F(Win32HostTest, FilesComeFromTheChooserAndFromDrops) {
    const std::string one = WriteRom(dir, "\u65e5\u672c\u306e\u30b2\u30fc\u30e0 (J).ngp");
    const std::string two = WriteRom(dir, "Two.ws");
    answers.push_back(ChooserAnswer{{one, two}, 2});
    Click(kIdAddFiles);
    ASSERT_EQ(choosers.size(), 1u);
    static constexpr wchar_t kFilter[] =
        L"*.NGP;*.WS;*.GG;*.ZIP;*.GZ\0*.NGP;*.WS;*.GG;*.ZIP;*.GZ\0*.*\0*.*\0";
    EXPECT_EQ(choosers[0].filter, std::wstring(kFilter, std::size(kFilter)));
    EXPECT_EQ(choosers[0].title, L"Add files...");
    const unsigned long wanted =
        OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
    EXPECT_EQ(choosers[0].flags & wanted, wanted);
    const HWND list = Item(kIdRomList);
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(Row(list, 2), "\u65e5\u672c\u306e\u30b2\u30fc\u30e0");
    EXPECT_EQ(Row(list, 3), "Two");

    SendMessageW(list, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({two, one})), 0);
    host.ProcessMessages();
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 6);
    EXPECT_EQ(Row(list, 4), "Two");
    EXPECT_EQ(Row(list, 5), "\u65e5\u672c\u306e\u30b2\u30fc\u30e0");
}

TEST_F(Win32HostTest, ArchivesAndFoldersComeFromDrops) {
    const std::string zip = dir.write(
        "Pair.zip", test::MakeZip({{"Two.ngp", std::string(40, 't')}, {"One.ws", "one"}}));
    dir.write("games/Game 10.ngp", "ten");
    dir.write("games/inner/Game 9.ngp.gz", test::MakeGzip("nine"));
    dir.write("games/notes.txt", "not a ROM");
    const HWND list = Item(kIdRomList);
    SendMessageW(list, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({zip, dir.file("games")})),
                 0);
    host.ProcessMessages();
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 6);
    EXPECT_EQ(Row(list, 2), "Two");
    EXPECT_EQ(Row(list, 3), "One");
    EXPECT_EQ(Row(list, 4), "Game 10");
    EXPECT_EQ(Row(list, 5), "Game 9");
    EXPECT_TRUE(messages.empty());
}

TEST_F(Win32HostTest, TheUpDownMovesTheRowAndStaysStill) {
    SelectRow(0);
    NMUPDOWN change{};
    change.hdr.hwndFrom = Item(kIdMove);
    change.hdr.idFrom = kIdMove;
    change.hdr.code = static_cast<UINT>(UDN_DELTAPOS);
    change.iDelta = 1;
    const LRESULT refused =
        SendMessageW(host.window(), WM_NOTIFY, kIdMove, reinterpret_cast<LPARAM>(&change));
    host.ProcessMessages();
    EXPECT_NE(refused, 0);
    EXPECT_EQ(Row(Item(kIdRomList), 0), "\u00dcber Spiel");
    EXPECT_EQ(Row(Item(kIdRomList), 1), "Alpha");
    EXPECT_EQ(SendMessageW(Item(kIdRomList), LB_GETCURSEL, 0, 0), 1);
}

// Counts the window's ways into its menu, and keeps it out of the modal loop they open.
LRESULT CALLBACK CountMenuEntries(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR data) {
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU) {
        ++*reinterpret_cast<int*>(data);
        return 0;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

TEST_F(Win32HostTest, AltAndCtrlMovesLeaveNoMenuAndTheFocusBoxOnTheRow) {
    const std::string third = WriteRom(dir, "Third.ngp");
    SendMessageW(Item(kIdRomList), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({third})), 0);
    host.ProcessMessages();
    int menus = 0;
    ASSERT_TRUE(
        SetWindowSubclass(host.window(), CountMenuEntries, 1, reinterpret_cast<DWORD_PTR>(&menus)));
    SelectRow(0);
    SetFocus(Item(kIdRomList));
    host.ProcessMessages();
    const HWND list = Item(kIdRomList);
    BYTE state[256] = {};
    GetKeyboardState(state);
    const auto keys = [&](BYTE modifier, bool down) {
        BYTE pressed[256];
        std::memcpy(pressed, state, sizeof(state));
        pressed[modifier] = down ? 0x80 : 0;
        SetKeyboardState(pressed);
    };
    constexpr LPARAM kAlt = LPARAM{1} << 29;
    constexpr LPARAM kUp = LPARAM{3} << 30;
    // Alt pressed, Down pressed, Alt released before Down: as a quick hand does it.
    keys(VK_MENU, true);
    for (const auto& [message, key, flags] :
         {std::tuple{WM_SYSKEYDOWN, VK_MENU, kAlt}, std::tuple{WM_SYSKEYDOWN, VK_DOWN, kAlt}}) {
        PostMessageW(list, message, key, flags);
        host.ProcessMessages();
    }
    keys(VK_MENU, false);
    PostMessageW(list, WM_SYSKEYUP, VK_MENU, kAlt | kUp);
    host.ProcessMessages();
    PostMessageW(list, WM_KEYUP, VK_DOWN, kUp);
    host.ProcessMessages();
    EXPECT_EQ(menus, 0) << "the Alt release opened the menu";
    EXPECT_EQ(Row(list, 1), "Alpha");
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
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
    SetKeyboardState(state);
    RemoveWindowSubclass(host.window(), CountMenuEntries, 1);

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
        EXPECT_EQ(Text(Item(id)), name) << id;
    }
    // A field's name is the label before it, which never shows.
    for (const auto& [id, name] :
         {std::pair{kIdTitle, "Title"}, {kIdFollowValue, "Follow value"}}) {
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

// Finds the message box the thread shows, notes where it stands and closes it: on a
// timer of the window beneath, which the box's own loop runs.
struct SeenBox {
    RECT box{};
    bool seen = false;
};
constexpr UINT_PTR kBoxTimer = 77;

BOOL CALLBACK NoteBox(HWND box, LPARAM found) {
    wchar_t className[32] = {};
    GetClassNameW(box, className, 32);
    if (std::wstring(className) != L"#32770" || !IsWindowVisible(box) ||
        GetWindow(box, GW_OWNER) == nullptr) {
        return TRUE;
    }
    auto* note = reinterpret_cast<SeenBox*>(found);
    GetWindowRect(box, &note->box);
    note->seen = true;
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
    if (seen->seen) {
        KillTimer(window, kBoxTimer);
    }
    return 0;
}

TEST_F(Win32HostTest, ARealMessageBoxFitsTheScreenWithItsLinesWhole) {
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
    for (const MessageBoxRequest& request : {done, question}) {
        SeenBox seen;
        ASSERT_TRUE(SetWindowSubclass(host.window(), NoteAndCloseBox, 2,
                                      reinterpret_cast<DWORD_PTR>(&seen)));
        SetTimer(host.window(), kBoxTimer, 200, nullptr);
        host.ShowMessageBox(request);
        RemoveWindowSubclass(host.window(), NoteAndCloseBox, 2);
        ASSERT_TRUE(seen.seen);
        const RECT& box = seen.box;
        EXPECT_GE(box.left, area.left);
        EXPECT_GE(box.top, area.top);
        EXPECT_LE(box.right, area.left + area.width);
        EXPECT_LE(box.bottom, area.top + area.height) << "the OK button is out of reach";
        EXPECT_LE((box.right - box.left) * 3, area.width * 2 + 30) << "about two thirds at most";
    }
}

// A raw screen of four quarters, each one 15-bit colour, turned by `shift`; and the
// colours (as COLORREF) the quarters show as.
std::string QuarterScreen(int shift) {
    static constexpr std::uint16_t kPixels[4] = {0x001F, 0x03E0, 0x7C00, 0x4210};
    std::string raw;
    for (int y = 0; y < 160; ++y) {
        for (int x = 0; x < 240; ++x) {
            const std::uint16_t pixel = kPixels[((x < 120 ? 0 : 1) + (y < 80 ? 0 : 2) + shift) % 4];
            raw.push_back(static_cast<char>(pixel & 0xFF));
            raw.push_back(static_cast<char>(pixel >> 8));
        }
    }
    return raw;
}

std::vector<COLORREF> QuarterColours(int shift) {
    static const COLORREF kShown[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255),
                                       RGB(132, 132, 132)};
    std::vector<COLORREF> colours;
    for (int quarter = 0; quarter < 4; ++quarter) {
        colours.push_back(kShown[(quarter + shift) % 4]);
    }
    return colours;
}

// What the picture control shows, read back from its bitmap: the colour at the middle of
// each quarter of the picture, fitted to the control as the host fits it.
std::vector<COLORREF> ShownQuarters(HWND control) {
    const auto bitmap =
        reinterpret_cast<HBITMAP>(SendMessageW(control, STM_GETIMAGE, IMAGE_BITMAP, 0));
    DIBSECTION section{};
    if (!bitmap || GetObjectW(bitmap, sizeof(section), &section) != sizeof(section)) {
        return {};
    }
    const int width = section.dsBm.bmWidth;
    const int height = section.dsBm.bmHeight;
    int shownWidth = width;
    int shownHeight = width * 160 / 240;
    if (shownHeight > height) {
        shownHeight = height;
        shownWidth = height * 240 / 160;
    }
    const int left = (width - shownWidth) / 2;
    const int top = (height - shownHeight) / 2;
    const auto* bits = static_cast<const std::uint8_t*>(section.dsBm.bmBits);
    std::vector<COLORREF> colours;
    for (const auto& [fx, fy] :
         {std::pair{1, 1}, std::pair{3, 1}, std::pair{1, 3}, std::pair{3, 3}}) {
        const int x = left + shownWidth * fx / 4;
        const int y = top + shownHeight * fy / 4;
        const std::uint8_t* pixel =
            bits + static_cast<std::size_t>(y) * section.dsBm.bmWidthBytes + x * 3;
        colours.push_back(RGB(pixel[2], pixel[1], pixel[0]));
    }
    return colours;
}

// What the picture box showed while it was open; the timer below reads it and closes it,
// as the box runs a modal loop of its own.
struct PictureBoxSeen {
    bool shown = false;
    std::string caption;
    std::vector<COLORREF> quarters;
    SIZE size{};
};

PictureBoxSeen& ShownPictureBox() {
    static PictureBoxSeen seen;
    return seen;
}

void CALLBACK ReadAndCloseThePictureBox(HWND, UINT, UINT_PTR, DWORD) {
    PictureBoxSeen& seen = ShownPictureBox();
    HWND box = GetActiveWindow();
    HWND picture = box ? GetDlgItem(box, 100) : nullptr;
    if (!picture || seen.shown) {
        return;
    }
    seen.shown = true;
    seen.caption = Text(box);
    seen.quarters = ShownQuarters(picture);
    RECT area{};
    GetClientRect(picture, &area);
    seen.size = SIZE{area.right, area.bottom};
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

TEST_F(Win32HostTest, TheSplashPreviewShowsTheRawColoursAndFollowsTheFile) {
    const HWND preview = Item(kIdSplashPreview);
    ASSERT_TRUE(preview);
    EXPECT_EQ(Style(preview) & SS_TYPEMASK, SS_BITMAP);
    RECT client{};
    GetClientRect(preview, &client);
    const std::vector<COLORREF> face(4, GetSysColor(COLOR_3DFACE));
    EXPECT_EQ(ShownQuarters(preview), face) << "empty before a splash is set";

    const std::string splash = dir.write("s.raw", QuarterScreen(0));
    answers.push_back(ChooserAnswer{{splash}, 1});
    Click(kIdTogglePanel);
    Click(kIdSplash);
    EXPECT_EQ(ShownQuarters(preview), QuarterColours(0));
    // The bitmap is the control's own size, so nothing stretches it.
    BITMAP size{};
    GetObjectW(reinterpret_cast<HBITMAP>(SendMessageW(preview, STM_GETIMAGE, IMAGE_BITMAP, 0)),
               sizeof(size), &size);
    EXPECT_EQ(size.bmWidth, client.right);
    EXPECT_EQ(size.bmHeight, client.bottom);

    // Changed while another window was active, shown once this one is active again.
    dir.write("s.raw", QuarterScreen(1));
    std::filesystem::last_write_time(
        splash, std::filesystem::last_write_time(splash) + std::chrono::seconds(10));
    SendMessageW(host.window(), WM_ACTIVATE, WA_ACTIVE, 0);
    host.ProcessMessages();
    EXPECT_EQ(ShownQuarters(preview), QuarterColours(1));

    // A click shows the screen in a box of its own, at the desktop's scale.
    ShownPictureBox() = {};
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, ReadAndCloseThePictureBox);
    SendMessageW(host.window(), WM_COMMAND, MAKEWPARAM(kIdSplashPreview, STN_CLICKED),
                 reinterpret_cast<LPARAM>(preview));
    KillTimer(nullptr, timer);
    const PictureBoxSeen& seen = ShownPictureBox();
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.caption, kProgramCaption);
    EXPECT_EQ(seen.quarters, QuarterColours(1));
    EXPECT_EQ(seen.size.cx, host.ScaleReferencePixels(240));
    EXPECT_EQ(seen.size.cy, host.ScaleReferencePixels(160));

    Click(kIdSplash);
    EXPECT_EQ(ShownQuarters(preview), face) << "empty once unticked";
    EXPECT_TRUE(messages.empty());
}

TEST(ChosenPaths, TakesTheBufferApart) {
    struct Case {
        std::wstring buffer;
        std::vector<std::string> paths;
    };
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
    many.push_back(L'\0');
    for (int i = 0; i < 2000; ++i) {
        many += std::wstring(200, L'n') + std::to_wstring(i) + L".ngp";
        many.push_back(L'\0');
    }
    many.push_back(L'\0');
    const std::vector<std::string> paths = ChosenPaths(many);
    ASSERT_EQ(paths.size(), 2000u);
    EXPECT_EQ(paths.back(), "C:\\roms\\" + std::string(200, 'n') + "1999.ngp");
}

}  // namespace
}  // namespace vantrel
