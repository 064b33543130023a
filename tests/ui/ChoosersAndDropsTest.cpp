/*
 * Exercises how paths enter the dialog: through the file choosers, by dropping on the list, and as
 * arguments handed over before the window is created. The host records each chooser request and
 * returns the queued answer, so a test checks both what was asked and what the dialog did with the
 * reply. Files that get in become list rows, and lastdir in the settings remembers the folder for
 * the next chooser. Most checks compare row order, folder strings and that setting.
 */
#include <cerrno>

#include "ArchiveMaker.h"
#include "DialogFixture.h"
#include "platform/SystemError.h"

namespace vantrel::test {
namespace {

using ChoosersAndDropsTest = DialogFixture;

// Opens each chooser once and cancels it, so the recorded request can be inspected while the
// dialog stays as it started.
TEST_F(ChoosersAndDropsTest, TheOpenChoosers) {
    Start();
    struct Case {
        int button;
        const char* title;
        const char* pattern;
        bool multiSelect;
    };
    // Only the add button accepts several files at once; the other three each fill a single path.
    const Case cases[] = {
        {kIdAddFiles, "Add files...", "*.NGP;*.WS;*.GG;*.ZIP;*.GZ", true},
        {kIdSplash, "Choose splash screen...", "*.raw;*.bin", false},
        {kIdBios1, "Choose BIOS...", "*.NGP", false},
        {kIdBios2, "Choose BIOS...", "*.WS", false},
    };
    for (const auto& c : cases) {
        // The reply has to be queued before the click, since the chooser opens and returns within
        // it.
        host.CancelNext();
        dlg->UserClick(c.button);
        const ChooserRequest& request = host.choosers().back();
        EXPECT_FALSE(request.save);
        EXPECT_EQ(request.title, c.title);
        // The splash chooser offers two extra filters for pictures, making four; the others have
        // their own pattern and "*.*".
        ASSERT_EQ(request.filters.size(), c.button == kIdSplash ? 4u : 2u);
        EXPECT_EQ(request.filters[0].description, c.pattern);
        EXPECT_EQ(request.filters[0].pattern, c.pattern);
        EXPECT_EQ(request.filters.back().description, "*.*");
        EXPECT_EQ(request.multiSelect, c.multiSelect) << c.title;
        EXPECT_TRUE(request.fileMustExist);
        EXPECT_EQ(request.fileName, "");
        // With no lastdir stored yet, the add chooser starts in the current directory, while the
        // other choosers name no folder.
        EXPECT_EQ(request.initialFolder, c.button == kIdAddFiles ? "." : "") << c.title;
        EXPECT_FALSE(Checked(c.button)) << "a cancelled chooser leaves the box unchecked";
    }
    EXPECT_EQ(Text(kIdTotal), "0k");
    EXPECT_FALSE(std::filesystem::exists(Ini())) << "a cancelled add writes no lastdir";

    // Pictures can be chosen as splash screens without switching to "*.*".
    host.CancelNext();
    dlg->UserClick(kIdSplash);
    // Index 0 is the raw formats and index 3 is "*.*"; the two between are the pictures and the
    // union of both groups.
    const auto& splash = host.choosers().back().filters;
    EXPECT_EQ(splash[1].pattern, "*.png;*.bmp;*.jpg;*.jpeg");
    EXPECT_EQ(splash[2].description, "All splash screens");
    EXPECT_EQ(splash[2].pattern, "*.raw;*.bin;*.png;*.bmp;*.jpg;*.jpeg");
}

TEST_F(ChoosersAndDropsTest, AddFilesTakesEveryChosenNameInOrder) {
    Start();
    std::filesystem::create_directory(dir.file("roms"));
    std::vector<std::string> paths;
    // The names run backwards through the alphabet, so a dialog that sorted the choice would fail
    // the row check.
    for (const char* name : {"e.ngp", "d.ngp", "c.ngp", "b.ngp", "a.ngp"}) {
        paths.push_back(Rom(std::string("roms/") + name));
    }
    host.ChooseNext(paths);
    dlg->UserClick(kIdAddFiles);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"e", "d", "c", "b", "a"}));
    // Compares the shared pointers, not the text: rows added together hold the same folder string.
    // The next check dereferences one to see its content.
    EXPECT_EQ(dlg->EntryAt(0)->directory, dlg->EntryAt(4)->directory) << "one folder copy";
    EXPECT_EQ(*dlg->EntryAt(0)->directory, dir.file("roms"));
    // Confirming a choice also moves the process's current directory, which matters to code that
    // resolves relative paths afterwards.
    EXPECT_EQ(std::filesystem::current_path(), dir.file("roms"));
    EXPECT_EQ(IniValue("config", "lastdir"), dir.file("roms"));

    // The same file is chosen a second time and still adds a row, so the list does not drop
    // duplicates.
    host.ChooseNext({paths[0]});
    dlg->UserClick(kIdAddFiles);
    EXPECT_EQ(host.choosers().back().initialFolder, dir.file("roms"));
    EXPECT_EQ(List().GetCount(), 6) << "a single choice adds one row";

    dlg.reset();
    // The first choice moved the current directory to roms, where a new dialog would not find the
    // settings file of this test.
    std::filesystem::current_path(dir.path());  // started again where it was first
    Start();
    host.CancelNext();
    dlg->UserClick(kIdAddFiles);
    EXPECT_EQ(host.choosers().back().initialFolder, dir.file("roms")) << "also after a restart";
}

