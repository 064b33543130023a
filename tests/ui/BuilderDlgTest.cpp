/*
 * Plays the user of the builder dialog with clicks, keys, typed text and row selections, and
 * compares the controls, the entries and the settings file with what should result. The dialog
 * holds its entries beside the visible rows and shows the current entry in an options column, so
 * tests that add, remove, move or sort check that these stay in step. What is changed in the
 * column is pending until something stores it, such as selecting another row or sorting, and the
 * order of clicks in the tests depends on that. Start() reads the settings, so a test that needs
 * some writes them first.
 */
#include "DialogFixture.h"

namespace vantrel::test {
namespace {

using BuilderDlgTest = DialogFixture;

// The controls that belong to the current entry: enabled while there is one, disabled while the
// list is empty. kIdSpeedHack is not among them, because it stays disabled even with an entry.
constexpr int kEntryControls[] = {kIdTitle, kIdFollowValue, kIdPalTiming,    kIdGameGear,
                                  kIdSms,   kIdSms2,        kIdFollowSprite, kIdFollowMem};

TEST_F(BuilderDlgTest, StartsCollapsedWithDefaultsWhenThereIsNoSettingsFile) {
    Start();
    EXPECT_EQ(dlg->caption(), "Vantrel");
    EXPECT_EQ(dlg->icon(), IconId::kApp);
    EXPECT_EQ(Box(kIdAddFiles).GetImage(), IconId::kAdd);
    EXPECT_EQ(Box(kIdRemove).GetImage(), IconId::kRemove);
    EXPECT_EQ(Box(kIdSave).GetImage(), IconId::kSave);
    EXPECT_FALSE(dlg->panelExpanded());
    EXPECT_EQ(Text(kIdTogglePanel), "More >>");
    // The window is 320 dialog units wide, each a quarter of the base width in pixels, and the
    // collapsed state takes off the width of the options column.
    EXPECT_EQ(dlg->GetWindowRect().width, 320 * kReferenceBaseUnits.x / 4 - kPanelWidth);
    EXPECT_EQ(dlg->focus(), kIdRomList);

    EXPECT_TRUE(Checked(kIdRememberList));
    EXPECT_FALSE(Checked(kIdBiosGames));
    // It needs a BIOS, and none is chosen yet.
    EXPECT_FALSE(Enabled(kIdBiosGames));
    for (const int id : {kIdBios1, kIdBios2, kIdSplash}) {
        EXPECT_FALSE(Checked(id)) << id;
    }
    for (const int id : kEntryControls) {
        EXPECT_FALSE(Enabled(id)) << id;
    }
    EXPECT_FALSE(Enabled(kIdSpeedHack));
    // kIdSms is checked even without an entry, whereas kIdFollowSprite waits for the first one.
    EXPECT_TRUE(Checked(kIdSms));
    EXPECT_FALSE(Checked(kIdFollowSprite));
    for (const int id : {kIdTitle, kIdFollowValue, kIdFileName, kIdEntrySize}) {
        EXPECT_EQ(Text(id), "") << id;
    }
    EXPECT_EQ(Text(kIdTotal), "0k");
    EXPECT_EQ(List().GetCount(), 0);
    EXPECT_EQ(dlg->settingsPath(), JoinPath(dir.str(), "NGP.ini"));
    EXPECT_EQ(dlg->startDir(), dir.str());
    EXPECT_FALSE(std::filesystem::exists(Ini())) << "reading never creates the file";
}

TEST_F(BuilderDlgTest, StartsFromAFullSettingsFile) {
    const std::string a = Rom("a.ngp"), c = Rom("c.ngp");
    const std::string splash = dir.write("s.raw", 76800, 's');
    // With count=3 the keys 0 to 2 are read: key 1 is missing and key 3 lies beyond the count,
    // which leaves the rows a and c. The BIOS path is taken over although no b1.ngp was made; a
    // missing file is only reported by a build.
    WriteIni("[config]\nsavelist=1\nbiosgames=1\nsmsbios=" + dir.file("b1.ngp") +
             "\nggbios=\nsplashfile=" + splash + "\n[romlist]\ncount=3\n0=" + a + "\n2=" + c +
             "\n3=" + Rom("beyond-count.ngp") + "\n");
    Start();
    EXPECT_TRUE(Checked(kIdBios1));
    EXPECT_FALSE(Checked(kIdBios2));
    EXPECT_TRUE(Checked(kIdBiosGames));
    EXPECT_TRUE(Enabled(kIdBiosGames));
    EXPECT_TRUE(Checked(kIdSplash));
    EXPECT_EQ(dlg->bios1Path(), dir.file("b1.ngp"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(dlg->currentIndex(), 0);
    EXPECT_EQ(Text(kIdTitle), "a");
    // Each ROM counts its 100 bytes and 64 more for its entry, so 328 + 76800 = 77128 bytes, which
    // is shown as 75k after rounding down.
    EXPECT_EQ(Text(kIdTotal), std::to_string((2 * (100 + 64) + 76800) / 1024) + "k");
    // The boxes and the file name tell their full paths.
    EXPECT_EQ(dlg->GetDlgItem(kIdBios1)->ToolTip(), dir.file("b1.ngp"));
    EXPECT_EQ(dlg->GetDlgItem(kIdBios2)->ToolTip(), "");
    EXPECT_EQ(dlg->GetDlgItem(kIdSplash)->ToolTip(), splash);
    EXPECT_EQ(dlg->GetDlgItem(kIdFileName)->ToolTip(), a);
    ExpectInStep();
}

TEST_F(BuilderDlgTest, ReadsASettingsFileWrittenOnWindows) {
    Rom("a.ngp");
    // Reading has to cope with CR LF line ends, a comment line, section and key names in other
    // letter case, blanks around a key and its value, and quotes around a path.
    WriteIni(
        "; written elsewhere\r\n[CONFIG]\r\n SaveList = 0 \r\nBiosGames=1\r\n"
        "GGBIOS=\"" +
        dir.file("gg.ws") + "\"\r\n[RomList]\r\nCOUNT=1\r\n0=" + dir.file("a.ngp") + "\r\n");
    Start();
    EXPECT_FALSE(Checked(kIdRememberList));
    // The list on record names a file that exists, so savelist=0 alone keeps it from being
    // restored.
    EXPECT_EQ(List().GetCount(), 0) << "no list is restored when it is not remembered";
    EXPECT_EQ(dlg->bios2Path(), dir.file("gg.ws"));
    EXPECT_TRUE(Checked(kIdBios2));
    EXPECT_TRUE(Enabled(kIdBiosGames));
}

TEST_F(BuilderDlgTest, RestoringSkipsValuesWithoutAFolderAndFilesThatAreGone) {
    // Of the four values one has no folder, one is empty, one names a missing file, and only the
    // last gives a row.
    WriteIni("[romlist]\ncount=4\n0=nofolder.ngp\n1=\n2=" + dir.file("gone.ngp") +
             "\n3=" + Rom("here.ngp") + "\n");
    Start();
    EXPECT_EQ(Rows(), std::vector<std::string>{"here"});
    // Each restored row has a folder string of its own.
    EXPECT_EQ(*dlg->EntryAt(0)->directory, dir.str());
}

TEST_F(BuilderDlgTest, EnterChangesNothingUnlessAPushButtonHasTheFocus) {
    Start();
    AddFiles({"a.ngp"});
    // None of these is a push button, so Enter on them must not fall through to some default
    // button.
    const int targets[] = {kIdRomList, kIdTitle, kIdFollowValue, kIdPalTiming, kIdRememberList};
    for (const int id : targets) {
        dlg->UserFocus(id);
        dlg->UserPressEnter();
        EXPECT_FALSE(dlg->ended()) << id;
        EXPECT_FALSE(dlg->panelExpanded()) << id;
    }
    dlg->UserClick(kIdFollowMem);
    dlg->UserPressEnter();
    EXPECT_FALSE(dlg->ended());
    EXPECT_EQ(host.choosers().size(), 1u) << "only the add-files chooser";
    EXPECT_TRUE(host.messageBoxes().empty());

    dlg->UserFocus(kIdTogglePanel);
    dlg->UserPressEnter();
    EXPECT_TRUE(dlg->panelExpanded());
    dlg->UserFocus(kIdSave);
    // The chooser is cancelled, so the count of choosers is what shows that the build began.
    host.CancelNext();
    dlg->UserPressEnter();
    EXPECT_EQ(host.choosers().size(), 2u) << "Enter on \"Save ...\" starts a build";
}

TEST_F(BuilderDlgTest, EscapeEndsWithoutSaving) {
    WriteIni("[config]\nsavelist=1\n");
    Start();
    dlg->UserClick(kIdRememberList);
    // The click changed an option and not the list, so no question may come up. Had there been
    // one, the unscripted answer "No" would have kept the dialog open.
    dlg->UserPressEscape();
    EXPECT_TRUE(dlg->ended());
    EXPECT_EQ(ReadFile(Ini()), "[config]\nsavelist=1\n");
}

TEST_F(BuilderDlgTest, AClosingThatLosesListChangesAsksOnceWithNoTheAnswerToFear) {
    const char* const changes[] = {"a row added", "a row removed", "a row moved",
                                   "a title being typed", "an option"};
    // Makes one of the five changes to the restored list of a and b, with row 0 current and the
    // focus on the list.
    const auto make = [this](int change) {
        switch (change) {
            case 0:
                AddFiles({"c.ngp"});
                break;
            case 1:
                dlg->UserKey(DialogKey::kDelete);
                break;
            case 2:
                dlg->UserKey(DialogKey::kMoveDown);
                break;
            case 3:
                ShowOptions();
                // The text is still in the field and not yet stored in the entry, but it must
                // count as a change all the same.
                dlg->UserType(kIdTitle, "Renamed");
                break;
            default:
                ShowOptions();
                dlg->UserClick(kIdPalTiming);
                break;
        }
    };
    WriteIni("[config]\nsavelist=1\n[romlist]\ncount=2\n0=" + Rom("a.ngp") + "\n1=" + Rom("b.ngp") +
             "\n");
    for (int change = 0; change < static_cast<int>(std::size(changes)); ++change) {
        for (const bool escape : {true, false}) {
            const std::string what =
                std::string(changes[change]) + (escape ? ", Escape" : ", close");
            // Neither way of closing writes the list, so each pass restores a and b again from the
            // same settings.
            Start();
            host.ClearRecords();
            // Delete and the move keys act on rows only while the list has the focus.
            dlg->UserFocus(kIdRomList);
            make(change);
            host.ClearRecords();
            const auto close = [&] {
                if (escape) {
                    dlg->UserPressEscape();
                } else {
                    dlg->UserRequestClose();
                }
            };
            close();  // unscripted: "No"
            ASSERT_EQ(host.messageBoxes().size(), 1u) << what;
            EXPECT_EQ(host.messageBoxes()[0].text, kCloseQuestion) << what;
            EXPECT_EQ(host.messageBoxes()[0].buttons, MessageBoxButtons::kYesNo) << what;
            EXPECT_FALSE(dlg->ended()) << what;
            // The same change is still unsaved, so the second attempt asks again and this time
            // gets "Yes".
            host.AnswerNext(true);
            close();
            EXPECT_TRUE(dlg->ended()) << what;
            // One question for each attempt, the refused one and the confirmed one.
            EXPECT_EQ(host.messageBoxes().size(), 2u) << what;
        }
    }
    // Looked at and left as it was: no question.
    Start();
    host.ClearRecords();
    // Selecting another row stores the column into the entry it leaves; storing unchanged values
    // must not count as a change.
    dlg->UserSelectRow(kIdRomList, 1);
    ShowOptions();
    dlg->UserPressEscape();
    EXPECT_TRUE(dlg->ended());
    EXPECT_TRUE(host.messageBoxes().empty());
}

TEST_F(BuilderDlgTest, DeleteInTheListRemovesTheSelectedRow) {
    Start();
    AddFiles({"a.ngp", "b.ngp", "c.ngp"});
    dlg->UserSelectRow(kIdRomList, 1);
    // True means that the dialog took the key; false, as in the title field below, leaves it to
    // the focused control.
    EXPECT_TRUE(dlg->UserKey(DialogKey::kDelete));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(dlg->focus(), kIdRomList);
    ExpectInStep();
    // In the title field, Delete is the field's.
    ShowOptions();
    dlg->UserFocus(kIdTitle);
    EXPECT_FALSE(dlg->UserKey(DialogKey::kDelete));
    EXPECT_EQ(List().GetCount(), 2);
}

// A row read up to a NUL (as Windows reads it) is named in a box; paths in it are escaped.
TEST_F(BuilderDlgTest, AValueCutAtANulIsNamedAndOutsideTextEscaped) {
    dir.write("Alpha.ngp", std::string(4000, 'a'));
    // The length has to be given, because a plain literal would end at its NUL. The 15 characters
    // are 10 for "/Alpha.ngp", the NUL, the x, the line end, and "1=".
    WriteIni("[config]\nsavelist=1\n[romlist]\ncount=2\n0=" + dir.str() +
             std::string("/Alpha.ngp\0x\n1=", 15) + dir.str() + "/gone\x1B[2J.ngp\n");
    Start();
    const std::vector<std::string> messages = Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], Ini() +
                               ":\nThe value of 0 in [romlist] holds a NUL; it is read up to "
                               "there, as Windows reads it.");
    // The path in the second value holds an escape character, which may reach a box only in
    // escaped form.
    for (const std::string& message : messages) {
        EXPECT_EQ(message.find('\x1B'), std::string::npos) << message;
    }
    // Alpha.ngp is restored from the part before the NUL, while the second file does not exist.
    EXPECT_EQ(List().GetCount(), 1);
}

TEST_F(BuilderDlgTest, ASettingsFileThatDoesNotReadIsReportedAndNotReplacedAtTheClose) {
    const std::string settings = "[config]\nsavelist=0\nbiosgames=1\n";
    WriteIni(settings);
    // Too large to read at the start; readable again by the close, as after a passing fault.
    std::filesystem::resize_file(Ini(), kMaxProfileFileSize + 1);
    Start();
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"Can't read " + Ini() + ".\n(it is larger than 256 MiB)\n" +
                                        kSettingsKeptNote}));
    EXPECT_EQ(host.messageBoxes()[0].icon, MessageBoxIcon::kWarning);
    EXPECT_TRUE(Checked(kIdRememberList)) << "the defaults";
    EXPECT_FALSE(Checked(kIdBiosGames));

    std::filesystem::resize_file(Ini(), settings.size());
    dlg->UserRequestClose();
    EXPECT_TRUE(dlg->ended());
    // The dialog ran on defaults since the read failed. Saving those at the close would have
    // replaced savelist=0 and biosgames=1, though the file is readable again.
    EXPECT_EQ(ReadFile(Ini()), settings);
    // The note at the start is the only box; the close adds none.
    EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(BuilderDlgTest, CloseSavesTheOptionsAndLeavesTheListAlone) {
    WriteIni("[romlist]\ncount=1\n0=" + Rom("a.ngp") + "\n");
    Start();
    dlg->UserClick(kIdRememberList);  // uncheck
    dlg->UserRequestClose();
    EXPECT_TRUE(dlg->ended());
    EXPECT_EQ(IniValue("config", "savelist"), "0");
    EXPECT_EQ(IniValue("config", "biosgames"), "0");
    EXPECT_EQ(IniValue("config", "splashfile"), "");
    EXPECT_EQ(IniValue("config", "smsbios"), "");
    EXPECT_EQ(IniValue("config", "ggbios"), "");
    // The recorded list outlives the cleared option.
    EXPECT_EQ(IniValue("romlist", "count"), "1");

    dlg.reset();
    Start();
    // The list is still on record, but savelist=0 keeps it from being restored.
    EXPECT_EQ(List().GetCount(), 0);
}

