// The scenarios of every host, on the Win32 host.
#include "Win32HostTest.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HostScenarios.h"
#include "Win32HoverView.h"
#include "app/win32/Win32Gauge.h"

namespace vantrel::test {
namespace {

// The colour the bar paints just inside its left end, half way down.
COLORREF DrawnAtLeft(HWND bar) {
    RECT client{};
    GetClientRect(bar, &client);
    HDC screen = GetDC(bar);
    HDC memory = CreateCompatibleDC(screen);
    // Made from the window's context, because a fresh memory context holds a monochrome bitmap and
    // would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // The bar paints into the bitmap on request, so the result does not depend on whether other
    // windows cover it.
    SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    // For a bar 20 pixels high this reads the point (2, 10).
    const COLORREF colour = GetPixel(memory, 2, client.bottom / 2);
    // A bitmap cannot be deleted while it is selected, so the old one goes back first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(bar, screen);
    return colour;
}

std::string ToolTipOf(const Win32Host& host, HWND control) {
    wchar_t text[512] = {};
    TTTOOLINFOW tool{};
    // The size and the pair of owner window and control handle must match how the tool was
    // registered. If the tool has no text, the zeroed buffer gives an empty string.
    tool.cbSize = sizeof(tool);
    tool.hwnd = host.window();
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = text;
    SendMessageW(host.toolTips(), TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&tool));
    return Utf8FromWide(text);
}

// Text in the system's message font, as message boxes draw it.
class MessageFont {
  public:
    // The screen's context is kept for the object's lifetime with the font selected, so the
    // measuring methods need no setup of their own.
    MessageFont() : dc_(GetDC(nullptr)) {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof(metrics);
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
        font_ = CreateFontIndirectW(&metrics.lfMessageFont);
        old_ = SelectObject(dc_, font_);
    }
    ~MessageFont() {
        // The font must leave the context before it is deleted, and the context is released last.
        SelectObject(dc_, old_);
        DeleteObject(font_);
        ReleaseDC(nullptr, dc_);
    }
    // A copy would delete the same font and release the same context twice.
    MessageFont(const MessageFont&) = delete;
    MessageFont& operator=(const MessageFont&) = delete;
    int Width(const std::string& text) const {
        // The measuring call counts UTF-16 units, not bytes. Ü is two bytes in UTF-8 but one unit
        // here, so the length has to come from the converted text.
        const std::wstring wide = WideFromUtf8(text);
        SIZE size{};
        GetTextExtentPoint32W(dc_, wide.c_str(), static_cast<int>(wide.size()), &size);
        return size.cx;
    }
    int LineHeight() const {
        TEXTMETRICW text{};
        GetTextMetricsW(dc_, &text);
        // The external leading is the gap the font asks for between lines, so the sum is the
        // distance from one line to the next.
        return text.tmHeight + text.tmExternalLeading;
    }

