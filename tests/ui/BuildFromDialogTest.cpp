/*
 * Drives the builder dialog through its save button against a scripted host, then checks the image
 * on disk, the message boxes in order, the settings file and whether the dialog has ended. A
 * typical test puts files into a temporary folder, starts the dialog, adds rows, clears what that
 * setup recorded, and saves. The answer of a file chooser has to be queued before the click that
 * opens it. A build reads vantrel.gba from the folder of the chosen output, so a test that expects
 * an image writes that file first.
 */
#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

#include <cerrno>

#include "DialogFixture.h"
#include "image/ImageReader.h"
#include "platform/SystemError.h"

namespace vantrel::test {
namespace {

class BuildFromDialogTest : public DialogFixture {
  protected:
    // Starts with rows a, b, c and the emulator image in the test folder.
    void StartWithRows() {
        // Ten bytes are no multiple of four, so in a built image two NULs follow and the next part
        // starts at offset 12, the number the tests pass to Entries().
        dir.write("vantrel.gba", 10, 'E');
        Start();
        AddFiles({"a.ngp", "b.ngp", "c.ngp"});
        // Drops the request of the add-files chooser, so that a test counts choosers and boxes
        // from zero.
        host.ClearRecords();
    }
    void Save(const std::string& output) {
        // Queued first, because the click opens the chooser and takes the answer at once.
        host.ChooseNext({output});
        dlg->UserClick(kIdSave);
    }
    // The titles of the entries of an image, in order, with "BIOS" and the flags for a
    // BIOS entry; fails unless they end exactly at the end of the file.
    std::vector<std::string> Entries(const std::string& path, std::int64_t first) const {
        std::vector<std::string> titles;
        auto image = ImageReader::Open(path);
        // A file that does not open and a chain that does not read both end as nullopt, so one
        // check covers the two.
        const auto entries = image ? image->ReadEntries(first) : std::nullopt;
        // ADD_FAILURE() records the failure but does not leave the function; without the return,
        // the loop would dereference an empty optional.
        if (!entries) {
            ADD_FAILURE() << "no chain of entries from " << first << " to the end of " << path;
            return titles;
        }
        for (const ImageEntry& entry : *entries) {
            titles.push_back(entry.kind == EntryKind::kBios
                                 ? "BIOS" + std::to_string(entry.header.flags)
                                 : entry.header.title);
        }
        return titles;
    }
    // Needs at least one recorded box, as back() of an empty list is undefined.
    const MessageBoxRequest& LastMessage() const { return host.messageBoxes().back(); }
};

TEST_F(BuildFromDialogTest, NothingHappensWithAnEmptyListOrACancelledChooser) {
    Start();
    dlg->UserClick(kIdSave);
    EXPECT_TRUE(host.choosers().empty());
    AddFiles({"a.ngp"});
    host.CancelNext();
    dlg->UserClick(kIdSave);
    // One chooser from AddFiles() and one cancelled output chooser; the click on the empty list
    // added none.
    EXPECT_EQ(host.choosers().size(), 2u);
    EXPECT_TRUE(host.messageBoxes().empty());
    EXPECT_FALSE(dlg->ended());
}

TEST_F(BuildFromDialogTest, TheOutputChooser) {
    StartWithRows();
    // Cancelling is enough here, since the request is recorded whatever the answer is.
    host.CancelNext();
    dlg->UserClick(kIdSave);
    ASSERT_EQ(host.choosers().size(), 1u);
    const ChooserRequest& request = host.choosers()[0];
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.fileName, "NGP.GBA");
    EXPECT_EQ(request.title, "");
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].description, "*.GBA");
    EXPECT_EQ(request.filters[0].pattern, "*.GBA");
    EXPECT_EQ(request.filters[1].pattern, "*.*");
    EXPECT_EQ(request.defaultExtension, "GBA");
    EXPECT_EQ(request.initialFolder, dir.str());
    EXPECT_FALSE(request.overwritePrompt);
}