TEST_F(BuilderDlgTest, TheOptionsColumnToggles) {
    Start();
    const int narrow = dlg->GetWindowRect().width;
    dlg->UserClick(kIdTogglePanel);
    EXPECT_TRUE(dlg->panelExpanded());
    EXPECT_EQ(Text(kIdTogglePanel), "<< Hide");
    EXPECT_EQ(dlg->GetWindowRect().width, narrow + kPanelWidth);
    dlg->UserClick(kIdTogglePanel);
    EXPECT_EQ(dlg->GetWindowRect().width, narrow);

    AddFiles({"a.ngp"});
    // A double click on a row opens the column as the button does.
    dlg->UserDoubleClick(kIdRomList, 0);
    EXPECT_TRUE(dlg->panelExpanded());
    EXPECT_EQ(dlg->GetWindowRect().left, 100);
    EXPECT_EQ(dlg->GetWindowRect().top, 100);

    // Near the right edge of the screen the widened window moves left to stay whole.
    dlg->UserClick(kIdTogglePanel);
    // At left 100 the widened window would reach 50 pixels past the right edge of this area, so it
    // has to move to 100 - 50 = 50.
    host.SetAvailableArea(WindowRect{0, 0, narrow + kPanelWidth + 50, 600});
    dlg->UserClick(kIdTogglePanel);
    EXPECT_EQ(dlg->GetWindowRect().left, 50);
    EXPECT_EQ(dlg->GetWindowRect().width, narrow + kPanelWidth);
    dlg->UserClick(kIdTogglePanel);
    EXPECT_EQ(dlg->GetWindowRect().left, 50) << "narrowing keeps the left edge";
}

