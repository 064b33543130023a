/*
 * Drives the dialog's save button with images below, at and above kCartridgeLimit, and reads back
 * the message boxes, the written files, the settings and the gauge. Sizes are set with resize_file
 * on empty files, so 32 MiB cases need no data written. Each game counts as its file size plus a
 * 64-byte header, and the emulator image is added once per output. Answers and chosen paths are
 * queued on the host before the click that consumes them, because the click runs the whole save.
 * Box positions in the host's record are part of what is checked, so a stray message breaks a
 * test.
 */
#include "DialogFixture.h"
#include "image/CartridgeLimit.h"
#include "platform/SystemError.h"
#include "window/GaugeControl.h"

namespace vantrel::test {
namespace {

// Both helpers work in the fixture's temporary folder: StartWithRoom prepares a save that is one
// click away, and Files takes the listing that shows whether a refused save left something behind.
class CartridgeLimitTest : public DialogFixture {
  protected:
    // An emulator image that leaves `room` bytes below the limit (sparse: nothing to write).
    void StartWithRoom(std::int64_t room) {
        // The splash path names a file that is not created, so measuring the image for a save
        // raises one warning ahead of any question about size.
        WriteIni("[config]\nsplashfile=" + dir.file("gone.raw") + "\n");
        dir.write("vantrel.gba", "");
        // The single game takes 164 bytes, so a room of 100 gives an image 64 bytes over the
        // limit, and a room of 164 fills it exactly.
        std::filesystem::resize_file(dir.file("vantrel.gba"),
                                     static_cast<std::uintmax_t>(kCartridgeLimit - room));
        Start();
        AddFiles({"a.ngp"});  // 100 bytes and a header: 164
        // Drops what the start and the add recorded, so index 0 of the message boxes belongs to
        // the save under test.
        host.ClearRecords();
        // Existing content at the output path lets a test tell an untouched file from a replaced
        // one.
        dir.write("NGP.GBA", "earlier image");
        host.ChooseNext({dir.file("NGP.GBA")});
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& file : std::filesystem::directory_iterator(dir.path())) {
            names.push_back(file.path().filename().string());
        }
        // directory_iterator gives no defined order, so two listings can be compared only once
        // sorted.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(CartridgeLimitTest, ALargerImageIsWrittenOnlyAfterYes) {
    // Refusal runs first and acceptance second in the same folder. StartWithRoom rewrites the
    // settings, the emulator image and the old output, so the splash path dropped in the first
    // pass is back for the second.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        StartWithRoom(100);
        // Taken after the setup and before the click, so a temporary file from the refused save
        // would show up as a difference.
        const auto before = Files();
        host.AnswerNext(yes);
        dlg->UserClick(kIdSave);

