/*
 * Tests the dialog class and the file chooser functions against a headless host, with no real
 * window. A small dialog sends its notices to handlers that write words into a log; the tests act
 * through the User calls as a person would, or through the dialog's own calls as code would, then
 * compare log, focus and control state. The order of the log is part of what is checked. The
 * chooser tests queue an answer in the host, call the open or save function and read the record it
 * fills.
 */
#include "window/Dialog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "HeadlessHost.h"
#include "TempDir.h"
#include "platform/Path.h"
#include "window/Application.h"

namespace vantrel {
namespace {

// The numbers only name the controls. Tab and arrow order comes from the order in the template,
// where kLabel (18) stands before kRadioC (15).
constexpr int kList = 10, kButton = 11, kCheck = 12, kRadioA = 13, kRadioB = 14, kRadioC = 15,
              kEdit = 16, kUpDown = 17, kLabel = 18;

DialogTemplate SmallTemplate() {
    using K = ControlKind;
    DialogTemplate t;
    t.width = 200;
    t.height = 100;
    // The last two flags are "starts a group" and "is a tab stop". The label's group flag cuts C
    // off from A and B, which several tests depend on. Places are in dialog units, 4 across to 6
    // pixels here, so the edit at 100 starts at pixel 150.
    t.controls = {
        {kList, K::kListBox, "", 0, 0, 50, 50, kStyleNotify | kStyleAcceptFiles, false, true},
        {kButton, K::kPushButton, "Go", 60, 0, 30, 12, kStyleNone, false, true},
        {kCheck, K::kCheckBox, "Check", 60, 20, 30, 10, kStyleAuto, false, true},
        {kRadioA, K::kRadioButton, "A", 60, 30, 30, 10, kStyleAuto, true, false},
        {kRadioB, K::kRadioButton, "B", 60, 40, 30, 10, kStyleAuto, false, false},
        {kLabel, K::kStatic, "", 60, 50, 30, 8, kStyleNone, true, false},
        {kRadioC, K::kRadioButton, "C", 60, 60, 30, 10, kStyleAuto, false, false},
        {kEdit, K::kEdit, "", 100, 0, 50, 12, kStyleNone, false, true},
        {kUpDown, K::kUpDown, "", 160, 0, 10, 16, kStyleNone, false, false},
    };
    return t;
}

// Records what reaches the handlers, in order.
class ProbeDialog : public Dialog {
  public:
    ProbeDialog() : Dialog(SmallTemplate(), "probe") {
        // No route answers the accept command; the Enter test needs that gap to reach the default
        // handling.
        SetRoutes({
            Route::On(Notice::kClicked, kButton,
                      [this] {
                          log.emplace_back("go");
                          if (postClose) {
                              PostClose();
                              // Logged after the request, so the log shows whether the close ran
                              // inside this handler or after it.
                              log.emplace_back("go done");
                          }
                      }),
            Route::On(Notice::kClicked, kCheck,
                      [this] { log.emplace_back("check " + std::to_string(CheckState())); }),
            Route::On(Notice::kSelectionChanged, kList, [this] { log.emplace_back("selchange"); }),
            Route::On(Notice::kDoubleClicked, kList, [this] { log.emplace_back("dblclk"); }),
            Route::On(Notice::kKillFocus, kEdit, [this] { log.emplace_back("killfocus"); }),
            Route::OnDelta(kUpDown,
                           [this](int step) {
                               log.push_back("delta " + std::to_string(step));
                               // True refuses the step and leaves the position alone. It is the
                               // value a new dialog starts with.
                               return refuseMove;
                           }),
            Route::OnDrop(kDialogItself,
                          [this](const DroppedFiles& files) {
                              log.push_back("drop " + std::to_string(files.Count()));
                          }),
        });
    }
    int CheckState() const { return Item<Button>(kCheck).GetCheck(); }
    // Moves the focus as code does, without the checks that UserFocus makes: it can put the focus
    // on a control that is out of sight.
    void Focus(int id) { SetFocus(id); }
    void Move(const WindowRect& rect) { MoveWindow(rect); }
    WindowRect Keep(const WindowRect& rect) const { return KeepOnScreen(rect); }
    void Box(std::string text) { ShowMessage(std::move(text)); }