TEST_F(BuilderDlgTest, AddingKeepsTheCurrentEntry) {
    Start();
    AddFiles({"Space_Race_(J).ngp"});
    EXPECT_EQ(dlg->currentIndex(), 0);
    // The title is made from the file name; this one loses its underscores and the "(J)".
    EXPECT_EQ(Text(kIdTitle), "Space Race");
    EXPECT_EQ(Text(kIdFileName), "Space_Race_(J).ngp");
    // The file has 100 bytes, and sizes are shown in whole units of 1024 bytes, rounded down.
    EXPECT_EQ(Text(kIdEntrySize), "0k");
    EXPECT_TRUE(Checked(kIdFollowSprite));
    for (const int id : kEntryControls) {
        EXPECT_TRUE(Enabled(id)) << id;
    }
    EXPECT_FALSE(Enabled(kIdSpeedHack));

    AddFiles({"b.gg.ngp", "c.ngp"});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Space Race", "b.gg", "c"}));
    EXPECT_EQ(dlg->currentIndex(), 0);
    dlg->UserSelectRow(kIdRomList, 1);
    // The ".gg" inside the file name b.gg.ngp makes this the preset of the new entry.
    EXPECT_TRUE(Checked(kIdGameGear));
    EXPECT_FALSE(Checked(kIdSms));
    ExpectInStep();
}

