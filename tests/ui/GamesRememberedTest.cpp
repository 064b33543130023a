/*
 * Checks what the settings file keeps between runs: the rows of the list, and a record of title
 * and options per game that outlasts its row. A run is played by saving, which stores the settings
 * and ends the dialog, and then starting a new dialog in the same folder. The later tests cover
 * how paths are written and resolved: relative ones, very long ones and, on Windows, network
 * shares. Stored paths are expected to come back in the spelling they had.
 */
#include "DialogFixture.h"
#include "Share.h"
#include "platform/Utf8.h"

namespace vantrel::test {
namespace {

class GamesRememberedTest : public DialogFixture {
  protected:
    // Needs an emulator image in the test folder. A failed assertion here leaves only this helper,
    // not the test that called it.
    void Save() {
        host.ChooseNext({dir.file("NGP.GBA")});
        dlg->UserClick(kIdSave);
        ASSERT_TRUE(dlg->ended());
    }
    // The old dialog is destroyed first, so nothing of it overlaps with the new one reading the
    // settings.
    void Restart() {
        dlg.reset();
        Start();
    }
};

TEST_F(GamesRememberedTest, TitlesAndOptionsOutliveTheRun) {
    dir.write("vantrel.gba", 10, 'E');
    Start();
    AddFiles({"a.ngp", "b.ngp", "c.ngp"});
    ShowOptions();
    // Typing goes to the current row, which is the first one after the add. Selecting another row
    // later stores these edits in the entry.
    dlg->UserType(kIdTitle, " \"Space\" Race ");
    dlg->UserClick(kIdPalTiming);
    dlg->UserClick(kIdFollowMem);
    dlg->UserType(kIdFollowValue, "300");
    dlg->UserSelectRow(kIdRomList, 2);
    dlg->UserType(kIdTitle, "C\xC3\xA9 100%");
    dlg->UserClick(kIdSms2);
    Save();  // stores the current row first

    Restart();
    // The quotes and outer spaces come back exactly, and the untouched second row keeps the title
    // taken from its file name.
    ASSERT_EQ(Rows(), (std::vector<std::string>{" \"Space\" Race ", "b", "C\xC3\xA9 100%"}));
    EXPECT_EQ(dlg->EntryAt(0)->flags, kFlagPalTiming | kFlagFollowMem);
    EXPECT_EQ(dlg->EntryAt(0)->followValue, 300);
    EXPECT_EQ(dlg->EntryAt(2)->flags, kFlagSms2);
    EXPECT_TRUE(Checked(kIdPalTiming)) << "row 0 is shown with its options";

    // A game removed in an earlier run and added again gets them back too.
    dlg->UserClick(kIdRemove);
    // The file is unchanged on disk, so the game is recognised by its record although its row was
    // removed. It returns as the last row.
    AddFiles({"a.ngp"});
    EXPECT_EQ(Rows().back(), " \"Space\" Race ");
}

// Follows records through three runs: two files vanish before the second start, a third before the
// second save, and one returns before the third start. No record may be lost on the way.
TEST_F(GamesRememberedTest, AGameStaysRememberedWhileItsFileIsMissing) {
    dir.write("vantrel.gba", 10, 'E');
    Start();
    AddFiles({"a\xE2\x80\xAE.ngp", "b.ngp", "c.ngp"});
    ShowOptions();
    dlg->UserType(kIdTitle, "Alpha");
    dlg->UserSelectRow(kIdRomList, 1);
    dlg->UserType(kIdTitle, "Beta");
    dlg->UserClick(kIdPalTiming);
    dlg->UserSelectRow(kIdRomList, 2);
    dlg->UserType(kIdTitle, "Gamma");
    Save();

    host.ClearRecords();
    // Gone at start-up: named once, escaped for the box (a mark that turns the text round).
    const std::string b = ReadFile(dir.file("b.ngp"));
    // The name holds a non-ASCII character, so it needs the UTF-8 conversion; a plain narrow
    // string would be read in the local code page on Windows.
    ASSERT_TRUE(std::filesystem::remove(PathFromUtf8(dir.file("a\xE2\x80\xAE.ngp"))));
    std::filesystem::remove(dir.file("b.ngp"));
    Restart();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Gamma"}));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Not found, kept in the settings:\n" +
                                                    PrintableText(dir.file("a\xE2\x80\xAE.ngp")) +
                                                    "\n" + dir.file("b.ngp")}));
    // Gone at a build too: no line goes, the list's games come first.
    host.ClearRecords();
    // Removed while its row is still in the list, so the save meets a listed game whose file no
    // longer opens.
    std::filesystem::remove(dir.file("c.ngp"));
    AddFiles({"d.ngp"});
    Save();
    const auto ini = ProfileFile::Load(Ini());
    ASSERT_TRUE(ini);
    const auto games = ini->Keys("games");
    // Two games from the list, Gamma and d, plus the two missing since start-up make four records.
    // The count is asserted before indexing.
    ASSERT_EQ(games.size(), 4u);
    EXPECT_EQ(games[0].value, "0,0,\"Gamma\"");
    EXPECT_EQ(games[1].value, "0,0,\"d\"");

    // Back: the game gets its title and options again.
    dir.write("b.ngp", b);
    Restart();
    AddFiles({"b.ngp"});
    // The row for c.ngp is dropped at start because its file is still gone, which leaves d; b.ngp
    // is then added with its old title.
    ASSERT_EQ(Rows(), (std::vector<std::string>{"d", "Beta"}));
    EXPECT_EQ(dlg->EntryAt(List().GetCount() - 1)->flags, kFlagPalTiming);
}