TEST_F(BuildFromDialogTest, ASuccessfulBuildWritesEverythingSaysDoneAndCloses) {
    StartWithRows();
    // 76797 bytes come to 76800 when rounded up to a multiple of four, so the build takes the file
    // and pads it with three bytes.
    const std::string splash = dir.write("s.raw", 76797, 'S');
    host.ChooseNext({splash});
    dlg->UserClick(kIdSplash);
    host.ChooseNext({dir.write("sms.bin", 8, '1')});
    dlg->UserClick(kIdBios1);
    host.ChooseNext({dir.write("gg.bin", 8, '2')});
    dlg->UserClick(kIdBios2);
    // This box is disabled until a BIOS is chosen, so it is clicked after the two BIOS files.
    dlg->UserClick(kIdBiosGames);
    dlg->UserSelectRow(kIdRomList, 1);
    dlg->UserClick(kIdPalTiming);  // pending in the column; the build stores it
    host.ClearRecords();

    Save(dir.file("out"));
    const std::string image = ReadFile(dir.file("out.GBA"));
    // Has to stop the test, because substr(12) of an empty string throws.
    ASSERT_FALSE(image.empty()) << "the default extension is added";
    EXPECT_EQ(image.substr(0, 12), std::string(10, 'E') + std::string(2, '\0'));
    EXPECT_EQ(image.substr(12, 76797), std::string(76797, 'S'));
    // The entries follow 12 bytes of padded emulator image and 76800 of padded splash. The BIOS
    // files come before the ROMs, and their flags tell them apart: 0 for kIdBios1, 4 for kIdBios2.
    EXPECT_EQ(Entries(dir.file("out.GBA"), 12 + 76800),
              (std::vector<std::string>{"BIOS0", "BIOS4", "a", "b", "c", "-- Empty --"}));
    EXPECT_EQ(dlg->EntryAt(1)->flags, kFlagPalTiming);

    ASSERT_EQ(host.messageBoxes().size(), 1u);
    EXPECT_EQ(LastMessage().text, "Done!");
    EXPECT_EQ(LastMessage().caption, "Vantrel");
    EXPECT_EQ(LastMessage().icon, MessageBoxIcon::kNone);
    EXPECT_TRUE(dlg->ended()) << "the posted close ran";
    EXPECT_EQ(IniValue("config", "splashfile"), splash);
    EXPECT_EQ(IniValue("config", "biosgames"), "1");
    // The build itself records the list; closing the dialog without one leaves [romlist] as it
    // was. Keys count from 0, so key 2 is the third row.
    EXPECT_EQ(IniValue("romlist", "count"), "3");
    EXPECT_EQ(IniValue("romlist", "2"), dir.file("c.ngp"));
    EXPECT_TRUE(std::filesystem::exists(dir.file("vantrel.gba")));
}

TEST_F(BuildFromDialogTest, EmulatorImageMissingStopsBeforeWriting) {
    StartWithRows();
    std::filesystem::create_directory(dir.file("elsewhere"));
    // The test folder does hold a vantrel.gba, so a lookup there instead of next to the output
    // would let this build succeed.
    Save(dir.file("elsewhere/NGP.GBA"));
    ASSERT_EQ(host.messageBoxes().size(), 1u);
    // Looked for in the folder of the chosen output, and why it did not open.
    EXPECT_EQ(LastMessage().text, "Can't open vantrel.gba\nin " + dir.file("elsewhere") + " (" +
                                      ErrorReason(ENOENT) + ")");
    EXPECT_EQ(LastMessage().caption, "Oh no!");
    EXPECT_EQ(LastMessage().icon, MessageBoxIcon::kError);
    EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere/NGP.GBA")));
    // Not even an unfinished or temporary file may be left.
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("elsewhere")));
    EXPECT_FALSE(dlg->ended());
}

TEST_F(BuildFromDialogTest, OutputThatCannotBeCreated) {
    StartWithRows();
    const std::string output = dir.file("missing-folder") + kPathSeparator + "NGP.GBA";
    // In a folder that does not exist vantrel.gba cannot be opened either, yet the box has to be
    // about the output.
    Save(output);
    ASSERT_EQ(host.messageBoxes().size(), 1u);
    EXPECT_EQ(LastMessage().text, "Can't write to " + output + ".\n(No such file or directory)");
    EXPECT_EQ(LastMessage().caption, kAppName);
    EXPECT_EQ(LastMessage().icon, MessageBoxIcon::kError);
    EXPECT_FALSE(dlg->ended());
}