TEST_F(BuilderDlgTest, SelectionChangeStoresTheOptionsColumn) {
    Start();
    AddFiles({"a.ngp", "b.ngp"});
    ShowOptions();
    dlg->UserClick(kIdPalTiming);
    dlg->UserClick(kIdSms2);
    dlg->UserClick(kIdFollowMem);
    dlg->UserType(kIdFollowValue, "010");
    // Leaving row 0 stores the column into its entry, then the column is filled from b, which
    // still has the defaults.
    dlg->UserSelectRow(kIdRomList, 1);
    EXPECT_FALSE(Checked(kIdPalTiming));
    EXPECT_EQ(Text(kIdFollowValue), "0");

    dlg->UserSelectRow(kIdRomList, 0);
    EXPECT_EQ(Text(kIdFollowValue), "8") << "typed as octal";
    EXPECT_TRUE(Checked(kIdPalTiming));
    EXPECT_TRUE(Checked(kIdSms2));
    EXPECT_FALSE(Checked(kIdSms));
    EXPECT_TRUE(Checked(kIdFollowMem));
    EXPECT_FALSE(Checked(kIdFollowSprite));
    // kIdSms and kIdFollowSprite have no bit here; they are what shows when the other choices of
    // their groups are off.
    EXPECT_EQ(dlg->EntryAt(0)->flags, kFlagPalTiming | kFlagSms2 | kFlagFollowMem);

    // Empty text keeps the old value; letters cannot be typed.
    dlg->UserType(kIdFollowValue, "");
    dlg->UserSelectRow(kIdRomList, 1);
    EXPECT_EQ(dlg->EntryAt(0)->followValue, 8);
    // Without the letters 12345 is left, and the field stops at four characters.
    dlg->UserType(kIdFollowValue, "12ab345");
    EXPECT_EQ(Text(kIdFollowValue), "1234");
}

