// vantrel-cli with the images of a split build: extracted into one folder, and the parts
// of an earlier build that a split leaves beside its images.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "TempDir.h"

namespace vantrel::test {
namespace {

// Two games a cartridge beside the emulator, the splash screen and the SMS BIOS.
constexpr char kSplitSize[] = "101500";
constexpr std::size_t kSplashBytes = 76800;

Outcome Cli(const std::string& folder, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), VANTREL_CLI);
    return RunProgram(folder, arguments);
}

// NGP.ini as read on either system: lines end in "\n", paths use '/'.
std::string IniText(const std::filesystem::path& path) {
    std::string text;
    for (const char c : ReadFile(path)) {
        if (c != '\r') {
            text += c == '\\' ? '/' : c;
        }
    }
    return text;
}

// A folder with the emulator, a splash screen, an SMS BIOS and games: two called "Same"
// from two folders, which the split puts into its first and its last image.
struct Games : TempDir {
    Games() {
        write("vantrel.gba", 1001, 'E');
        std::string splash(kSplashBytes, '\0');
        for (std::size_t i = 0; i < splash.size(); ++i) {
            splash[i] = static_cast<char>((i * 7) & 0x7F);
        }
        write("splash.raw", splash);
        write("bios.sms", 1000, 'B');
        for (const char* name : {"u/Same", "Beta", "Gamma", "Delta", "v/Same"}) {
            write(std::string(name) + ".ngp", std::string(3000, name[0]));
        }
    }

    Outcome Split(const std::string& output, std::vector<std::string> games) const {
        std::vector<std::string> arguments = {
            "build",      "--split",  "--split-size", kSplitSize, "--splash", "splash.raw",
            "--sms-bios", "bios.sms", "--bios-games", "-o",       output};
        arguments.insert(arguments.end(), games.begin(), games.end());
        return Cli(str(), arguments);
    }
    Outcome SplitAll() const {
        return Split("S.GBA", {"u/Same.ngp", "Beta.ngp", "Gamma.ngp", "Delta.ngp", "v/Same.ngp"});
    }
};

TEST(CliPartsTest, ThePartsOfASplitComeBackAsOneListThatBuildsTheSameImages) {
    Games dir;
    const Outcome split = dir.SplitAll();
    ASSERT_EQ(split.code, 0) << split.err;
    ASSERT_EQ(split.out.substr(0, 25), "S-1.GBA: 2 games, 101,444") << split.out;

    // In any order given, as a shell's S-*.GBA would sort S-10 before S-2.
    const Outcome extracted = Cli(dir.str(), {"extract", "S-3.GBA", "S-1.GBA", "S-2.GBA"});
    EXPECT_EQ(extracted.code, 0) << extracted.err;
    EXPECT_EQ(extracted.err, "");
    EXPECT_EQ(extracted.out,
              "Extracted S-1.GBA, S-2.GBA and S-3.GBA into S: 5 ROMs, 1 BIOS, a splash screen, "
              "the empty entry\n");
    // The same title in two images is named as it would be in one.
    EXPECT_EQ(ReadFile(dir.path() / "S/Same.ngp"), std::string(3000, 'u'));
    EXPECT_EQ(ReadFile(dir.path() / "S/Same (2).ngp"), std::string(3000, 'v'));
    const std::string ini = IniText(dir.path() / "S/NGP.ini");
    EXPECT_NE(ini.find("count=5\n0=./Same.ngp\n1=./Beta.ngp\n2=./Gamma.ngp\n3=./Delta.ngp\n"
                       "4=./Same (2).ngp\n"),
              std::string::npos)
        << ini;

    const Outcome again = Cli(dir.file("S"), {"build", "--ini", "NGP.ini", "--split",
                                              "--split-size", kSplitSize, "-o", "S.GBA"});
    ASSERT_EQ(again.code, 0) << again.err;
    for (const char* part : {"S-1.GBA", "S-2.GBA", "S-3.GBA"}) {
        EXPECT_TRUE(ReadFile(dir.path() / "S" / part) == ReadFile(dir.path() / part)) << part;
    }
}