TEST_F(BuildFromDialogTest, ALongListOfLeftOutFilesIsCutShort) {
    dir.write("vantrel.gba", 10, 'E');
    Start();
    // This file stays on disk, so the build has one ROM to write and finishes. It also shifts the
    // others: names[i + 1] is the file with number i.
    std::vector<std::string> names{"kept.ngp"};
    for (int i = 0; i < 20; ++i) {
        names.push_back("gone" + std::to_string(i) + ".ngp");
    }
    AddFiles(names);
    std::string wanted = "Done!\nLeft out, as they no longer open:";
    for (int i = 0; i < 20; ++i) {
        std::filesystem::remove(dir.file(names[i + 1]));
        // The box names the first 15 files in row order and only counts the rest: 20 - 15 = 5.
        if (i < 15) {
            wanted += "\n" + dir.file(names[i + 1]) + " (No such file or directory)";
        }
    }
    host.ClearRecords();
    Save(dir.file("NGP.GBA"));
    EXPECT_EQ(Messages(), std::vector<std::string>{wanted + "\n... and 5 more"});
}

TEST_F(BuildFromDialogTest, AListWhoseRomsAreAllGoneKeepsTheImageAndTheWindow) {
    dir.write("vantrel.gba", 10, 'E');
    dir.write("NGP.GBA", "a good image");
    Start();
    AddFiles({"a.ngp", "b.ngp"});
    std::filesystem::remove(dir.file("a.ngp"));
    std::filesystem::remove(dir.file("b.ngp"));
    host.ClearRecords();
    // With no ROM left to read, going on would replace a good image by one without games, so the
    // build stops with an error.
    Save(dir.file("NGP.GBA"));
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "Not written: none of the 2 ROMs of the list could be read.\n" +
                              dir.file("a.ngp") + " (No such file or directory)\n" +
                              dir.file("b.ngp") + " (No such file or directory)"});
    EXPECT_EQ(LastMessage().icon, MessageBoxIcon::kError);
    EXPECT_FALSE(dlg->ended());
    EXPECT_EQ(ReadFile(dir.file("NGP.GBA")), "a good image");
    EXPECT_EQ(List().GetCount(), 2) << "the rows stay, for when the files are back";
}

TEST_F(BuildFromDialogTest, TheSettingsFileIsNoOutput) {
    // Whether or not it exists yet: the close would write the settings into the image.
    for (const bool exists : {false, true}) {
        SCOPED_TRACE(exists ? "there" : "yet to be made");
        StartWithRows();
        if (!exists) {
            // Adding files remembers the chosen folder, which has already made the settings file,
            // so this pass has to remove it again.
            std::filesystem::remove(Ini());
        }
        const std::string before = exists ? ReadFile(Ini()) : "";
        Save(Ini());
        ASSERT_EQ(host.messageBoxes().size(), 1u);
        EXPECT_EQ(LastMessage().text, "Can't write to " + Ini() + ".\nIt is the settings file.");
        EXPECT_EQ(LastMessage().icon, MessageBoxIcon::kError);
        EXPECT_FALSE(dlg->ended());
        // The refused build neither creates the file nor deletes it.
        EXPECT_EQ(std::filesystem::exists(Ini()), exists);
        if (exists) {
            EXPECT_EQ(ReadFile(Ini()), before);
        }
        dlg.reset();
    }
}