TEST(ParseFollowValue, ParsesAsPercentI) {
    // As with %i of scanf, a leading 0 means octal and 0x hexadecimal, and reading stops at the
    // first character that does not fit: "08" gives 0, because 8 is no octal digit. Text without a
    // number gives nullopt, and a number too large is held at INT32_MAX.
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
        {"300", 300}, {"010", 8},         {"0x1F", 31},
        {"08", 0},    {"", std::nullopt}, {"abc", std::nullopt},
        {"-5", -5},   {" 7", 7},          {"99999999999", INT32_MAX},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(ParseFollowValue(text), value) << text;
    }
}

TEST_F(BuilderDlgTest, TitleEditRenamesTheRowInPlace) {
    Start();
    AddFiles({"a.ngp", "b.ngp", "c.ngp"});
    ShowOptions();
    dlg->UserSelectRow(kIdRomList, 1);
    const std::string longTitle(40, 'T');
    dlg->UserType(kIdTitle, longTitle);
    EXPECT_EQ(Text(kIdTitle), std::string(31, 'T')) << "typing stops at 31 characters";
    dlg->UserClick(kIdRemove);  // the focus leaves the edit first, then the row goes
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "c"}));
    // The row of c has moved up into the gap, so index 1 is now c and the typing below renames
    // that one.
    EXPECT_EQ(dlg->currentIndex(), 1);

    dlg->UserType(kIdTitle, "Renamed");
    // Leaving the field is what stores the title and renames the row.
    dlg->UserFocus(kIdRomList);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "Renamed"}));
    // Changing the text of a row must not lose the selection.
    EXPECT_EQ(List().GetCurSel(), 1);
    EXPECT_EQ(dlg->EntryAt(1)->title, "Renamed");
    ExpectInStep();
}

