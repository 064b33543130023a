/*
 * Builds the same games twice, once by acting in the dialog under a headless host and once by
 * running the command line program, and compares the two images. Each case pairs the steps in the
 * window with the matching arguments and gets a fresh folder. The window builds first; then the
 * settings file is put back as it was, and the program runs on the same inputs.
 */
#include <functional>

#include "ArchiveMaker.h"
#include "DialogFixture.h"
#include "RunProgram.h"
#include "image/ImageWriter.h"
#include "romlist/RomEntry.h"
#include "settings/GamesSection.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

// The window and the command line are two ways to fill one compilation: the same inputs
// give the same image, byte for byte.
class SameImageTest : public DialogFixture {};

// What a user does in the window.
struct User {
    CBuilderDlg& dlg;
    HeadlessHost& host;

    void Choose(const std::vector<std::string>& paths) const {
        // The answer is queued before the click, because the click is what asks for the files.
        host.ChooseNext(paths);
        dlg.UserClick(kIdAddFiles);
    }
    void Option(int id, const std::string& path) const {
        host.ChooseNext({path});
        dlg.UserClick(id);
    }
};

struct Case {
    const char* name;
    std::function<void(const TempDir& at)> files;
    std::function<void(const User& user, const TempDir& at)> window;
    std::vector<std::string> arguments;
};

// Bytes that make each file a game of its own.
std::string Game(const std::string& name, std::size_t size = 300) {
    std::string bytes(16, 'h');
    bytes += name;
    // Fills up to the size with the length of the name: a.ngp gives 16 bytes of 'h', 5 of name and
    // 279 of value 5. Names of equal length still differ by the name itself.
    bytes.resize(size, static_cast<char>(name.size()));
    return bytes;
}

TEST_F(SameImageTest, TheWindowAndTheCommandLineBuildTheSameBytes) {
    const auto games = [](const TempDir& at) {
        at.write("a.ngp", Game("a.ngp"));
        at.write("b.gg", Game("b.gg", 513));
        at.write("roms/1.ngp", Game("1.ngp"));
        at.write("roms/sub/2.WS", Game("2.WS"));
        at.write("roms/notes.txt", "no ROM");
        at.write("games.zip", MakeZip({{"m1.ngp", Game("m1.ngp")},
                                       {"readme.txt", "no ROM"},
                                       {"dir/m2.ngp", Game("m2.ngp", 1001), false}}));
        at.write("splash.raw", kSplashSize, 'S');
        at.write("sms.bin", Game("sms.bin", 4096));
        at.write("gg.bin", Game("gg.bin", 2048));
    };
    const Case cases[] = {
        {"files",
         games,
         [](const User& t, const TempDir& at) {
             t.Choose({at.file("a.ngp"), at.file("b.gg")});
         },
         {"a.ngp", "b.gg"}},
        {"a folder, sorted",
         games,
         [](const User& t, const TempDir& at) {
             t.dlg.UserDropFiles(kIdRomList, {at.file("roms") + "/"});
             t.Choose({at.file("a.ngp")});
             t.dlg.UserClick(kIdSort);
         },
         {"--sort", "roms/", "a.ngp"}},
        {"an archive",
         games,
         [](const User& t, const TempDir& at) {
             t.Choose({at.file("games.zip"), at.file("a.ngp")});
         },
         {"games.zip", "a.ngp"}},
        {"splash and BIOS",
         games,
         [](const User& t, const TempDir& at) {
             t.dlg.UserClick(kIdTogglePanel);
             t.Option(kIdSplash, at.file("splash.raw"));
             t.Option(kIdBios1, at.file("sms.bin"));
             t.Option(kIdBios2, at.file("gg.bin"));
             // Has to follow the BIOS choices: the button is off while no BIOS is chosen, and a
             // click on a disabled control does nothing.
             t.dlg.UserClick(kIdBiosGames);
             t.Choose({at.file("b.gg")});
         },
         {"--splash", "splash.raw", "--sms-bios", "sms.bin", "--gg-bios", "gg.bin", "--bios-games",
          "b.gg"}},
        {"the remembered list",
         [games](const TempDir& at) {
             // The files come first, since the key under [games] is made from the crc of a.ngp as
             // read from disk.
             games(at);
             const auto a = CreateRomEntry(std::make_shared<const std::string>(at.str()), "a.ngp",
                                           RememberedSettings());
             ASSERT_TRUE(a);
             // Entries 2 and 4 name files that were not written, and entry 3 leads back to b.gg
             // through two parent steps. The window gets its whole list from here, so its steps
             // are empty.
             at.write("NGP.ini",
                      "[config]\nsplashfile=.\\splash.raw\nggbios=gg.bin\n"
                      "smsbios=./sms.bin\nbiosgames=1\n[romlist]\ncount=5\n"
                      "0=.\\a.ngp\n1=./games.zip|dir/m2.ngp\n2=gone\\x.ngp\n"
                      "3=roms/sub/../../b.gg\n4=NoFolder.ngp\n[games]\n" +
                          GameKey(a->crc) + "=5,300,\"Alpha %25\"\n");
         },
         [](const User&, const TempDir&) {},
         {"--ini", "NGP.ini"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir folder;
        folder.write("vantrel.gba", 1001, 'E');
        c.files(folder);
        const std::string settings =
            fs::exists(folder.path() / "NGP.ini") ? ReadFile(folder.file("NGP.ini")) : "";
        fs::current_path(folder.path());
        host.ClearRecords();
        Start();
        c.window(User{*dlg, host}, folder);
        host.ChooseNext({folder.file("window.gba")});
        dlg->UserClick(kIdSave);
        ASSERT_TRUE(dlg->ended()) << testing::PrintToString(Messages());
        dlg.reset();
        // Leaves the case's folder before it is deleted at the end of the loop body; some systems
        // refuse to remove the current directory.
        fs::current_path(dir.path());

        // The command line reads the settings file as the window found it.
        if (!settings.empty()) {
            folder.write("NGP.ini", settings);
        }
        std::vector<std::string> words = {VANTREL_CLI, "build", "-o", "cli.gba"};
        words.insert(words.end(), c.arguments.begin(), c.arguments.end());
        const Outcome run = RunProgram(folder.str(), words);
        ASSERT_EQ(run.code, 0) << run.err;
        const std::string image = ReadFile(folder.file("window.gba"));
        // The program file alone is 1001 bytes, so two images without any games in them can't pass
        // as equal.
        EXPECT_GT(image.size(), 1001u + 64u);
        // Compared inside EXPECT_TRUE so that a failure prints two sizes and not two whole binary
        // images.
        EXPECT_TRUE(image == ReadFile(folder.file("cli.gba")))
            << image.size() << " bytes against " << ReadFile(folder.file("cli.gba")).size();
    }
}

}  // namespace
}  // namespace vantrel::test