        // The warning that arose while measuring comes first, then the question.
        ASSERT_GE(host.messageBoxes().size(), 2u);
        EXPECT_EQ(host.messageBoxes()[0].text, "Can't open splash file.");
        const MessageBoxRequest& question = host.messageBoxes()[1];
        EXPECT_EQ(question.buttons, MessageBoxButtons::kYesNo);
        EXPECT_EQ(question.icon, MessageBoxIcon::kWarning);
        // The emulator image has 33,554,432 - 100 = 33,554,332 bytes; adding 164 for the game
        // gives 33,554,496, which is 64 over.
        EXPECT_EQ(question.text,
                  "The image is 33,554,496 bytes, more than the 33,554,432 bytes (32\u00A0MiB) "
                  "the console can address: what lies beyond cannot be reached.\nWrite it "
                  "anyway?");
        if (yes) {
            EXPECT_EQ(Messages().back(), "Done!");
            EXPECT_EQ(host.messageBoxes().size(), 3u) << "the warning is not shown twice";
            EXPECT_TRUE(dlg->ended());
            EXPECT_EQ(std::filesystem::file_size(dir.file("NGP.GBA")), kCartridgeLimit - 100 + 164);
        } else {
            EXPECT_EQ(host.messageBoxes().size(), 2u) << "nothing after the question";
            EXPECT_FALSE(Checked(kIdSplash)) << "the missing splash file is forgotten";
            EXPECT_FALSE(dlg->ended());
            EXPECT_EQ(ReadFile(dir.file("NGP.GBA")), "earlier image");
            EXPECT_EQ(Files(), before) << "no temporary file left";
            // The settings file exists but has no romlist section, so the fallback text proves
            // that a refused save did not store the list.
            EXPECT_EQ(IniValue("romlist", "count"), "<none>");
        }
        // Destroys the old dialog before its folder is prepared again; Start alone would construct
        // the new one while the old still lived.
        dlg.reset();
        host.ClearRecords();
    }
}

// Three games of 12 MiB go through the gauge and then a split save, with a fourth that fits no
// cartridge. The gauge is read after each add, so the steps from empty to 75% to overfull depend
// on this order of adds.
TEST_F(CartridgeLimitTest, SplitWritesOneImagePerCartridgeAndRemembersTheWholeList) {
    WriteIni("[config]\nsavelist=1\n");
    dir.write("vantrel.gba", 1000, 'E');
    // Sparse games of 12 MiB: two fit a cartridge, the third does not.
    for (const char* name : {"a.ngp", "b.ngp", "c.ngp"}) {
        dir.write(name, "");
        std::filesystem::resize_file(dir.file(name), 12 * 1024 * 1024);
    }
    Start();
    const auto& gauge = dlg->Item<GaugeControl>(kIdGauge);
    EXPECT_EQ(gauge.Fill(), 0);
    EXPECT_TRUE(gauge.Labels().empty()) << "no figure for an empty list";
    AddFiles({"a.ngp", "b.ngp"});
    // Two games take 2 * 12,582,976 = 25,165,952 bytes, just over three quarters of the limit. The
    // labels run from the longest wording to the shortest.
    EXPECT_EQ(gauge.Labels(), (std::vector<std::string>{"75% of 32 MiB", "75%"}));
    EXPECT_EQ(gauge.Fill(), 750);
    EXPECT_FALSE(gauge.Warning());
    AddFiles({"c.ngp"});
    // Three games come to a little over 112.5%, shown as 112%, so the figure is cut and not
    // rounded.
    EXPECT_EQ(gauge.Labels(), (std::vector<std::string>{"112% of 32 MiB, 2 cartridges",
                                                        "112%, 2 cartridges", "112%"}));
    // On the scale that gives 750 for 75% this list would reach 1125; the bar stops at its full
    // range and the warning state carries the rest.
    EXPECT_EQ(gauge.Fill(), kGaugeRange);
    EXPECT_TRUE(gauge.Warning());
    dir.write("huge.ngp", "");
    // The file alone equals the limit, so with its header it exceeds a cartridge even before the
    // emulator image is counted.
    std::filesystem::resize_file(dir.file("huge.ngp"), kCartridgeLimit);
    AddFiles({"huge.ngp"});
    host.ClearRecords();
    host.ChooseNext({dir.file("NGP.GBA")});
    host.AnswerNextSplit(SplitAnswer::kSplit);
    dlg->UserClick(kIdSave);

    ASSERT_EQ(host.messageBoxes().size(), 2u);
    const MessageBoxRequest& question = host.messageBoxes()[0];
    EXPECT_EQ(question.buttons, MessageBoxButtons::kYesSplitNo);
    EXPECT_NE(question.text.find("\n\"Split\" writes 2 images instead, each one cartridge."),
              std::string::npos)
        << question.text;
    // Each part carries its own 1000-byte emulator image: 1000 + 2 * 12,582,976 = 25,166,952 for
    // the first, and 1000 + 12,582,976 = 12,583,976 for the second.
    EXPECT_EQ(host.messageBoxes()[1].text,
              "Done!\nNGP-1.GBA: 2 games, 25,166,952 bytes\nNGP-2.GBA: 1 game, 12,583,976 "
              "bytes\nLeft out, as they fit no cartridge:\n" +
                  dir.file("huge.ngp") + " (too large for a cartridge of 33,554,432 bytes)");
    EXPECT_TRUE(dlg->ended());
    // A split writes numbered names derived from the chosen one; the chosen name itself is not
    // created.
    EXPECT_FALSE(std::filesystem::exists(dir.file("NGP.GBA")));
    EXPECT_EQ(std::filesystem::file_size(dir.file("NGP-2.GBA")), 12583976u);
    // The list is remembered whole.
    EXPECT_EQ(IniValue("romlist", "count"), "4");
    // Row 3 is the game that went into no image: being left out of the build does not remove it
    // from the stored list.
    EXPECT_EQ(IniValue("romlist", "3"), dir.file("huge.ngp"));
}

// At 20 MiB each, two games need about 40 MiB, so each gets its own image and the split writes
// NGP-1 and NGP-2. The NGP-3 file already present carries on the numbering and would be taken for
// a third part.
TEST_F(CartridgeLimitTest, ASplitNamesTheImagesOfAnEarlierSplitLeftBesideItsOwn) {
    dir.write("vantrel.gba", 1000, 'E');
    for (const char* name : {"a.ngp", "b.ngp"}) {
        dir.write(name, "");
        std::filesystem::resize_file(dir.file(name), 20 * 1024 * 1024);
    }
    dir.write("NGP-3.GBA", "an earlier build's third image");
    Start();
    AddFiles({"a.ngp", "b.ngp"});
    host.ClearRecords();
    host.ChooseNext({dir.file("NGP.GBA")});
    host.AnswerNextSplit(SplitAnswer::kSplit);
    dlg->UserClick(kIdSave);

    // The split question is box 0, the warning about the leftover box 1 and the closing report box
    // 2.
    ASSERT_EQ(host.messageBoxes().size(), 3u);
    EXPECT_EQ(host.messageBoxes()[1].text,
              "Warning: " + dir.file("NGP-3.GBA") +
                  " is not an image of this build, which wrote 2; inspect counts it into the "
                  "set (\"part 1 of 3\") until it is removed.");
    EXPECT_EQ(host.messageBoxes()[2].text.substr(0, 5), "Done!");
    // The leftover is reported but neither deleted nor overwritten.
    EXPECT_EQ(ReadFile(dir.file("NGP-3.GBA")), "an earlier build's third image");
}

// Checks the boundary itself: with room for exactly 164 bytes the image equals the limit, which
// still counts as fitting. No answer is queued, and the full list of messages shows that no
// question came.
TEST_F(CartridgeLimitTest, AnImageThatFitsIsNotQuestioned) {
    StartWithRoom(164);
    dlg->UserClick(kIdSave);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Can't open splash file.", "Done!"}));
    EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(dir.file("NGP.GBA"))),
              kCartridgeLimit);
}