TEST_F(BuilderDlgTest, TitlesCutAtACharacterBoundary) {
    Start();
    AddFiles({"a.ngp"});
    ShowOptions();
    // 30 ASCII bytes and a two-byte character do not fit 31 bytes together.
    dlg->UserType(kIdTitle, std::string(30, 'x') + "\xC3\xA9");
    EXPECT_EQ(Text(kIdTitle), std::string(30, 'x'));
}

TEST_F(BuilderDlgTest, AGameAddedAgainGetsWhatWasLastStoredForIt) {
    Start();
    AddFiles({"game.ngp"});
    ShowOptions();
    dlg->UserClick(kIdPalTiming);
    dlg->UserType(kIdTitle, "My Game");
    dlg->UserFocus(kIdRomList);   // stores the title and, with it, the flags of the entry
    dlg->UserClick(kIdGameGear);  // changed after, never stored
    // Removing the row does not store the column, so the box clicked just before is lost with it.
    dlg->UserClick(kIdRemove);
    EXPECT_EQ(List().GetCount(), 0);

    // What is stored for a game outlives its row, so the title comes back. The flags kept with it
    // were those of the entry, still 0, because the click on PAL had only changed the column.
    AddFiles({"game.ngp"});
    EXPECT_EQ(Rows(), std::vector<std::string>{"My Game"});
    EXPECT_EQ(dlg->EntryAt(0)->flags, 0) << "PAL was checked but never stored";
    EXPECT_FALSE(Checked(kIdGameGear));
}