TEST(CliPartsTest, ImagesOfOtherBuildsAndMissingPartsAreNamed) {
    Games dir;
    ASSERT_EQ(dir.SplitAll().code, 0);
    ASSERT_EQ(Cli(dir.str(), {"build", "-o", "plain.gba", "Beta.ngp"}).code, 0);
    ASSERT_EQ(Cli(dir.str(), {"build", "-o", "other.gba", "Gamma.ngp"}).code, 0);
    dir.write("w/Copy.ngp", ReadFile(dir.path() / "Beta.ngp"));
    ASSERT_EQ(dir.Split("C.GBA", {"Beta.ngp", "Gamma.ngp", "Delta.ngp", "w/Copy.ngp"}).code, 0);
    struct Case {
        std::vector<std::string> images;
        int code;
        std::string out;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"S-1.GBA", "plain.gba"},
         1,
         "",
         "Not extracted: plain.gba holds another splash screen than S-1.GBA, and one NGP.ini "
         "names only one. Extract them into separate folders.\n"},
        {{"S-2.GBA", "./S-2.GBA"}, 2, "", "./S-2.GBA is given twice.\n"},
        {{"S-3.GBA", "S-1.GBA"},
         0,
         "Extracted S-1.GBA and S-3.GBA into o: 3 ROMs, 1 BIOS, a splash screen, the empty "
         "entry\n",
         "Warning: S-2.GBA is not among the images extracted, so NGP.ini lists none of its "
         "games.\n"},
        // One NGP.ini keeps one title a game: the parts cannot both keep theirs.
        {{"C-2.GBA", "C-1.GBA"},
         0,
         "Extracted C-1.GBA and C-2.GBA into o: 4 ROMs, 1 BIOS, a splash screen, the empty "
         "entry\n",
         "Warning: C-1.GBA and C-2.GBA hold the same data (CRC-32 E86C0753) under different "
         "titles or options; NGP.ini remembers one title and set of options per game, so a "
         "rebuild gives every copy the last one's.\n"},
        // Images that are no parts of one set go in the order given.
        {{"other.gba", "plain.gba"},
         0,
         "Extracted other.gba and plain.gba into o: 2 ROMs, 0 BIOS, no splash screen\n",
         ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"extract", "-d", "o"};
        arguments.insert(arguments.end(), c.images.begin(), c.images.end());
        const Outcome run = Cli(dir.str(), arguments);
        EXPECT_EQ(run.code, c.code) << c.images[1];
        EXPECT_EQ(run.out, c.out) << c.images[1];
        EXPECT_EQ(run.err, c.err) << c.images[1];
        EXPECT_EQ(std::filesystem::exists(dir.path() / "o"), c.code == 0) << c.images[1];
        if (c.images[0] == "other.gba") {
            EXPECT_NE(IniText(dir.path() / "o/NGP.ini").find("0=./Gamma.ngp\n1=./Beta.ngp\n"),
                      std::string::npos);
        }
        std::filesystem::remove_all(dir.path() / "o");
    }
}

// A damaged part gives what lies before its damage, and the parts after it follow.
TEST(CliPartsTest, ADamagedPartGivesWhatLiesBeforeTheDamage) {
    Games dir;
    ASSERT_EQ(dir.SplitAll().code, 0);
    const std::string second = ReadFile(dir.path() / "S-2.GBA");
    TempDir::WriteAt(dir.path() / "S-2.GBA", second.substr(0, second.size() - 18000));
    const Outcome run =
        Cli(dir.str(), {"extract", "--emulator", "vantrel.gba", "S-1.GBA", "S-2.GBA", "S-3.GBA"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out,
              "Extracted S-1.GBA, what lies before the damage of S-2.GBA and S-3.GBA into S: 4 "
              "ROMs, 1 BIOS, a splash screen, the empty entry\n");
    EXPECT_NE(run.err.find("S-2.GBA: malformed image at offset "), std::string::npos) << run.err;
    const std::string ini = IniText(dir.path() / "S/NGP.ini");
    EXPECT_NE(ini.find("count=4\n0=./Same.ngp\n1=./Beta.ngp\n2=./Gamma.ngp\n3=./Same (2).ngp\n"),
              std::string::npos)
        << ini;
}

TEST(CliPartsTest, APartOfAnEarlierSplitLeftBesideTheImagesIsNamed) {
    Games dir;
    ASSERT_EQ(dir.SplitAll().code, 0);
    const Outcome fewer = dir.Split("S.GBA", {"Beta.ngp", "Gamma.ngp", "Delta.ngp"});
    EXPECT_EQ(fewer.code, 0);
    EXPECT_EQ(fewer.err,
              "Warning: S-3.GBA is not an image of this build, which wrote 2; inspect counts it "
              "into the set (\"part 1 of 3\") until it is removed.\n");
    // It is the user's to remove: it may be a file of their own.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "S-3.GBA"));
    EXPECT_NE(Cli(dir.str(), {"inspect", "S-2.GBA"}).out.find("part 2 of 3"), std::string::npos);

    const Outcome one = dir.Split("S.GBA", {"Beta.ngp"});
    EXPECT_EQ(one.err,
              "Warning: S-2.GBA and S-3.GBA are not images of this build, which wrote 1; inspect "
              "counts them into the set (\"part 1 of 3\") until they are removed.\n");
    EXPECT_EQ(dir.SplitAll().err, "");
}

}  // namespace
}  // namespace vantrel::test