TEST_F(BuildFromDialogTest, MissingPartsAreReportedAndForgotten) {
    // Two of the paths lead to files that do not exist, while the third value is a bare name
    // without a folder.
    WriteIni("[config]\nsmsbios=" + dir.file("gone-sms.bin") + "\nggbios=nofolder.bin\n" +
             "splashfile=" + dir.file("gone.raw") + "\nbiosgames=1\n");
    // The file is there, so what keeps it out of the image is the missing folder in its value.
    dir.write("nofolder.bin", 8, 'n');
    StartWithRows();
    std::filesystem::remove(dir.file("b.ngp"));
    Save(dir.file("NGP.GBA"));
    // The ROM that no longer opens is left out, and the box after "Done!" names it.
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"Can't open splash file.", "Can't open SMS BIOS.",
                                        "Done!\nLeft out, as they no longer open:\n" +
                                            dir.file("b.ngp") + " (No such file or directory)"}));
    EXPECT_EQ(host.messageBoxes()[0].caption, "Oh no!");
    // A warning, not an error: the build goes on without the part.
    EXPECT_EQ(host.messageBoxes()[0].icon, MessageBoxIcon::kWarning);
    // The BIOS without a folder is left out silently but still asks for the empty entry.
    EXPECT_EQ(Entries(dir.file("NGP.GBA"), 12),
              (std::vector<std::string>{"a", "c", "-- Empty --"}));
    EXPECT_TRUE(dlg->ended());
    // Paths that failed to open are stored as empty, while the value that was passed over without
    // a box is kept.
    EXPECT_EQ(IniValue("config", "splashfile"), "");
    EXPECT_EQ(IniValue("config", "smsbios"), "");
    EXPECT_EQ(IniValue("config", "ggbios"), "nofolder.bin");
    // Keys keep the row numbers, so the row left out leaves a gap at 1 below a count of 3. The
    // restart below has to read past that gap.
    EXPECT_EQ(IniValue("romlist", "count"), "3");
    EXPECT_EQ(IniValue("romlist", "1"), "<none>");
    EXPECT_EQ(IniValue("romlist", "2"), dir.file("c.ngp"));

    dlg.reset();
    Start();
    EXPECT_FALSE(Checked(kIdSplash));
    EXPECT_FALSE(Checked(kIdBios1));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "c"}));
}

TEST_F(BuildFromDialogTest, SplashOfTheWrongSizeIsSkippedAndKept) {
    StartWithRows();
    // One byte more than a splash holds; rounded up to a multiple of four it would be 76804.
    const std::string splash = dir.write("s.raw", 76801, 'S');
    host.ChooseNext({splash});
    dlg->UserClick(kIdSplash);
    host.ClearRecords();
    Save(dir.file("NGP.GBA"));
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"Skipping splash screen.\n(wrong format)", "Done!"}));
    // Starting at 12 shows that no space was left for the skipped splash.
    EXPECT_EQ(Entries(dir.file("NGP.GBA"), 12), (std::vector<std::string>{"a", "b", "c"}));
    // Unlike the path of a missing file, this one is not forgotten.
    EXPECT_EQ(IniValue("config", "splashfile"), splash);
}

TEST_F(BuildFromDialogTest, RememberListOffRecordsNothing) {
    StartWithRows();
    // The box is checked by default, so this click clears it.
    dlg->UserClick(kIdRememberList);
    Save(dir.file("NGP.GBA"));
    EXPECT_TRUE(dlg->ended());
    EXPECT_EQ(IniValue("romlist", "count"), "<none>");
    EXPECT_EQ(IniValue("config", "savelist"), "0");
}

TEST_F(BuildFromDialogTest, AnInputIsNeverChosenAsTheOutput) {
    StartWithRows();
    std::vector<std::string> outputs = {dir.file("vantrel.gba")};
    // MinGW's std::filesystem makes no links.
    std::error_code linkError;
    // The link has a path of its own but leads to a ROM of the list, so comparing path texts would
    // not catch it. With the error code, a failure throws nothing and just drops this case.
    std::filesystem::create_symlink(dir.file("b.ngp"), dir.file("link.gba"), linkError);
    if (!linkError) {
        outputs.push_back(dir.file("link.gba"));
    }
    const std::string before = ReadFile(dir.file("b.ngp"));
    for (const std::string& output : outputs) {
        host.ClearRecords();
        Save(output);
        ASSERT_EQ(host.messageBoxes().size(), 1u) << output;
        EXPECT_EQ(LastMessage().icon, MessageBoxIcon::kError);
        EXPECT_NE(LastMessage().text.find(output), std::string::npos);
        EXPECT_FALSE(dlg->ended());
    }
    EXPECT_EQ(ReadFile(dir.file("vantrel.gba")), std::string(10, 'E'));
    EXPECT_EQ(ReadFile(dir.file("b.ngp")), before);
}