    std::vector<std::string> log;
    bool refuseMove = true;
    bool postClose = false;

  protected:
    void OnClose() override {
        log.emplace_back("close");
        // Overriding the close handler means ending the dialog here. The result is the same as for
        // Escape, so only the "close" in the log tells the two apart.
        EndDialog(kIdCancel);
    }
};

class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override { dlg.Create(host); }
    ListBox& List() { return dlg.Item<ListBox>(kList); }
    // Declared before the dialog so that it is destroyed after it; the dialog is created on this
    // host.
    HeadlessHost host;
    ProbeDialog dlg;
};

TEST_F(DialogTest, ListSelectionFollowsInsertsAndDeletes) {
    ListBox& list = List();
    for (const char* text : {"a", "b", "c", "d"}) {
        list.AddString(text);
    }
    struct Case {
        const char* what;
        int index;
        int selectedBefore;
        int selectedAfter;
    };
    // The selection stays with its row, not with its number. With row 2 selected, an insert at 1
    // or 2 pushes it to 3 and one at 3 leaves it; deleting row 0 pulls it to 1, and deleting row 2
    // itself selects nothing (-1). Deleting row 9 of four changes nothing.
    const Case cases[] = {
        {"insert", 1, 2, 3},  {"insert", 3, 2, 2}, {"insert", 2, 2, 3},  {"delete", 0, 2, 1},
        {"delete", 2, 2, -1}, {"delete", 3, 2, 2}, {"insert", -1, 2, 2}, {"delete", 9, 2, 2},
    };
    for (const auto& c : cases) {
        list.SetCurSel(c.selectedBefore);
        if (std::string(c.what) == "insert") {
            list.InsertString(c.index, "x");
            // An index of -1 is accepted for an insert but is no row to read back.
            if (c.index >= 0) {
                EXPECT_EQ(list.GetText(c.index), "x");
            }
        } else {
            list.DeleteString(c.index);
        }
        EXPECT_EQ(list.GetCurSel(), c.selectedAfter) << c.what << " at " << c.index;
        // Back to four rows for the next case. The checks after the loop count on this too: with
        // rows 0 to 3, selecting 4 and inserting at 5 are both out of range.
        list.ResetContent();
        for (const char* text : {"a", "b", "c", "d"}) {
            list.AddString(text);
        }
    }
    EXPECT_FALSE(list.SetCurSel(4));
    EXPECT_TRUE(list.SetCurSel(-1));
    EXPECT_EQ(list.GetCurSel(), -1);
    EXPECT_EQ(list.InsertString(5, "far"), -1);
    EXPECT_TRUE(dlg.log.empty()) << "code never causes notices";
}

TEST_F(DialogTest, EachRowCarriesItsItem) {
    auto item = std::make_shared<int>(42);
    List().AddString("a", item);
    // Pushes "a" down to row 1, and its item has to move along with it.
    List().InsertString(0, "b");
    EXPECT_EQ(*List().GetItem<int>(1), 42);
    EXPECT_EQ(List().GetItemData(0), nullptr);
    List().DeleteString(1);
    // The count was 2 while the row shared the item; 1 means only the local pointer is left.
    EXPECT_EQ(item.use_count(), 1) << "a deleted row lets go of its item";
}

TEST_F(DialogTest, UserSelectionNotifiesOnce) {
    List().AddString("a");
    List().AddString("b");
    dlg.UserSelectRow(kList, 1);
    // Picking the row that is already selected is reported again. The double click on row 0 gives
    // its own notice and no selection change.
    dlg.UserSelectRow(kList, 1);
    dlg.UserDoubleClick(kList, 0);
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"selchange", "selchange", "dblclk"}));
}