// Turning the option off must neither update nor erase what an earlier run recorded. The first run
// stores Alpha; the second changes the other game to Beta with the option off.
TEST_F(GamesRememberedTest, WithRememberListOffNothingIsRecordedOrRead) {
    dir.write("vantrel.gba", 10, 'E');
    Start();
    AddFiles({"a.ngp", "b.ngp"});
    ShowOptions();
    dlg->UserType(kIdTitle, "Alpha");
    Save();
    const std::string recorded = ReadFile(Ini());

    Restart();
    // The box is on after the restart, so one click switches it off for this save.
    dlg->UserClick(kIdRememberList);
    dlg->UserSelectRow(kIdRomList, 1);
    ShowOptions();
    dlg->UserType(kIdTitle, "Beta");
    Save();
    Restart();
    EXPECT_TRUE(Rows().empty());
    AddFiles({"a.ngp", "b.ngp"});
    // The titles come from the file names again: the Alpha record still exists but is not applied
    // while the option is off.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "b"}));
    const auto ini = ProfileFile::Load(Ini());
    const auto games = ini->Keys("games");
    ASSERT_EQ(games.size(), 2u);
    // The first record is compared with the text saved before the option went off, and the second
    // still says "b", so Beta was not written.
    EXPECT_NE(recorded.find(std::string(games[0].value)), std::string::npos);
    EXPECT_EQ(games[1].value, "0,0,\"b\"");
}