TEST_F(ChoosersAndDropsTest, AChoiceLongerThanTheBufferAddsEveryFile) {
    // Starts with another lastdir, so finding the test folder there afterwards proves that the
    // long choice was stored too.
    WriteIni("[config]\nlastdir=/keep\n");
    Start();
    // 2,000 names of 200 characters: far beyond the 0x4000 characters of the buffer.
    constexpr int kFiles = 2000;
    std::vector<std::string> paths;
    paths.reserve(kFiles);
    for (int i = 0; i < kFiles; ++i) {
        // Counting from 10000 keeps five digits for all 2,000 files, so the names have equal
        // length and are distinct. Together they come to almost 400,000 characters.
        paths.push_back(Rom(std::string(190, 'n') + std::to_string(10000 + i) + ".ngp"));
    }
    host.ChooseNext(paths);
    dlg->UserClick(kIdAddFiles);
    ASSERT_EQ(List().GetCount(), kFiles);
    // The last entry is the one a cut-off choice would lose or shorten, so its full path is
    // compared as well as the count.
    EXPECT_EQ(dlg->EntryAt(kFiles - 1)->FullPath(), paths.back());
    EXPECT_EQ(IniValue("config", "lastdir"), dir.str());
    EXPECT_TRUE(host.messageBoxes().empty());
}

// One filter index serves all choosers: 2, confirmed in the BIOS chooser, is offered by the add
// chooser, and 1, confirmed there, is offered by the splash chooser.
TEST_F(ChoosersAndDropsTest, TheFilterOfTheLastConfirmedChoiceCarriesOver) {
    Start();
    host.ChooseNext({dir.write("bios.bin", 8, 'b')}, 2);
    dlg->UserClick(kIdBios1);
    host.CancelNext();
    dlg->UserClick(kIdAddFiles);
    EXPECT_EQ(host.choosers().back().filterIndex, 2);
    host.ChooseNext({Rom("a.ngp")}, 1);
    dlg->UserClick(kIdAddFiles);
    host.CancelNext();
    dlg->UserClick(kIdSplash);
    EXPECT_EQ(host.choosers().back().filterIndex, 1);
}

// A click on an unchecked box opens a chooser and stores the path; a click on a checked one clears
// the path without asking. The BIOS games box is enabled as long as either BIOS path is set.
TEST_F(ChoosersAndDropsTest, BoxesAreTiedToTheirPaths) {
    Start();
    host.ChooseNext({dir.write("sms.bin", 8, 'b')});
    dlg->UserClick(kIdBios1);
    EXPECT_TRUE(Checked(kIdBios1));
    EXPECT_EQ(dlg->bios1Path(), dir.file("sms.bin"));
    EXPECT_TRUE(Enabled(kIdBiosGames));
    dlg->UserClick(kIdBiosGames);

    dlg->UserClick(kIdBios1);  // a checked box forgets its file
    EXPECT_FALSE(Checked(kIdBios1));
    EXPECT_EQ(dlg->bios1Path(), "");
    // Neither BIOS is set at this point, so the dependent box is disabled, but its state survives
    // for when one is chosen again.
    EXPECT_FALSE(Enabled(kIdBiosGames));
    EXPECT_TRUE(Checked(kIdBiosGames)) << "its check mark is kept";

    host.ChooseNext({dir.write("gg.bin", 8, 'g')});
    dlg->UserClick(kIdBios2);
    EXPECT_TRUE(Enabled(kIdBiosGames));
    EXPECT_EQ(dlg->bios2Path(), dir.file("gg.bin"));

    host.ChooseNext({dir.write("s.raw", 76800, 's')});
    dlg->UserClick(kIdSplash);
    // The splash screen counts towards the total: 76,800 / 1024 = 75. Clearing it takes the figure
    // back to 0k.
    EXPECT_EQ(Text(kIdTotal), "75k");
    dlg->UserClick(kIdSplash);
    EXPECT_EQ(dlg->splashPath(), "");
    EXPECT_EQ(Text(kIdTotal), "0k");
}