TEST_F(BuilderDlgTest, StoredOptionsComeBackWithTheGame) {
    Start();
    AddFiles({"game.ngp", "other.ngp"});
    dlg->UserClick(kIdPalTiming);
    dlg->UserSelectRow(kIdRomList, 1);  // stores PAL for game.ngp
    // The same file may be listed twice; the new row 2 gets the options stored for the first.
    AddFiles({"game.ngp"});
    EXPECT_EQ(dlg->EntryAt(2)->flags, kFlagPalTiming);
}

TEST_F(BuilderDlgTest, RemovingRows) {
    Start();
    dlg->UserClick(kIdRemove);  // nothing to remove
    AddFiles({"a.ngp", "b.ngp", "c.ngp"});
    dlg->UserSelectRow(kIdRomList, 2);
    dlg->UserClick(kIdRemove);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(dlg->currentIndex(), 1) << "the new last row";
    EXPECT_EQ(Text(kIdTitle), "b");
    ExpectInStep();

    dlg->UserSelectRow(kIdRomList, 0);
    // When a row in front is removed, the next one takes over its index and becomes current.
    dlg->UserClick(kIdRemove);
    EXPECT_EQ(dlg->currentIndex(), 0);
    EXPECT_EQ(Text(kIdTitle), "b");
    dlg->UserClick(kIdRemove);
    // -1 stands for no current entry, in the dialog as in the list box.
    EXPECT_EQ(dlg->currentIndex(), -1);
    EXPECT_EQ(List().GetCurSel(), -1);
    EXPECT_EQ(Text(kIdTitle), "");
    EXPECT_EQ(Text(kIdTotal), "0k");
    for (const int id : kEntryControls) {
        EXPECT_FALSE(Enabled(id)) << id;
    }
    ExpectInStep();
}

TEST_F(BuilderDlgTest, MovingRows) {
    Start();
    AddFiles({"a.ngp", "b.ngp", "c.ngp"});
    struct Step {
        int select;
        int step;
        std::vector<std::string> rows;
        int current;
    };
    // The steps build on each other. From b, a, c the fourth selects c at row 2 and moves it up,
    // giving b, c, a; the fifth selects c at row 1 and moves it to the top.
    const Step steps[] = {
        {0, -1, {"a", "b", "c"}, 0},  // upper arrow on the first row
        {2, +1, {"a", "b", "c"}, 2},  // lower arrow on the last row
        {0, +1, {"b", "a", "c"}, 1}, {2, -1, {"b", "c", "a"}, 1}, {1, -1, {"c", "b", "a"}, 0},
    };
    for (const auto& s : steps) {
        dlg->UserSelectRow(kIdRomList, s.select);
        dlg->UserUpDown(kIdMove, s.step);
        EXPECT_EQ(Rows(), s.rows) << s.select << " " << s.step;
        EXPECT_EQ(dlg->currentIndex(), s.current);
        EXPECT_EQ(dlg->Item<UpDown>(kIdMove).GetPos(), 0) << "the control never moves";
        ExpectInStep();
    }
    EXPECT_EQ(dlg->focus(), kIdMove);
    EXPECT_EQ(Text(kIdTitle), "c") << "the column still shows the moved entry";
}

TEST_F(BuilderDlgTest, TheMoveKeysMoveRowsFromTheList) {
    Start();
    AddFiles({"a.ngp", "b.ngp", "c.ngp"});
    dlg->UserSelectRow(kIdRomList, 0);
    EXPECT_TRUE(dlg->UserKey(DialogKey::kMoveDown));
    // The moved entry stays current, so a second key press carries a on from row 1 to row 2
    // instead of moving b.
    EXPECT_TRUE(dlg->UserKey(DialogKey::kMoveDown));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_TRUE(dlg->UserKey(DialogKey::kMoveUp));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(dlg->currentIndex(), 1);
    EXPECT_EQ(dlg->focus(), kIdRomList) << "the keyboard stays on the list";
    ExpectInStep();
    // Elsewhere they are no dialog keys.
    dlg->UserFocus(kIdSave);
    // The key is not taken while a button has the focus, and the rows stay as they are.
    EXPECT_FALSE(dlg->UserKey(DialogKey::kMoveDown));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"b", "a", "c"}));
}

