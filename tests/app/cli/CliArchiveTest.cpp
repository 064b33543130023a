// vantrel-cli build with archives and folders among its ROMs.
#include <gtest/gtest.h>

#include "ArchiveMaker.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace vantrel::test {
namespace {

// Runs the program with its arguments as a list, in the test's own folder, so the relative names
// in the tests are files of that folder.
Outcome Cli(const TempDir& dir, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), VANTREL_CLI);
    return RunProgram(dir.str(), arguments);
}

// Contents that share their first 16 bytes, differ by the seed that follows and are filled up with
// 'r' to the size asked for.
std::string Bytes(const std::string& seed, std::size_t size) {
    std::string bytes = std::string(16, 'h') + seed;
    bytes.resize(size, 'r');
    return bytes;
}

TEST(CliArchiveTest, ArchivesAndFoldersBuildTheImageOfTheUnpackedRoms) {
    TempDir dir;
    dir.write("vantrel.gba", 1001, 'E');
    // The ROM "Gamma 9" is c with one more byte, so it differs from "gamma 10" and swapping the
    // two would change the image.
    const std::string a = Bytes("a", 3000), b = Bytes("b", 77), c = Bytes("c", 1200);
    dir.write("u/Alpha.ngp", a);
    dir.write("u/Beta.ws", b);
    dir.write("u/Gamma 9.ngp", c + "9");
    dir.write("u/gamma 10.ngp", c);
    dir.write("u/Delta.ngp", b + "d");
    // The plain files are listed in the order in which the archive and then the folder must yield
    // them; this image is the reference.
    const Outcome files = Cli(dir, {"build", "-o", "files.gba", "u/Alpha.ngp", "u/Beta.ws",
                                    "u/Gamma 9.ngp", "u/gamma 10.ngp", "u/Delta.ngp"});
    ASSERT_EQ(files.code, 0) << files.err;

    dir.write("z/set.zip", MakeZip({{"Alpha.ngp", a}, {"x/Beta.ws", b, false}}, true));
    // In the order a file manager shows: 9 before 10, the folder "sub" after both.
    dir.write("d/gamma 10.ngp.gz", MakeGzip(c));
    dir.write("d/Gamma 9.ngp", c + "9");
    dir.write("d/sub/Delta.ngp", b + "d");
    // Not a ROM: it must be passed over in silence, since the error output is expected to be
    // empty.
    dir.write("d/readme.txt", "skipped");
    const Outcome archives = Cli(dir, {"build", "-o", "archives.gba", "z/set.zip", "d"});
    EXPECT_EQ(archives.code, 0) << archives.err;
    EXPECT_EQ(archives.err, "");
    // Compared inside EXPECT_TRUE, so that a failure does not print two binary images.
    EXPECT_TRUE(ReadFile(dir.path() / "archives.gba") == ReadFile(dir.path() / "files.gba"));
}