TEST_F(DialogTest, AutomaticButtonsChangeBeforeTheClickIsReported) {
    dlg.UserClick(kCheck);
    dlg.UserClick(kCheck);
    // The handler reads the state while it runs, so "check 1" proves that the box was ticked
    // before the notice went out.
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"check 1", "check 0"}));

    // One digit each for A, B and C, in that order.
    auto checked = [&] {
        std::string s;
        for (const int id : {kRadioA, kRadioB, kRadioC}) {
            s += dlg.Item<Button>(id).GetCheck() ? "1" : "0";
        }
        return s;
    };
    EXPECT_EQ(checked(), "000") << "a group may show none checked";
    dlg.UserClick(kRadioA);
    EXPECT_EQ(checked(), "100");
    dlg.UserClick(kRadioB);
    EXPECT_EQ(checked(), "010");
    dlg.UserClick(kRadioC);
    EXPECT_EQ(checked(), "011") << "the static starts another group";
    EXPECT_EQ(dlg.RadioGroup(kRadioA), (std::vector<int>{kRadioA, kRadioB}));
}

TEST_F(DialogTest, DisabledControlsIgnoreTheUser) {
    dlg.GetDlgItem(kCheck)->EnableWindow(false);
    dlg.UserClick(kCheck);
    EXPECT_EQ(dlg.CheckState(), 0);
    EXPECT_TRUE(dlg.log.empty());
}

TEST_F(DialogTest, EditsLimitTypingAndReadIntoFixedBuffers) {
    auto& edit = dlg.Item<Edit>(kEdit);
    edit.LimitText(4);
    dlg.UserType(kEdit, "abcdef");
    EXPECT_EQ(edit.Text(), "abcd");
    // The argument is a buffer size that includes the ending zero: 3 leaves room for two
    // characters, and 0 for none.
    EXPECT_EQ(edit.Text(3), "ab");
    EXPECT_EQ(edit.Text(0), "");
    edit.SetText("longer than the limit");  // the limit binds the user, not the code
    EXPECT_EQ(edit.Text(), "longer than the limit");
}

TEST_F(DialogTest, LeavingAnEditNotifiesWhereverTheFocusGoes) {
    EXPECT_EQ(dlg.focus(), kList) << "the first tab stop gets the focus";
    dlg.UserType(kEdit, "x");
    dlg.UserClick(kButton);
    dlg.UserFocus(kEdit);
    dlg.Focus(kList);
    // Typing put the focus in the edit, so the click on the button first takes it away:
    // "killfocus" comes before "go". The second one shows that a move made by code is reported as
    // well.
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"killfocus", "go", "killfocus"}));
}

TEST_F(DialogTest, UpDownMovesOnlyWhenTheHandlerAgrees) {
    auto& upDown = dlg.Item<UpDown>(kUpDown);
    // Refused, so the position stays 0, yet the handler was still asked and the step is in the
    // log.
    dlg.UserUpDown(kUpDown, -1);
    EXPECT_EQ(upDown.GetPos(), 0);
    dlg.refuseMove = false;
    dlg.UserUpDown(kUpDown, 1);
    EXPECT_EQ(upDown.GetPos(), 1);
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"delta -1", "delta 1"}));
}

TEST_F(DialogTest, EnterPressesAFocusedButtonElseAcceptsTheDialog) {
    dlg.UserFocus(kButton);
    dlg.UserPressEnter();
    EXPECT_EQ(dlg.log, std::vector<std::string>{"go"});
    EXPECT_FALSE(dlg.ended());
    // A check box is not a push button, so Enter passes it by and goes to the dialog.
    dlg.UserFocus(kCheck);
    dlg.UserPressEnter();  // no route for the accept command: the default ends the dialog
    EXPECT_EQ(dlg.result(), kIdOk);
}

TEST_F(DialogTest, EscapeEndsWithoutTheCloseHandler) {
    dlg.UserPressEscape();
    EXPECT_EQ(dlg.result(), kIdCancel);
    EXPECT_TRUE(dlg.log.empty());
    dlg.UserClick(kButton);
    EXPECT_TRUE(dlg.log.empty()) << "an ended dialog takes no input";
}

TEST_F(DialogTest, APostedCloseRunsAfterTheHandlerReturns) {
    dlg.postClose = true;
    dlg.UserClick(kButton);
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"go", "go done", "close"}));
    EXPECT_TRUE(dlg.ended());
}