// Mixes two folders in one drop, so a dialog that took the first file's folder for all of them
// would build wrong paths.
TEST_F(ChoosersAndDropsTest, EachDroppedFileComesFromItsOwnFolder) {
    Start();
    std::filesystem::create_directories(dir.file("one"));
    std::filesystem::create_directories(dir.file("two"));
    const std::string a = Rom("one/a.ngp"), b = Rom("two/b.ngp"), c = Rom("two/c.ngp");
    Rom("one/c.ngp", 300);  // a different file of the same name in the first folder
    const std::string odd = dir.write("one/readme.txt", 40, 't');
    // The name without a folder gets no row, while the .txt file does: the extension does not keep
    // a single dropped file out.
    EXPECT_TRUE(dlg->UserDropFiles(kIdRomList, {a, b, c, "nofolder.ngp", odd}));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "b", "c", "readme"}));
    for (int row = 0; row < List().GetCount(); ++row) {
        EXPECT_TRUE(std::filesystem::exists(dlg->EntryAt(row)->FullPath())) << row;
    }
    EXPECT_EQ(dlg->EntryAt(2)->FullPath(), JoinPath(dir.file("two"), "c.ngp"));
    // The decoy in the first folder has 300 bytes and would give 364, so the size shows which file
    // was opened.
    EXPECT_EQ(dlg->EntryAt(2)->size, 100 + 64) << "two/c.ngp, not one/c.ngp";
    // One shared string per folder of the drop.
    EXPECT_EQ(dlg->EntryAt(0)->directory, dlg->EntryAt(3)->directory);
    EXPECT_EQ(dlg->EntryAt(1)->directory, dlg->EntryAt(2)->directory);
    EXPECT_EQ(*dlg->EntryAt(1)->directory, dir.file("two"));
    EXPECT_EQ(IniValue("config", "lastdir"), dir.file("one"));
    ExpectInStep();
}

TEST_F(ChoosersAndDropsTest, AnEmptyDroppedFolderAddsNothingButBecomesTheLastFolder) {
    Start();
    std::filesystem::create_directories(dir.file("games/inner"));
    // The trailing separator is deliberate input: the message repeats the path as dropped, while
    // the stored folder is normalised. The drop counts as accepted although no row results.
    EXPECT_TRUE(dlg->UserDropFiles(kIdRomList, {dir.file("games/inner") + "/"}));
    EXPECT_EQ(List().GetCount(), 0);
    // Said as the command line says it, so a drop never adds nothing silently.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Left out folder " + dir.file("games/inner") +
                                                    "/: it holds no ROM or archive."}));
    EXPECT_EQ(IniValue("config", "lastdir"), FullPathName(dir.file("games/inner")))
        << "without the separator at its end";
}

#ifndef _WIN32
// A name from outside reaches the box escaped, as titles are, so it shows what it holds.
TEST_F(ChoosersAndDropsTest, NamesInBoxesAreEscaped) {
    Start();
    // The escape character makes the name unfit for a Windows file system, hence the platform
    // guard. The content is no valid archive, which is what makes the dialog show a box with the
    // name in it.
    const std::string broken = dir.write("bad\x1B[2J.zip", "PK nothing");
    EXPECT_TRUE(dlg->UserDropFiles(kIdRomList, {broken}));
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].find('\x1B'), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("bad\\u{001B}[2J.zip"), std::string::npos) << messages[0];
}
#endif

TEST_F(ChoosersAndDropsTest, OnlyTheListTakesDrops) {
    Start();
    const std::string a = Rom("a.ngp");
    // A valid ROM is offered to each control, so a refusal can only be due to the target. The
    // absent settings file shows that lastdir was left alone as well.
    for (const int id : {kIdTitle, kIdSave, kIdTotal, kIdRememberList}) {
        EXPECT_FALSE(dlg->UserDropFiles(id, {a})) << id;
    }
    EXPECT_EQ(List().GetCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(Ini()));
}

// Files, folders and archives given to the program come after the remembered list, as a
// drop of them would add them; relative ones are taken from the start folder.
TEST_F(ChoosersAndDropsTest, FilesGivenToTheProgramAreAddedAfterTheRememberedList) {
    const std::string kept = Rom("Kept.ngp");
    WriteIni("[config]\nsavelist=1\n[romlist]\ncount=1\n0=" + kept + "\n");
    Rom("Given.ngp");
    std::filesystem::create_directories(dir.file("set"));
    dir.write("set/Inner.ws", std::string(100, 'i'));
    dir.write("pack.zip", MakeZip({{"Packed.ngp", std::string(90, 'p')}}));
    // Start cannot be used here: the arguments have to be handed over between construction and
    // Create, which loads the remembered list and then adds them.
    dlg = std::make_unique<CBuilderDlg>(kAppName);
    dlg->AddAtStart({"Given.ngp", dir.file("set"), "pack.zip", "missing.ngp"});
    dlg->Create(host);
    // The folder contributes the file inside it and the archive its packed game, both at the
    // position of their argument.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Kept", "Given", "Inner", "Packed"}));
    EXPECT_EQ(dlg->EntryAt(1)->FullPath(), dir.file("Given.ngp"));
    EXPECT_EQ(IniValue("config", "lastdir"), dir.str()) << "as after a drop";
    // A name typed wrong is said, in the words of the command line.
    EXPECT_EQ(Messages(), std::vector<std::string>{"Left out ROM missing.ngp (" +
                                                   LeftOutReason(ErrnoCode(ENOENT)) + ")."});
    ExpectInStep();
}

}  // namespace
}  // namespace vantrel::test