TEST_F(CartridgeLimitTest, TheQuestionCountsOnlyTheROMsStillThere) {
    dir.write("vantrel.gba", "");
    std::filesystem::resize_file(dir.file("vantrel.gba"),
                                 static_cast<std::uintmax_t>(kCartridgeLimit - 500));
    Rom("b.ngp", 1000);
    Start();
    AddFiles({"a.ngp", "b.ngp"});  // 164 and 1064: over the limit as added
    // Deleted after the add and before the click, so the row is still in the list when the save
    // finds the file gone.
    std::filesystem::remove(dir.file("b.ngp"));
    host.ChooseNext({dir.file("NGP.GBA")});
    dlg->UserClick(kIdSave);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Done!\nLeft out, as they no longer open:\n" +
                                                    dir.file("b.ngp") + " (" +
                                                    LeftOutReason(ErrnoCode(ENOENT)) + ")"}))
        << "no question for bytes that are not there";
}

TEST_F(CartridgeLimitTest, TheGaugeSaysWhenNoGameFitsACartridge) {
    dir.write("huge.ngp", "");
    std::filesystem::resize_file(dir.file("huge.ngp"), kCartridgeLimit);
    Start();
    AddFiles({"huge.ngp"});
    const auto& gauge = dlg->Item<GaugeControl>(kIdGauge);
    // The header puts the game 64 bytes over the limit, which still reads as 100% after cutting.
    // The warning state therefore has to come from the byte count, not from the percentage shown.
    EXPECT_EQ(gauge.Labels(),
              (std::vector<std::string>{"100% of 32 MiB, no game fits a cartridge", "100%"}));
    EXPECT_TRUE(gauge.Warning());
}

}  // namespace
}  // namespace vantrel::test