TEST_F(DialogTest, DropsReachTheDialogOnlyThroughControlsThatTakeThem) {
    // The button lacks kStyleAcceptFiles, so the drop is turned down and leaves nothing in the
    // log.
    EXPECT_FALSE(dlg.UserDropFiles(kButton, {"/a"}));
    EXPECT_TRUE(dlg.UserDropFiles(kList, {"/a", "/b"}));
    EXPECT_EQ(dlg.log, std::vector<std::string>{"drop 2"});
}

TEST_F(DialogTest, MessageBoxesWithoutCaptionShowTheApplicationName) {
    dlg.Box("hello");
    ASSERT_EQ(host.messageBoxes().size(), 1u);
    // The caption is the application name given to the constructor.
    EXPECT_EQ(host.messageBoxes()[0].caption, "probe");
    EXPECT_EQ(ApplicationNameFromPath("/usr/bin/vantrel-builder"), "vantrel-builder");
}

// The focus after each key, from the list: groups are [list, button, check],
// [A, B] and [label, C, edit, up-down].
TEST_F(DialogTest, TabWalksTheStopsAndEachRadioGroupOnce) {
    const auto walk = [&](DialogKey key, int times) {
        std::vector<int> seen;
        for (int i = 0; i < times; ++i) {
            // True means the dialog used the key itself; false would leave it to the focused
            // control.
            EXPECT_TRUE(dlg.UserKey(key));
            seen.push_back(dlg.focus());
        }
        return seen;
    };
    EXPECT_EQ(walk(DialogKey::kTab, 6),
              (std::vector<int>{kButton, kCheck, kRadioA, kRadioC, kEdit, kList}))
        << "a group with none checked stops on its first button";
    // Starts from the list, where the six Tabs ended, and wraps backwards to the edit.
    EXPECT_EQ(walk(DialogKey::kShiftTab, 2), (std::vector<int>{kEdit, kRadioC}));

    dlg.UserClick(kRadioB);
    dlg.GetDlgItem(kCheck)->EnableWindow(false);
    dlg.Focus(kList);
    EXPECT_EQ(walk(DialogKey::kTab, 3), (std::vector<int>{kButton, kRadioB, kRadioC}))
        << "the checked button stands for its group; disabled controls are passed";
    EXPECT_EQ(dlg.Item<Button>(kRadioC).GetCheck(), 0) << "Tab checks nothing";
}

TEST_F(DialogTest, ArrowsMoveWithinAGroupAndChooseAutomaticRadios) {
    dlg.Focus(kButton);
    EXPECT_TRUE(dlg.UserKey(DialogKey::kDown));
    EXPECT_EQ(dlg.focus(), kCheck);
    EXPECT_TRUE(dlg.UserKey(DialogKey::kRight));
    EXPECT_EQ(dlg.focus(), kList) << "the group wraps round";
    // False hands the key to the list, and the focus must not move.
    EXPECT_FALSE(dlg.UserKey(DialogKey::kDown)) << "a list takes its arrows itself";
    EXPECT_EQ(dlg.focus(), kList);

    dlg.Focus(kRadioA);
    EXPECT_TRUE(dlg.UserKey(DialogKey::kDown));
    EXPECT_EQ(dlg.focus(), kRadioB);
    EXPECT_EQ(dlg.Item<Button>(kRadioB).GetCheck(), 1);
    EXPECT_TRUE(dlg.UserKey(DialogKey::kUp));
    EXPECT_EQ(dlg.focus(), kRadioA);
    EXPECT_EQ(dlg.Item<Button>(kRadioA).GetCheck(), 1);
    EXPECT_EQ(dlg.Item<Button>(kRadioB).GetCheck(), 0);
    // A is the first of its group, so Left goes round to B, the last, and checks it.
    EXPECT_TRUE(dlg.UserKey(DialogKey::kLeft));
    EXPECT_EQ(dlg.focus(), kRadioB) << "and wraps round";
    EXPECT_EQ(dlg.Item<Button>(kRadioC).GetCheck(), 0) << "the next group is not touched";

    dlg.Focus(kRadioC);
    EXPECT_TRUE(dlg.UserKey(DialogKey::kDown));
    EXPECT_EQ(dlg.focus(), kEdit) << "statics and up-downs take no focus";
    EXPECT_FALSE(dlg.UserKey(DialogKey::kUp)) << "an edit takes its arrows itself";
}