TEST_F(GamesRememberedTest, RelativePathsAreTakenFromTheSettingsFilesFolder) {
    Rom("a.ngp");
    Rom("b.ngp");
    Rom("sub/c.ngp");
    dir.write("s.raw", 76800, 'S');
    dir.write("out/vantrel.gba", 8, 'E');
    // Rows as either system writes them; each is written back as it was read.
    const std::vector<std::string> stored = {"./a.ngp", ".\\b.ngp", "sub/./c.ngp"};
    // There is no savelist key here, and the list is still read, so a missing key counts as on.
    WriteIni("[config]\nsplashfile=s.raw\n[romlist]\ncount=3\n0=" + stored[0] + "\n1=" + stored[1] +
             "\n2=" + stored[2] + "\n");
    Start();
    ASSERT_EQ(Rows(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(dlg->EntryAt(0)->FullPath(), dir.file("a.ngp")) << "no \".\" left in it";
    AddFiles({"d.ngp"});
    // The chooser moves the current directory to the output's folder.
    host.ChooseNext({dir.file("out/NGP.GBA")});
    dlg->UserClick(kIdSave);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Done!"});
    // The sum is 8 for the emulator image, 76,800 for the splash screen and 4 * 164 for the games:
    // 77,464 bytes. A path resolved against the output's folder would leave a part out.
    EXPECT_EQ(ReadFile(dir.file("out/NGP.GBA")).size(), 8u + 76800 + 4 * (64 + 100));
    EXPECT_EQ(IniValue("config", "splashfile"), "s.raw") << "kept as the file had it";
    for (int row = 0; row < 3; ++row) {
        // The dialog opens files by cleaned-up full paths, yet the "./", backslash and "sub/./"
        // spellings must be stored unchanged.
        EXPECT_EQ(IniValue("romlist", std::to_string(row).c_str()), stored[row]);
    }
    EXPECT_EQ(IniValue("romlist", "3"), dir.file("d.ngp")) << "a chosen file stays absolute";
}

TEST_F(GamesRememberedTest, AStartFolderBeyondMaxPathWorks) {
    std::string folder = dir.str();
    // Windows limits ordinary paths to 260 characters. The length is built from many short
    // components, since a single name may not exceed 255.
    while (folder.size() <= 300) {
        folder = JoinPath(folder, "a folder with a long name");
    }
    std::filesystem::create_directories(PathFromUtf8(folder));
    // Moves on from the folder set by the fixture, so the dialog starts in the long one; TearDown
    // still restores the original.
    ASSERT_TRUE(ChangeCurrentDirectory(folder));
    const TempDir elsewhere;
    const std::string far = elsewhere.write("far.ngp", 100, 'f');
    // The lambda returns nothing because ASSERT_TRUE needs a void function; a failure leaves only
    // the lambda.
    const auto write = [&folder](const std::string& name, std::string_view bytes) {
        ASSERT_TRUE(TempDir::WriteAt(PathFromUtf8(JoinPath(folder, name)), bytes));
    };
    write("a.ngp", std::string(100, 'a'));
    write("vantrel.gba", "EEEE");
    // One relative and one absolute row, so both ways of resolving a path are tried from a deep
    // start folder.
    write("NGP.ini", "[romlist]\ncount=2\n0=" + JoinPath(".", "a.ngp") + "\n1=" + far + "\n");
    Start();
    ASSERT_EQ(Rows(), (std::vector<std::string>{"a", "far"}));
    host.ChooseNext({JoinPath(folder, "NGP.GBA")});
    dlg->UserClick(kIdSave);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Done!"});
    EXPECT_EQ(ReadFile(JoinPath(folder, "NGP.GBA")).size(), 4u + 2 * (64 + 100));
    // IniValue would read the file in the fixture's own folder, while this dialog's settings lie
    // in the long one.
    EXPECT_EQ(ReadProfileString("romlist", "0", "", 0x4000, JoinPath(folder, "NGP.ini")),
              JoinPath(".", "a.ngp"));
}

#ifdef _WIN32
// Files are created through the local path of the share and opened through its network names, in
// three notations: two for the rows and one with slashes for the splash screen.
TEST_F(GamesRememberedTest, ASharedFolderWorksAsADriveDoes) {
    const Share share;
    for (const char* name : {"a.ngp", "b.ngp"}) {
        ASSERT_TRUE(TempDir::WriteAt(PathFromUtf8(share.local(name)), std::string(100, name[0])));
    }
    ASSERT_TRUE(TempDir::WriteAt(PathFromUtf8(share.local("vantrel.gba")), "EEEE"));
    ASSERT_TRUE(TempDir::WriteAt(PathFromUtf8(share.local("s.raw")), std::string(76800, 'S')));
    const std::vector<std::string> rows = {share.unc("a.ngp"), share.longUnc("b.ngp")};
    WriteIni("[config]\nsplashfile=" + share.slashes("s.raw") +
             "\n[romlist]\ncount=2\n0=" + rows[0] + "\n1=" + rows[1] + "\n");
    Start();
    ASSERT_EQ(Rows(), (std::vector<std::string>{"a", "b"}));
    // The emulator image is found beside the output, in the share's folder.
    host.ChooseNext({share.unc("NGP.GBA")});
    dlg->UserClick(kIdSave);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Done!"});
    // 4 + 76,800 + 2 * 164 = 77,132 bytes, so the emulator image, the splash screen and both games
    // were all read through the share.
    EXPECT_EQ(ReadFile(PathFromUtf8(share.local("NGP.GBA"))).size(), 4u + 76800 + 2 * (64 + 100));
    // Each row keeps the notation it was stored in; the two forms are not unified on saving.
    EXPECT_EQ(IniValue("romlist", "0"), rows[0]);
    EXPECT_EQ(IniValue("romlist", "1"), rows[1]);
}
#endif

}  // namespace
}  // namespace vantrel::test
