/*
 * Sets up a working dialog on a native window for each test, with the helpers for acting on it and
 * reading it back. The fixture first writes the game files and settings, then installs hooks in
 * place of message boxes and file choosers, and only then creates and shows the dialog. Its click,
 * selection and key helpers deliver a message and pump the queue, so results can be read right
 * after the call. The hooks record what they catch, and a test queues chooser answers before the
 * action that needs them.
 */
#pragma once

// The builder's dialog in the native Win32 window, driven with the messages the
// controls send when a user clicks, types, presses keys or drops files, from a
// settings file in a fresh folder that is the current directory.

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "app/win32/Win32Host.h"
#include "image/BuildProcedure.h"
#include "platform/Path.h"
#include "platform/Utf8.h"
#include "platform/win32/Wide.h"
#include "ui/BuilderDlg.h"
#include "ui/ControlIds.h"

namespace vantrel::test {

inline constexpr char kAppName[] = "vantrel-builder";
inline const std::string kAlpha = "Alpha_(J).ngp";
// The letter outside ASCII makes a wrong conversion between UTF-8 and wide text visible.
inline const std::string kUber = "\u00dcber Spiel.ngp";

inline std::string WriteRom(const test::TempDir& dir, const std::string& name) {
    std::string bytes(16, 'h');
    // The name makes the contents of two files differ. For Alpha_(J).ngp it fills bytes 16 to 28,
    // and filler follows up to 4096.
    bytes += name;
    bytes.resize(4096, 'r');
    return dir.write(name, bytes);
}

inline std::string Text(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return Utf8FromWide(text);
}

inline std::string Row(HWND list, int row) {
    const auto length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    // The length leaves out the terminator that LB_GETTEXT writes, so one more character is
    // reserved and then cut off: Alpha needs 6 and keeps 5. The row must exist, as the list
    // answers a wrong index with -1.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return Utf8FromWide(text);
}

inline LONG_PTR Style(HWND window) {
    return GetWindowLongPtrW(window, GWL_STYLE);
}

// A drop from the desktop as the shell hands it over: DROPFILES, then wide paths.
inline HDROP MakeDrop(const std::vector<std::string>& paths) {
    std::wstring names;
    for (const std::string& path : paths) {
        names += WideFromUtf8(path);
        names.push_back(L'\0');
    }
    // Each path ends in a null, and one more null ends the list.
    names.push_back(L'\0');
    const std::size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    // GHND gives movable, zeroed memory, so the fields not set below stay 0. Nothing here frees
    // the block; it goes to whoever handles the drop message.
    HGLOBAL memory = GlobalAlloc(GHND, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // An offset from the start of the structure, not a pointer: the names follow directly behind
    // it.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(),
                names.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

inline WindowRect PrimaryWorkArea() {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& r = monitor.rcWork;
    return WindowRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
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
            // Questions are declined and other boxes are confirmed, so no test waits for a user.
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
        // The dialog goes while the host is still alive. The old current directory is then
        // restored before the folder object is destroyed, as Windows does not remove a directory
        // in use as the current one.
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
        // LB_SETCURSEL sends no notification, so the selection change is reported by hand in the
        // next call.
        SendMessageW(Item(kIdRomList), LB_SETCURSEL, static_cast<WPARAM>(row), 0);
        SendMessageW(host.window(), WM_COMMAND, MAKEWPARAM(kIdRomList, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(Item(kIdRomList)));
        host.ProcessMessages();
    }
    void Key(int id, WPARAM key) {
        // Posted rather than sent, so that the key passes through the host's message loop, as a
        // real key does, before the control gets it.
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

}  // namespace vantrel::test