TEST_F(DialogTest, SpaceClicksTheFocusedButtonOnly) {
    dlg.Focus(kCheck);
    EXPECT_TRUE(dlg.UserKey(DialogKey::kSpace));
    EXPECT_EQ(dlg.CheckState(), 1);
    dlg.Focus(kButton);
    EXPECT_TRUE(dlg.UserKey(DialogKey::kSpace));
    dlg.Focus(kEdit);
    EXPECT_FALSE(dlg.UserKey(DialogKey::kSpace)) << "an edit types the space";
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"check 1", "go"}));
}

TEST_F(DialogTest, ControlsOutsideTheWindowTakeNoFocusAndNoKeys) {
    // 140 pixels wide: the edit (from 150) and the up-down lie beyond the right edge.
    WindowRect rect = dlg.GetWindowRect();
    // Typing also takes the focus, so the edit holds it when the window shrinks.
    dlg.UserType(kEdit, "seen");
    dlg.Focus(kEdit);
    rect.width = 140;
    dlg.Move(rect);
    EXPECT_FALSE(dlg.IsControlVisible(kEdit));
    EXPECT_FALSE(dlg.IsControlVisible(kUpDown));
    EXPECT_TRUE(dlg.IsControlVisible(kRadioC));
    EXPECT_EQ(dlg.focus(), kList) << "the focus leaves what the window hides";
    EXPECT_EQ(dlg.log, std::vector<std::string>{"killfocus"});
    // Emptied so that the check at the end covers only the steps from here on.
    dlg.log.clear();

    dlg.UserType(kEdit, "unseen");
    dlg.UserFocus(kEdit);
    EXPECT_EQ(dlg.GetDlgItem(kEdit)->Text(), "seen");
    EXPECT_EQ(dlg.focus(), kList);
    std::vector<int> seen;
    // Five Tabs now make a full round where six did before, as the edit has dropped out.
    for (int i = 0; i < 5; ++i) {
        dlg.UserKey(DialogKey::kTab);
        seen.push_back(dlg.focus());
    }
    EXPECT_EQ(seen, (std::vector<int>{kButton, kCheck, kRadioA, kRadioC, kList}));
    dlg.Focus(kRadioC);
    dlg.UserKey(DialogKey::kDown);
    EXPECT_EQ(dlg.focus(), kRadioC) << "nothing else in its group is on screen";

    // Focus the code put on a hidden control takes no keys either.
    dlg.Focus(kCheck);
    rect.width = 60;  // the check box (from 90) goes too
    dlg.Move(rect);
    // Set again because the move took the focus off the hidden check box, as it did with the edit
    // above.
    dlg.Focus(kCheck);
    // The key counts as used although nothing is clicked.
    EXPECT_TRUE(dlg.UserKey(DialogKey::kSpace));
    EXPECT_EQ(dlg.CheckState(), 0);
    EXPECT_TRUE(dlg.UserKey(DialogKey::kTab));
    // Of the controls that can take focus, only the list still reaches into the 60 pixels; the
    // others start at 90 or beyond.
    EXPECT_EQ(dlg.focus(), kList);
    EXPECT_TRUE(dlg.log.empty()) << "no click";
    EXPECT_EQ(dlg.GetDlgItem(kEdit)->Text(), "seen");
}

TEST_F(DialogTest, KeepOnScreenMovesLeftOnlyAsFarAsNeeded) {
    const WindowRect rect{300, 50, 200, 100};
    EXPECT_EQ(dlg.Keep(rect), rect) << "no screen known";
    host.SetAvailableArea(WindowRect{10, 0, 600, 400});
    struct Case {
        WindowRect in;
        int left;
    };
    // The screen runs from 10 to 610. A rectangle at 500 of width 200 would end at 700, so it
    // moves to 610 - 200 = 410. At width 700 that sum gives -90, and the screen's left edge, 10,
    // is the limit.
    const Case cases[] = {
        {{300, 50, 200, 100}, 300},  // room to the right: the left edge stays
        {{500, 50, 200, 100}, 410},  // right edge kept on screen
        {{500, 50, 700, 100}, 10},   // wider than the screen: its left part shows
        {{-50, 50, 200, 100}, -50},  // off the left already: not moved right
    };
    for (const auto& c : cases) {
        const WindowRect out = dlg.Keep(c.in);
        EXPECT_EQ(out.left, c.left) << c.in.left << " " << c.in.width;
        EXPECT_EQ(out.top, c.in.top);
        EXPECT_EQ(out.width, c.in.width);
    }
}

