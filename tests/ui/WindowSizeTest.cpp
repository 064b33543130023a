// The window's size, grown by the user, kept in the settings file between runs.

#include "DialogFixture.h"

namespace vantrel::test {
namespace {

class WindowSizeTest : public DialogFixture {
  protected:
    // The user drags the frame this much larger.
    void Drag(int width, int height) {
        const WindowRect rect = dlg->GetWindowRect();
        dlg->UserResizeWindow(rect.width + width, rect.height + height);
    }
    WindowRect Place(int id) const { return dlg->ControlPlace(*dlg->GetDlgItem(id)); }
};

TEST_F(WindowSizeTest, TheListTakesTheRoomAndTheColumnToggleKeepsIt) {
    Start();
    const WindowRect opened = dlg->GetWindowRect();
    const WindowRect list = Place(kIdRomList);
    const WindowRect save = Place(kIdSave);
    const WindowRect sort = Place(kIdSort);
    Drag(90, 120);
    EXPECT_EQ(Place(kIdRomList),
              (WindowRect{list.left, list.top, list.width + 90, list.height + 120}));
    EXPECT_EQ(Place(kIdSave), (WindowRect{save.left, save.top + 120, save.width, save.height}));
    EXPECT_EQ(Place(kIdSort),
              (WindowRect{sort.left + 90, sort.top + 120, sort.width, sort.height}));

    // "More >>" widens the grown window by the column and shows it beside the list.
    dlg->UserClick(kIdTogglePanel);
    EXPECT_EQ(dlg->GetWindowRect().width, opened.width + 90 + kPanelWidth);
    EXPECT_EQ(Place(kIdRomList).width, list.width + 90);
    EXPECT_TRUE(dlg->IsControlVisible(kIdTitle));
    EXPECT_GT(Place(kIdTitle).left, Place(kIdRomList).left + Place(kIdRomList).width);
    dlg->UserClick(kIdTogglePanel);
    EXPECT_EQ(dlg->GetWindowRect().width, opened.width + 90);
    EXPECT_FALSE(dlg->IsControlVisible(kIdTitle)) << "the hidden column stays out of sight";

    // Never smaller than the window opened.
    Drag(-500, -500);
    EXPECT_EQ(dlg->GetWindowRect().width, opened.width);
    EXPECT_EQ(dlg->GetWindowRect().height, opened.height);
    EXPECT_EQ(Place(kIdRomList), list);
}

TEST_F(WindowSizeTest, TheSizeComesBackAtTheNextStart) {
    WriteIni("[config]\nsavelist=0\n");
    Start();
    const WindowRect opened = dlg->GetWindowRect();
    Drag(60, 80);  // 40 and 49 dialog units at 6 by 13 pixels
    dlg->UserRequestClose();
    EXPECT_EQ(IniValue("config", "windowsize"), "360,227");

    dlg.reset();
    Start();
    EXPECT_EQ(dlg->growth(), (WindowSize{60, 80}));
    EXPECT_EQ(dlg->GetWindowRect().width, opened.width + 60);
    EXPECT_FALSE(dlg->panelExpanded());

    // Dragged back to its own size, the file says so.
    Drag(-60, -80);
    dlg->UserRequestClose();
    EXPECT_EQ(IniValue("config", "windowsize"), "320,178");
}

TEST_F(WindowSizeTest, AWindowNeverGrownLeavesTheFileWithoutTheKey) {
    WriteIni("[config]\nsavelist=0\n");
    Start();
    dlg->UserRequestClose();
    EXPECT_EQ(IniValue("config", "windowsize"), "<none>");
    EXPECT_EQ(IniValue("config", "savelist"), "0");
}

TEST_F(WindowSizeTest, DamagedOrSmallSizesOpenTheWindowAtItsOwnSize) {
    for (const char* value : {"", "abc", "400", "400,", ",300", "400;300", "-400,300", "400,300x",
                              "0,0", "10001,300", "99999999999,300", "100,100"}) {
        WriteIni(std::string("[config]\nwindowsize=") + value + "\n");
        Start();
        EXPECT_EQ(dlg->growth(), WindowSize{}) << value;
        dlg.reset();
    }
}

// Shown in a window as wide as the screen, the options column takes its room from the
// list rather than stand off screen.
TEST_F(WindowSizeTest, TheColumnShownInAWideWindowTakesItsRoomFromTheList) {
    host.SetAvailableArea(WindowRect{0, 0, 1000, 700});
    Start();
    dlg->UserResizeWindow(1000, 700);
    const WindowRect list = Place(kIdRomList);
    dlg->UserClick(kIdTogglePanel);
    EXPECT_EQ(dlg->GetWindowRect(), (WindowRect{0, dlg->GetWindowRect().top, 1000, 700}));
    EXPECT_EQ(Place(kIdRomList).width, list.width - kPanelWidth);
    const WindowRect title = Place(kIdTitle);
    EXPECT_LE(title.left + title.width, 1000);
}

TEST_F(WindowSizeTest, ARememberedSizeLargerThanTheScreenIsCutToIt) {
    WriteIni("[config]\nwindowsize=10000,10000\n");
    host.SetAvailableArea(WindowRect{0, 0, 800, 600});
    Start();
    const WindowRect rect = dlg->GetWindowRect();
    EXPECT_EQ(rect.width, 800 - kPanelWidth) << "room kept for the options column";
    EXPECT_EQ(rect.height, 600);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
}

}  // namespace
}  // namespace vantrel::test