TEST_F(BuilderDlgTest, MovingWithATitleBeingEditedKeepsBothInStep) {
    Start();
    AddFiles({"a.ngp", "b.ngp"});
    ShowOptions();
    dlg->UserType(kIdTitle, "First");
    // The title is still being typed when its row goes from 0 to 1. It has to end up on the moved
    // row and not on b, which is now at row 0.
    dlg->UserUpDown(kIdMove, +1);
    dlg->UserFocus(kIdRomList);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"b", "First"}));
    ExpectInStep();
}

TEST_F(BuilderDlgTest, SortingFoldsLettersKeepsEqualTitlesInOrderAndMakesRowZeroCurrent) {
    Start();
    dlg->UserClick(kIdSort);  // empty list: nothing
    AddFiles({"b.ngp", "A.ngp", "c.ngp", "_x.ngp", "ab.ngp", "a.ngp"});
    // Row 2 is c. The PAL click is still pending in the column when the sort begins, so sorting
    // has to store it before the entries change places.
    dlg->UserSelectRow(kIdRomList, 2);
    dlg->UserClick(kIdPalTiming);
    dlg->UserClick(kIdSort);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 6u);
    // "A" and "a" sort alike and keep their order, as the command line's --sort does.
    EXPECT_EQ(rows, (std::vector<std::string>{"_x", "A", "a", "ab", "b", "c"}));
    // The current entry does not follow c to its new row; the first row becomes current instead.
    EXPECT_EQ(dlg->currentIndex(), 0);
    EXPECT_EQ(Text(kIdTitle), "_x");
    // The entry is looked up by title, because the sort has changed its index.
    for (int i = 0; i < 6; ++i) {
        if (dlg->EntryAt(i)->title == "c") {
            EXPECT_EQ(dlg->EntryAt(i)->flags, kFlagPalTiming) << "stored before sorting";
        }
    }
    ExpectInStep();
}

TEST_F(BuilderDlgTest, TotalCountsTheSplashScreen) {
    Start();
    EXPECT_EQ(Text(kIdTotal), "0k");
    // The file has just 10 bytes, but a chosen splash counts as a full 76800, and 76800 / 1024 =
    // 75.
    host.ChooseNext({dir.write("s.raw", 10, 's')});
    dlg->UserClick(kIdSplash);
    EXPECT_TRUE(Checked(kIdSplash));
    EXPECT_EQ(Text(kIdTotal), "75k");
    AddFiles({"big.ngp"});
    // The file grows after it was added, but the total keeps the size taken then, 100 bytes. The
    // splash is still chosen here, so totalBytes() counts only the ROMs, while the shown text adds
    // the splash.
    dir.write("big.ngp", 5000, 'x');
    EXPECT_EQ(dlg->totalBytes(), 100 + 64);
    // Clicking the checked box again drops the splash.
    dlg->UserClick(kIdSplash);
    EXPECT_FALSE(Checked(kIdSplash));
    EXPECT_EQ(Text(kIdTotal), "0k");
}

TEST_F(BuilderDlgTest, TotalDoesNotWrapForLargeLists) {
    Start();
    AddFiles({"a.ngp"});
    // Many rows of one large (sparse) file add up past 2^31 bytes.
    const auto path = dir.file("large.ngp");
    std::filesystem::resize_file(dir.write("large.ngp", "x"), std::int64_t{1} << 30);
    // The two rows of 2^30 + 64 bytes and the 164 of a.ngp make 2147483940, just over the
    // 2147483647 that 32 bits with a sign can hold.
    for (int i = 0; i < 2; ++i) {
        host.ChooseNext({path});
        dlg->UserClick(kIdAddFiles);
    }
    EXPECT_GT(dlg->totalBytes(), INT32_MAX);
    EXPECT_EQ(dlg->totalBytes(), 100 + 64 + 2 * ((std::int64_t{1} << 30) + 64));
    EXPECT_EQ(Text(kIdTotal), std::to_string(dlg->totalBytes() / 1024) + "k");
    // Games larger than a cartridge are left out of a split.
    EXPECT_EQ(Text(kIdGauge), "6400% of 32 MiB, 1 cartridge");
}

}  // namespace
}  // namespace vantrel::test