  private:
    HDC dc_;
    HFONT font_;
    HGDIOBJ old_;
};

// The scenarios of every host, acted out with the messages the controls and the
// keyboard send.
class Win32Driver : public test::HostDriver {
  public:
    Win32Driver() {
        host_.SetMessageBoxHook([this](const MessageBoxRequest& request, unsigned int type) {
            Shown(request);
            // NextAnswer is called only for yes-or-no boxes, so a plain notice does not draw on
            // the scenario's answers.
            return !(type & MB_YESNO) ? IDOK : NextAnswer() ? IDYES : IDNO;
        });
        host_.SetChooserHook(
            [this](const ChooserRequest&, const NativeChooser&) { return NextChoice(); });
        host_.SetPictureBoxHook(
            [this](const PictureBoxRequest& box, int, int) { ShownPicture(box); });
    }
    // The pointer's rest and leave as the system reports them to a tracking control.
    void Hover(int id) override {
        // Sent directly, so neither the real pointer nor the system's hover delay plays a part.
        // The point (2, 2) lies just inside the control.
        SendMessageW(Item(id), WM_MOUSEHOVER, 0, MAKELPARAM(2, 2));
        host_.ProcessMessages();
    }
    void Unhover(int id) override {
        SendMessageW(Item(id), WM_MOUSELEAVE, 0, 0);
        host_.ProcessMessages();
    }
    std::optional<HoverShown> ShownHover(int id) const override {
        const HWND view = host_.hoverView();
        // No view means nothing is shown, which is kept apart from a view with an empty picture.
        if (!view) {
            return std::nullopt;
        }
        return ShownHoverView(view, Item(id));
    }
    void Open(Dialog& dialog) override {
        // The driver only points to the dialog; the caller owns it.
        dialog_ = &dialog;
        dialog.Create(host_);
        host_.Show();
        host_.ProcessMessages();
    }
    void Click(int id) override {
        // A picture is a static, which a button's click message passes by.
        wchar_t kind[16] = {};
        GetClassNameW(Item(id), kind, 16);
        // The comparison ignores case, as window class names do. A longer class name is cut to 15
        // characters and still cannot match.
        if (lstrcmpiW(kind, WC_STATICW) == 0) {
            SendMessageW(Item(id), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
            SendMessageW(Item(id), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        } else {
            SendMessageW(Item(id), BM_CLICK, 0, 0);
        }
        host_.ProcessMessages();
    }
    void DoubleClickRow(int id, int row) override {
        SetFocus(Item(id));
        SendMessageW(Item(id), LB_SETCURSEL, static_cast<WPARAM>(row), 0);
        // A real double click reports the new selection first. In this order the dialog already
        // knows the row when the double click arrives.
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
        // Only Shift, Ctrl and Alt are replaced; the other keys keep the state they had. All three
        // are set on each press, so none is left over from an earlier one.
        std::memcpy(pressed, state, sizeof(state));
        pressed[VK_SHIFT] = key.shift ? 0x80 : 0;
        pressed[VK_CONTROL] = key.ctrl ? 0x80 : 0;
        pressed[VK_MENU] = key.alt ? 0x80 : 0;
        SetKeyboardState(pressed);
        // With no control focused, the key goes to the window itself.
        HWND target = GetFocus() ? GetFocus() : host_.window();
        const LPARAM altDown = key.alt ? (1 << 29) : 0;
        // With Alt held, Windows delivers a key as a system key and sets bit 29; both must agree
        // with the keyboard state set above. The lookup throws for a key the table does not hold.
        PostMessageW(target, key.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, keys.at(key.key), altDown);
        host_.ProcessMessages();
        // The release goes where the focus is now.
        target = GetFocus() ? GetFocus() : host_.window();
        PostMessageW(target, key.alt ? WM_SYSKEYUP : WM_KEYUP, keys.at(key.key),
                     altDown | (LPARAM{3} << 30));
        host_.ProcessMessages();
        // Restored only after the release has been handled, because the modifiers must still read
        // as held until then.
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
        // Default handling of this key closes the window, so Alt needs to be marked only in the
        // message.
        PostMessageW(target, WM_SYSKEYDOWN, VK_F4, LPARAM{1} << 29);
        host_.ProcessMessages();
        // The press may already have destroyed the window, in which case there is nothing left to
        // receive the release.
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
        // Both calls use the outer size, frame included: a window of 400 by 300 grown by (50, 0)
        // becomes 450 by 300.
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
        // Focus on nothing, on another window or on the host window itself is reported as
        // kIdStatic.
        return focus && IsChild(host_.window(), focus) ? GetDlgCtrlID(focus) : kIdStatic;
    }
    bool ShownChecked(int id) const override {
        return SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    int ShownSelection(int id) const override {
        // The list answers -1 when no row is selected.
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
        // Pumped first, so that a scroll still waiting in the queue counts.
        host_.ProcessMessages();
        const HWND list = Item(id);
        RECT client{};
        GetClientRect(list, &client);
        const auto height = SendMessageW(list, LB_GETITEMHEIGHT, 0, 0);
        const auto top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
        // Only rows that fit whole are counted. A client height of 100 with rows of 16 gives 6, so
        // with top row 2 the rows 2 to 7 are in sight. A height of 0 or an error gives no rows and
        // avoids the division.
        const auto rows = height > 0 ? client.bottom / height : 0;
        return row >= top && row < top + rows;
    }
    WindowRect ShownPlace(int id) const override {
        RECT rect{};
        GetWindowRect(Item(id), &rect);
        // The rectangle is converted as two points, from the screen to the window's client area,
        // so the place does not depend on where the window stands.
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
    ShownGauge ShownGaugeOf(int id) const override {
        const HWND bar = Item(id);
        // The label is the window just before the bar in the window order, so nothing may be
        // created between them. A missing label gives an empty name below.
        const HWND label = GetWindow(bar, GW_HWNDPREV);
        const GaugeBar* gauge = GaugeBar::Of(bar);
        // The warning is judged by the colour really painted, so a bar that has the right state
        // but paints its usual colour is still caught. The label inside the bar is empty if no
        // gauge object belongs to the window.
        return ShownGauge{static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0)),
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
        // Each failure is reported without stopping, so one run lists them all. An empty list
        // passes.
        ADD_FAILURE() << failure;
    }
}

}  // namespace
}  // namespace vantrel::test