// Windows file names can neither end in a blank nor hold a quote.
#ifndef _WIN32
TEST_F(BuildFromDialogTest, PathsWithBlanksAndQuotesComeBackAfterARestart) {
    dir.write("vantrel.gba", 10, 'E');
    Start();
    // Reading the settings trims blanks at the end of a value and treats quotes specially, so
    // these names come back whole only if writing them allows for that.
    AddFiles({"trailing blank.ngp ", "\"quoted\""});
    const std::string splash = dir.write(" splash.raw ", 76800, 'S');
    host.ChooseNext({splash});
    dlg->UserClick(kIdSplash);
    Save(dir.file("NGP.GBA"));
    ASSERT_TRUE(dlg->ended());

    // A new dialog has only the settings file to restore from.
    dlg.reset();
    Start();
    ASSERT_EQ(List().GetCount(), 2);
    EXPECT_EQ(dlg->EntryAt(0)->FullPath(), dir.file("trailing blank.ngp "));
    EXPECT_EQ(dlg->EntryAt(1)->FullPath(), dir.file("\"quoted\""));
    EXPECT_EQ(dlg->splashPath(), splash);
}
#endif

TEST_F(BuildFromDialogTest, ASettingsFileThatCannotBeWrittenIsReportedOnce) {
    // A folder in its place: every write fails, for root too.
    std::filesystem::create_directory(Ini());
    dir.write("vantrel.gba", 10, 'E');
    Start();
    AddFiles({"a.ngp"});        // the chosen folder is not remembered: the first failure
    Save(dir.file("NGP.GBA"));  // nor is the list, nor the options at the close
    const std::vector<std::string> messages = Messages();
    // One box for the failed read at the start, one for the first failed write, and the last for
    // the build. The later failed writes add none.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_TRUE(messages[0].starts_with("Can't read " + Ini() + ".\n(")) << messages[0];
    // With the system's reason.
    EXPECT_TRUE(messages[1].starts_with("Can't write to " + Ini() + ".\n(")) << messages[1];
    EXPECT_TRUE(messages[1].ends_with(")")) << messages[1];
    EXPECT_EQ(messages[2], "Done!");
    EXPECT_EQ(host.messageBoxes()[1].icon, MessageBoxIcon::kWarning);
    EXPECT_TRUE(dlg->ended());
}

// Windows has no file-size limit to make a write fail part way.
#ifndef _WIN32
TEST_F(BuildFromDialogTest, AFailedWriteKeepsTheEarlierFileAndTheWindow) {
    StartWithRows();
    dir.write("big.ngp", 200'000, 'B');
    AddFiles({"big.ngp"});
    dir.write("NGP.GBA", "earlier image");
    host.ClearRecords();

    // Writing past the limit raises SIGXFSZ, which by default ends the process; when it is
    // ignored, the write fails with an error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered, because a process without privileges could not raise the
    // hard one again. At 100,000 bytes the 200,000 of big.ngp cannot fit.
    small.rlim_cur = 100'000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Save(dir.file("NGP.GBA"));
    // Restored before the first check, since a failing ASSERT returns and would leave the limit on
    // the tests that follow.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);

    ASSERT_EQ(host.messageBoxes().size(), 1u);
    EXPECT_EQ(LastMessage().icon, MessageBoxIcon::kError);
    // rfind() from position 0 matches only at the very start, so the system's reason after it is
    // left open.
    EXPECT_EQ(LastMessage().text.rfind("Can't write to " + dir.file("NGP.GBA") + ".", 0), 0u);
    EXPECT_FALSE(dlg->ended());
    EXPECT_EQ(ReadFile(dir.file("NGP.GBA")), "earlier image");
    // The list is recorded only once the image is written.
    EXPECT_EQ(IniValue("romlist", "count"), "<none>");
    for (const auto& file : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(file.path().filename().string().find(".tmp"), std::string::npos) << file.path();
    }
}
#endif

}  // namespace
}  // namespace vantrel::test
