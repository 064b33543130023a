/*
 * Checks that ROMs inside folders, ZIP archives and gzip files behave in the dialog's list as
 * loose files do, from the drop through the saved settings to the built image. Each test writes
 * its files into the fixture's folder, starts the dialog, acts as the user and compares rows,
 * settings, messages or image bytes.
 */
#include "ArchiveMaker.h"
#include "DialogFixture.h"

namespace vantrel::test {
namespace {

class ArchiveRowsTest : public DialogFixture {
  protected:
    // Sixteen filler bytes, then the seed, then padding up to `size`: Bytes("g9", 90) is 16 + 2 +
    // 72. A size below 16 plus the seed's length would cut the seed and make different ROMs alike.
    std::string Bytes(const std::string& seed, std::size_t size) const {
        std::string bytes = std::string(16, 'h') + seed;
        bytes.resize(size, 'r');
        return bytes;
    }
    // The answer is queued before the click, because the chooser opens while the click is handled.
    void Save() {
        host.ChooseNext({dir.file("NGP.GBA")});
        dlg->UserClick(kIdSave);
        ASSERT_TRUE(dlg->ended());
    }
    std::string Image() const { return ReadFile(dir.file("NGP.GBA")); }
};

TEST_F(ArchiveRowsTest, DroppedFoldersAndArchivesGiveTheirRomsInOrder) {
    // The numbers and the mixed case test the sorting: comparing plain bytes would put "Game 10"
    // before "game 9".
    dir.write("roms/Game 10.ngp", Bytes("g10", 90));
    dir.write("roms/game 9.ngp", Bytes("g9", 90));
    dir.write("roms/notes.txt", "not offered");
    // "Two" is stored ahead of "One", and the rows are expected in that order, so an archive's
    // entries are not sorted as a folder's files are.
    dir.write("roms/Sub/Pair.zip",
              MakeZip({{"Two.ngp", Bytes("two", 70)}, {"One.ws", Bytes("one", 80)}}));
    dir.write("roms/Sub/Broken.zip", "PK nothing");
    const std::string loose = Rom("loose.ngp");
    Start();
    EXPECT_TRUE(dlg->UserDropFiles(kIdRomList, {dir.file("roms"), loose}));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"game 9", "Game 10", "Two", "One", "loose"}));
    EXPECT_EQ(IniValue("config", "lastdir"), dir.file("roms")) << "the folder itself";
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"Left out " +
                                        JoinPath(JoinPath(dir.file("roms"), "Sub"), "Broken.zip") +
                                        ": it is not a ZIP archive, or its end is "
                                        "damaged."}));
    EXPECT_EQ(host.messageBoxes()[0].caption, "Oh no!");
    ExpectInStep();

    host.ChooseNext({dir.file("roms/Sub/Pair.zip")});
    dlg->UserClick(kIdAddFiles);
    EXPECT_EQ(host.choosers().back().filters[0].pattern, "*.NGP;*.WS;*.GG;*.ZIP;*.GZ");
    // The five rows from the drop plus the two in Pair.zip; ROMs already listed are added again.
    EXPECT_EQ(List().GetCount(), 7) << "the chooser's archive too";
}

TEST_F(ArchiveRowsTest, AnImageFromArchivesIsTheImageFromTheUnpackedRoms) {
    const std::string a = Bytes("alpha", 4001), b = Bytes("beta", 64), c = Bytes("gamma", 999);
    dir.write("vantrel.gba", 1001, 'E');
    dir.write("set.zip",
              MakeZip({{"Alpha.ngp", a}, {"read.me", "x"}, {"sub/Beta.gg", b, false}}, true));
    dir.write("Gamma_(J).ngp.gz", MakeGzip(c));
    Start();
    dlg->UserDropFiles(kIdRomList, {dir.file("set.zip"), dir.file("Gamma_(J).ngp.gz")});
    ASSERT_EQ(Rows(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    Save();
    const std::string fromArchives = Image();
    EXPECT_EQ(IniValue("romlist", "0"), dir.file("set.zip") + "|Alpha.ngp");
    EXPECT_EQ(IniValue("romlist", "1"), dir.file("set.zip") + "|sub/Beta.gg");
    EXPECT_EQ(IniValue("romlist", "2"), dir.file("Gamma_(J).ngp.gz"));

    // The list comes back at the next start; the build then is the same again.
    dlg.reset();
    // The list now comes from the settings file alone, as nothing is dropped before the second
    // build.
    Start();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    Save();
    EXPECT_EQ(Image(), fromArchives);

    dlg.reset();
    // Without this the saved three rows would come back and the drop would make six.
    std::filesystem::remove(Ini());
    Start();
    // The paths are listed in the order of the archive rows, since the images can match only if
    // the ROMs follow in the same order.
    dlg->UserDropFiles(kIdRomList, {dir.write("u/Alpha.ngp", a), dir.write("u/Beta.gg", b),
                                    dir.write("u/Gamma_(J).ngp", c)});
    Save();
    EXPECT_EQ(Image(), fromArchives) << "byte for byte";
}

TEST_F(ArchiveRowsTest, RelativeArchiveRowsStayAsTheyWereWritten) {
    dir.write("vantrel.gba", 1001, 'E');
    dir.write("roms/set.zip", MakeZip({{"A.ngp", Bytes("a", 90)}, {"B.ngp", Bytes("b", 90)}}));
    dir.write("roms/One.ngp.gz", MakeGzip(Bytes("one", 90)));
    WriteIni("[config]\nsavelist=1\n[romlist]\ncount=2\n0=roms/set.zip|B.ngp\n1=roms/One.ngp.gz\n");
    Start();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"B", "One"}));
    Save();
    // The rows keep their relative form through a save, where dropped files are stored with their
    // full path.
    EXPECT_EQ(IniValue("romlist", "0"), "roms/set.zip|B.ngp");
    EXPECT_EQ(IniValue("romlist", "1"), "roms/One.ngp.gz");
}

TEST_F(ArchiveRowsTest, AnArchiveThatChangedFailsTheBuild) {
    dir.write("vantrel.gba", 1001, 'E');
    const std::string zip = dir.write("set.zip", MakeZip({{"Alpha.ngp", Bytes("alpha", 500)}}));
    Start();
    dlg->UserDropFiles(kIdRomList, {zip});
    // Rewritten after the row was added, under the same names, so the damage can only come to
    // light when the build reads the archive again.
    dir.write("set.zip", MakeZip({{"Alpha.ngp", Bytes("alpha", 500), true, 0, {}, {}, 7}}));
    host.ChooseNext({dir.file("NGP.GBA")});
    dlg->UserClick(kIdSave);
    EXPECT_FALSE(dlg->ended());
    // The failed build leaves no image file behind, and the dialog stays open.
    EXPECT_FALSE(std::filesystem::exists(dir.file("NGP.GBA")));
    EXPECT_EQ(Messages().back(),
              "Can't read " + zip + "|Alpha.ngp.\n(its data is damaged (the CRC does not match))");
}

}  // namespace
}  // namespace vantrel::test