class ChooserTest : public ::testing::Test {
  protected:
    // Choosing a file can change the current directory of the whole process. It is restored in
    // TearDown, which runs before the temporary folder is destroyed and keeps later tests
    // unaffected.
    void SetUp() override { saved_ = std::filesystem::current_path(); }
    void TearDown() override { std::filesystem::current_path(saved_); }
    test::TempDir dir;
    HeadlessHost host;
    ChooserRecord record;

  private:
    std::filesystem::path saved_;
};

TEST_F(ChooserTest, MultipleChoiceFillsTheBufferAsFolderThenNames) {
    record.options = kChooserAllowMultiSelect;
    record.maxFile = 0x4000;
    record.filters = {{"*.NGP", "*.NGP"}, {"*.*", "*.*"}};
    // The 2 is the filter the user picked, which comes back in the record.
    host.ChooseNext({dir.file("a.ngp"), dir.file("b.ngp")}, 2);
    ASSERT_TRUE(ChooseFileToOpen(host, record));
    // The zeros are added as single characters, since a "\0" literal would add nothing. An extra
    // zero ends the list of names.
    const std::string expected = dir.str() + '\0' + "a.ngp" + '\0' + "b.ngp" + '\0' + '\0';
    EXPECT_EQ(record.file, expected);
    // Points at the first name: past the folder and the zero after it.
    EXPECT_EQ(record.fileOffset, dir.str().size() + 1);
    EXPECT_EQ(ChosenNames(record), (std::vector<std::string>{"a.ngp", "b.ngp"}));
    EXPECT_EQ(record.filterIndex, 2);
    EXPECT_EQ(std::filesystem::current_path(), dir.path());

    // With the same options a single file comes back as one full path, with no split after the
    // folder, and ChosenNames has to read both forms.
    host.ChooseNext({dir.file("c.ngp")});
    ASSERT_TRUE(ChooseFileToOpen(host, record));
    EXPECT_EQ(record.file, dir.file("c.ngp") + '\0');
    EXPECT_EQ(ChosenNames(record), std::vector<std::string>{"c.ngp"});
}

TEST_F(ChooserTest, CancelAndOverflowReportNoChoiceAndKeepTheRecord) {
    record.maxFile = 10;
    record.filterIndex = 2;
    record.filters = {{"*.NGP", "*.NGP"}, {"*.*", "*.*"}};
    host.CancelNext();
    EXPECT_FALSE(ChooseFileToOpen(host, record));
    // The path has 23 characters and the buffer 10, so the choice fails. The filter picked with
    // it, 1, must not reach the record either.
    host.ChooseNext({"/a/long/enough/path.ngp"}, 1);
    EXPECT_FALSE(ChooseFileToOpen(host, record));
    EXPECT_EQ(record.filterIndex, 2);
    // What the host was shown at the second call: the cancelled one before it had left the filter
    // at 2.
    EXPECT_EQ(host.choosers().back().filterIndex, 2);
}

TEST_F(ChooserTest, SaveAddsTheDefaultExtensionToANameWithoutOne) {
    record.maxFile = 512;
    record.defaultExtension = "GBA";
    record.options = kChooserNoChangeDir;
    const auto before = std::filesystem::current_path();
    // The extension is added with the letters as given, so "out" becomes "out.GBA", while
    // "out.bin" keeps its own.
    for (const auto& [typed, result] : {std::pair{"out", "out.GBA"}, {"out.bin", "out.bin"}}) {
        host.ChooseNext({JoinPath(dir.str(), typed)});
        ASSERT_TRUE(ChooseFileToSave(host, record));
        EXPECT_EQ(record.file, JoinPath(dir.str(), result) + '\0');
    }
    EXPECT_EQ(std::filesystem::current_path(), before) << "asked to keep the directory";
}

}  // namespace
}  // namespace vantrel