TEST(CliArchiveTest, RefusedArchivesAreNamedAndTheRestIsBuilt) {
    TempDir dir;
    dir.write("vantrel.gba", 1001, 'E');
    dir.write("ok.ngp", Bytes("ok", 100));
    // The member declares 1 << 20 bytes, which is 1,048,576, and its data unpacks to more than
    // that.
    dir.write("bomb.zip", MakeZip({{"bomb.ngp", "", true, 0, {}, 1 << 20, {}, DeflatedZeros(64)}}));
    // The first 60 bytes end long before the archive's end record, without which the directory
    // cannot be found.
    dir.write("cut.zip", MakeZip({{"cut.ngp", Bytes("cut", 5000)}}).substr(0, 60));
    dir.write("docs.zip", MakeZip({{"readme.txt", "text"}}));
    std::string miscounted = MakeZip({{"one.ngp", "1"}, {"two.ngp", "2"}});
    // A ZIP end record without a comment is 22 bytes long and holds the member count twice, at
    // offsets 8 and 10, which is 14 and 12 bytes from the end. Both low bytes become 1 while the
    // directory still lists two members.
    miscounted[miscounted.size() - 12] = miscounted[miscounted.size() - 14] = 1;
    dir.write("miscounted.zip", miscounted);
    const Outcome run =
        Cli(dir, {"build", "miscounted.zip", "bomb.zip", "cut.zip", "docs.zip", "ok.ngp"});
    // Archives left out do not fail the run as long as something is built.
    EXPECT_EQ(run.code, 0);
    // The bomb is found while it is written, its member unpacked only then.
    EXPECT_EQ(run.err, "Warning: " + dir.file("miscounted.zip") +
                           ": its end record counts 1 member, its directory holds 2.\n"
                           "Left out " +
                           dir.file("cut.zip") +
                           ": it is not a ZIP archive, or its end is damaged.\n"
                           "Left out " +
                           dir.file("docs.zip") +
                           ": it holds no ROM.\n"
                           "Left out bomb.ngp in " +
                           dir.file("bomb.zip") + ": it unpacks to more than its declared size.\n");
    // The three are both members of miscounted.zip, whose directory is believed over its count,
    // and ok.ngp. Without -o the image is named NGP.GBA.
    EXPECT_EQ(run.out.substr(0, 25), "Wrote NGP.GBA: 3 entries,");
}

// Members are unpacked once, while they are written: one found damaged then is taken back
// whole, wherever it stands, and the image is the image of the others.
TEST(CliArchiveTest, AMemberDamagedWhileWrittenIsTakenBackWhole) {
    TempDir dir;
    dir.write("vantrel.gba", 1001, 'E');
    const std::string a = Bytes("a", 200000), b = Bytes("b", 3001), c = Bytes("c", 90000);
    std::string noise(300000, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) {
        // The bytes depend on the index alone, so each run tests the same data.
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    dir.write("a.ngp", a);
    dir.write("b.ngp", b);
    dir.write("c.ngp", c);
    const Outcome files = Cli(dir, {"build", "-o", "files.gba", "a.ngp", "b.ngp", "c.ngp"});
    ASSERT_EQ(files.code, 0) << files.err;
    dir.write("one.zip", MakeZip({{"a.ngp", a},
                                  {"Bad\x1b[2J CRC.ngp", noise, true, 0, {}, {}, 1234},
                                  {"b.ngp", b, false}}));
    // The last member of the last archive declares 400000 bytes and holds 300000, so here the end
    // of the image is taken back.
    dir.write("two.zip", MakeZip({{"c.ngp", c}, {"Short.ngp", noise, true, 0, {}, 400000}}));
    const Outcome run = Cli(dir, {"build", "-o", "archives.gba", "one.zip", "two.zip"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "Left out Bad\\u{001B}[2J CRC.ngp in " + dir.file("one.zip") +
                           ": its data is damaged (the CRC does not match).\n"
                           "Left out Short.ngp in " +
                           dir.file("two.zip") + ": it unpacks to less than its declared size.\n");
    EXPECT_TRUE(ReadFile(dir.path() / "archives.gba") == ReadFile(dir.path() / "files.gba"));

    // Nothing left to write: no image, and the reason.
    dir.write("only.zip", MakeZip({{"Only.ngp", noise, true, 0, {}, {}, 1234}}));
    const Outcome none = Cli(dir, {"build", "-o", "none.gba", "only.zip"});
    EXPECT_EQ(none.code, 1);
    // The message names a member as the archive's path, a bar and the member's name, with the
    // reason in parentheses.
    EXPECT_NE(none.err.find("Not written: the one ROM of the list could not be read.\n" +
                            dir.file("only.zip") +
                            "|Only.ngp (its data is damaged (the CRC does not match))"),
              std::string::npos)
        << none.err;
    // The damage shows only during writing, so a file already begun must be gone too.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "none.gba"));
}

}  // namespace
}  // namespace vantrel::test
