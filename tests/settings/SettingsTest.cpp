/*
 * Checks how the configuration, last folder, ROM list and per-game records are read from and
 * written to one profile file. Tests go through a Settings object and then look at the raw file, a
 * plain profile reader or a second Settings object, so values held in memory cannot hide what is
 * on disk. A save outside a batch goes to disk at once; between BeginBatch and CommitBatch saves
 * collect in memory, where the same object's loads see them. After Read, loads answer from that
 * one reading until a save. A refused value leaves the old one in place.
 */
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ProfileReads.h"
#include "TempDir.h"
#include "formats/profile/ProfileFile.h"
#include "platform/Path.h"
#include "platform/SystemError.h"

#ifdef _WIN32
#include "platform/win32/Wide.h"
#else
#include <unistd.h>
#endif

namespace vantrel {
namespace {

using test::ReadProfileInt;
using test::ReadProfileString;

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

// Expected text of a file this program created, written with "\n".
std::string NewFile(std::string_view text) {
#ifdef _WIN32
    // Only a file created on Windows gets "\r\n". A file that already exists keeps its own line
    // ends, so tests that start from a written file compare with the plain text instead.
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out.push_back('\r');
        }
        out.push_back(c);
    }
    return out;
#else
    return std::string(text);
#endif
}

// The current directory belongs to the whole process, so the destructor puts it back even when a
// failed ASSERT leaves the test early. Declare it after the TempDir objects: it is then destroyed
// first, and the process has left those folders before their destructors run.
class CurrentDirectoryGuard {
  public:
    CurrentDirectoryGuard() : saved_(CurrentDirectory()) {}
    ~CurrentDirectoryGuard() { ChangeCurrentDirectory(saved_); }
    CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
    CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;

  private:
    std::string saved_;
};

TEST(SettingsTest, MissingFileGivesDefaultsAndIsNotCreated) {
    test::TempDir dir;
    // The object is const, so only loads can be called on it; none of them may create the file as
    // a side effect.
    const Settings settings(dir.file("NGP.ini"));
    const ConfigSettings config = settings.LoadConfig();
    EXPECT_TRUE(config.rememberList);
    EXPECT_FALSE(config.biosGames);
    EXPECT_EQ(config.bios1, "");
    EXPECT_EQ(config.bios2, "");
    EXPECT_EQ(config.splashFile, "");
    EXPECT_EQ(settings.LoadLastDir(), ".");
    EXPECT_TRUE(settings.LoadRomList().empty());
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(SettingsTest, WritesItsKeysInOrder) {
    test::TempDir dir;
    Settings settings(dir.file("NGP.ini"));
    // After the two flags come the splash file, bios1 and bios2; the last two are stored as
    // smsbios and ggbios.
    ASSERT_TRUE(settings.SaveConfig(false, true, "splash.bmp", "sms.bin", "gg.bin"));
    ASSERT_TRUE(settings.SaveLastDir("/roms"));
    ASSERT_TRUE(settings.SaveRomListCount(2));
    ASSERT_TRUE(settings.SaveRomListPath(0, "/roms/a.gba"));
    ASSERT_TRUE(settings.SaveRomListPath(1, "/roms/b.gba"));
    // lastdir belongs to the config section although another call saves it, and a blank line
    // separates the sections of a new file.
    EXPECT_EQ(test::ReadFile(dir.file("NGP.ini")), NewFile("[config]\n"
                                                           "savelist=0\n"
                                                           "biosgames=1\n"
                                                           "splashfile=splash.bmp\n"
                                                           "smsbios=sms.bin\n"
                                                           "ggbios=gg.bin\n"
                                                           "lastdir=/roms\n"
                                                           "\n"
                                                           "[romlist]\n"
                                                           "count=2\n"
                                                           "0=/roms/a.gba\n"
                                                           "1=/roms/b.gba\n"));

    const ConfigSettings config = settings.LoadConfig();
    EXPECT_FALSE(config.rememberList);
    EXPECT_TRUE(config.biosGames);
    EXPECT_EQ(config.splashFile, "splash.bmp");
    EXPECT_EQ(config.bios1, "sms.bin");
    EXPECT_EQ(config.bios2, "gg.bin");
    EXPECT_EQ(settings.LoadRomList(), (Paths{"/roms/a.gba", "/roms/b.gba"}));

    ASSERT_TRUE(settings.SaveConfig(true, false, "", "", ""));
    EXPECT_TRUE(settings.LoadConfig().rememberList);
    EXPECT_FALSE(settings.LoadConfig().biosGames);
    // An empty value is stored as a key with nothing after the equals sign. Were the key missing,
    // the reader would return "<default>".
    EXPECT_EQ(ReadProfileString("config", "smsbios", "<default>", 16, settings.filePath()), "");
}

TEST(SettingsTest, ReadsWindowsWrittenFile) {
    const char* data = std::getenv("VANTREL_TEST_DATA");
    // This has to stop the test, because building a path from a null pointer is undefined.
    ASSERT_NE(data, nullptr) << "VANTREL_TEST_DATA must point at tests/data";
    const fs::path fixture = fs::path(data) / "settings" / "NGP-windows.ini";
    ASSERT_TRUE(fs::exists(fixture)) << fixture;
    const Settings settings(fixture.string());

    const ConfigSettings config = settings.LoadConfig();
    EXPECT_FALSE(config.rememberList);
    EXPECT_TRUE(config.biosGames);
    EXPECT_EQ(config.bios1, R"(C:\Emu\Bios\sms.rom)");
    EXPECT_EQ(config.bios2, R"(C:\Emu\Bios\gg.rom)");
    EXPECT_EQ(config.splashFile, R"(C:\Emu\splash.bmp)");
    EXPECT_EQ(settings.LoadLastDir(), R"(C:\Emu\Roms)");
    // Count 3 with row 1 missing.
    EXPECT_EQ(settings.LoadRomList(),
              (Paths{R"(C:\Emu\Roms\Alpha.gba)", R"(C:\Emu\Roms\Gamma.gba)"}));
}

TEST(SettingsTest, CutsValuesToTheirBuffers) {
    test::TempDir dir;
    Settings settings(dir.file("NGP.ini"));
    // 0x5000 is 20480 bytes, more than any of the buffer sizes checked below. Each load gives one
    // byte less than its buffer size, as if room were kept for a terminating NUL.
    const std::string longer(0x5000, 'p');
    ASSERT_TRUE(settings.SaveConfig(true, false, longer, longer, longer));
    ASSERT_TRUE(settings.SaveLastDir(longer));
    ASSERT_TRUE(settings.SaveRomListCount(1));
    ASSERT_TRUE(settings.SaveRomListPath(0, longer));

    const ConfigSettings config = settings.LoadConfig();
    EXPECT_EQ(config.splashFile.size(), kPathBufferSize - 1);
    EXPECT_EQ(config.bios1.size(), kPathBufferSize - 1);
    EXPECT_EQ(config.bios2.size(), kPathBufferSize - 1);
    EXPECT_EQ(settings.LoadLastDir().size(), kLastDirBufferSize - 1);
    const Paths rows = settings.LoadRomList();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].size(), kListBufferSize - 1);
}

TEST(SettingsTest, LoadsRowsAsLookupsByIndexWould) {
    // In the "names" case a count of 8 admits rows 0 to 7. "05", "+4" and "-1" are not how an
    // index is written, so they name no row; blanks around a name or value are dropped, the first
    // of two equal names wins, and empty values, quoted or not, are left out. What remains comes
    // in index order, not file order: a, b, c, h. In "count with junk" the digits before the
    // letters count, so 3abc admits rows 0 to 2.
    const struct {
        std::string_view name;
        std::string_view text;
        Paths expected;
    } cases[] = {
        {"huge count", "[romlist]\ncount=2147483647\n0=a\n7=h\n", {"a", "h"}},
        {"zero count", "[romlist]\ncount=0\n0=a\n", {}},
        {"negative count", "[romlist]\ncount=-5\n0=a\n", {}},
        {"no count", "[romlist]\n0=a\n", {}},
        {"count with junk", "[romlist]\ncount=3abc\n0=a\n1=b\n2=c\n3=d\n", {"a", "b", "c"}},
        {"names",
         "[romlist]\ncount=8\n0=a\n05=not five\n 2 = c \n2=duplicate\n7=h\n8=beyond\n-1=neg\n"
         "+4=plus\n3=\n4=\"\"\n1=\"b\"\nx=y\n",
         {"a", "b", "c", "h"}},
        {"any case", "[RomList]\nCOUNT=1\n0=a\n", {"a"}},
        {"second section ignored", "[romlist]\ncount=2\n0=a\n[romlist]\n1=b\n", {"a"}},
    };
    test::TempDir dir;
    for (const auto& [name, text, expected] : cases) {
        // Each case overwrites the same file, and a new Settings object makes sure nothing read
        // for the previous case is used again.
        const Settings settings(dir.write("NGP.ini", text));
        EXPECT_EQ(settings.LoadRomList(), expected) << name;
    }
}

TEST(SettingsTest, ShorterListKeepsOldRowsButLoadsOnlyCount) {
    test::TempDir dir;
    Settings settings(dir.file("NGP.ini"));
    // ASSERT_TRUE returns from the function it stands in, so a failure here ends the lambda and
    // not the test around it.
    const auto build = [&](const Paths& rows) {
        ASSERT_TRUE(settings.BeginBatch());
        ASSERT_TRUE(settings.SaveRomListCount(static_cast<int>(rows.size())));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ASSERT_TRUE(settings.SaveRomListPath(static_cast<int>(i), rows[i]));
        }
        ASSERT_TRUE(settings.CommitBatch());
    };
    build({"/r/a0", "/r/a1", "/r/a2", "/r/a3", "/r/a4"});
    build({"/r/b0", "/r/b1"});

    const std::string& path = settings.filePath();
    EXPECT_EQ(ReadProfileInt("romlist", "count", -1, path), 2);
    const Paths stored = {"/r/b0", "/r/b1", "/r/a2", "/r/a3", "/r/a4"};
    // The plain reader shows what LoadRomList hides: rows 2 to 4 of the longer list are still in
    // the file, and only the count of 2 keeps them out of the loaded list. Count and rows
    // therefore have to be saved together.
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(ReadProfileString("romlist", std::to_string(i), "", 64, path), stored[i]);
    }
    EXPECT_EQ(settings.LoadRomList(), (Paths{"/r/b0", "/r/b1"}));
}

TEST(SettingsTest, BatchWritesOnceAtCommit) {
    test::TempDir dir;
    Settings settings(dir.file("NGP.ini"));
    ASSERT_TRUE(settings.SaveLastDir("/before"));
    const std::string before = test::ReadFile(settings.filePath());

    ASSERT_TRUE(settings.BeginBatch());
    EXPECT_TRUE(settings.SaveConfig(false, true, "s", "b1", "b2"));
    EXPECT_TRUE(settings.SaveLastDir("/during"));
    EXPECT_TRUE(settings.SaveRomListCount(2));
    EXPECT_TRUE(settings.SaveRomListPath(0, "/r/0"));
    // Written as it is, this value would add a second line for row 0. The refusal does not end the
    // batch, so the next save of the same row goes through.
    EXPECT_FALSE(settings.SaveRomListPath(1, "/r/1\n0=/r/evil"));
    EXPECT_TRUE(settings.SaveRomListPath(1, "/r/1"));

    // Nothing on disk yet, not even a temporary; reads see the batch.
    EXPECT_EQ(test::ReadFile(settings.filePath()), before);
    // The one entry is NGP.ini itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    // A second object knows nothing of the open batch and reads the file, which still holds the
    // old folder; the object that owns the batch answers with the new one.
    EXPECT_EQ(Settings(settings.filePath()).LoadLastDir(), "/before");
    EXPECT_EQ(settings.LoadLastDir(), "/during");

    ASSERT_TRUE(settings.CommitBatch());
    EXPECT_FALSE(settings.InBatch());
    // The first commit closed the batch, so there is nothing left to commit.
    EXPECT_FALSE(settings.CommitBatch());

    const Settings reread(settings.filePath());
    EXPECT_EQ(reread.LoadLastDir(), "/during");
    EXPECT_FALSE(reread.LoadConfig().rememberList);
    EXPECT_EQ(reread.LoadConfig().bios2, "b2");
    EXPECT_EQ(reread.LoadRomList(), (Paths{"/r/0", "/r/1"}));
}

TEST(SettingsTest, ALinkedFileIsWrittenThroughTheLink) {
    test::TempDir dir;
    fs::create_directory(dir.path() / "shared");
    dir.write("shared/NGP.ini", "[config]\nsavelist=0\n");
    std::error_code ec;
    // The relative target is resolved from the folder that holds the link, not from the current
    // directory. The error_code form lets a system that forbids links skip the test instead of
    // throwing.
    fs::create_symlink("shared/NGP.ini", dir.path() / "NGP.ini", ec);
    if (ec) {
        GTEST_SKIP() << "no symbolic links here";
    }
    // This link points at a file that does not exist yet; the first save has to create it at the
    // target.
    fs::create_symlink("shared/later.ini", dir.path() / "later.ini");
    for (const char* name : {"NGP.ini", "later.ini"}) {
        SCOPED_TRACE(name);
        Settings settings(dir.file(name));
        ASSERT_TRUE(settings.SaveLastDir("/roms"));
        // Renaming a finished temporary over the link would replace the link with a plain file and
        // leave the shared one as it was.
        EXPECT_TRUE(fs::is_symlink(dir.file(name)));
        EXPECT_EQ(Settings(dir.file(name)).LoadLastDir(), "/roms");
    }
    EXPECT_EQ(test::ReadFile(dir.file("shared/NGP.ini")), "[config]\nsavelist=0\nlastdir=/roms\n");
    // This file was created by the save and so has the platform's line ends, while the one above
    // keeps the "\n" it was written with.
    EXPECT_EQ(test::ReadFile(dir.file("shared/later.ini")), NewFile("[config]\nlastdir=/roms\n"));
}

#ifndef _WIN32
TEST(SettingsTest, UnprivilegedAWriteProtectedFileStaysAsItWas) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root ignores permission bits; settings_unprivileged runs this";
    }
    test::TempDir dir;
    const std::string original = "[config]\nlastdir=/old\n";
    const std::string path = dir.write("NGP.ini", original);
    // Only the file is protected. The folder stays writable, and on POSIX systems a rename over
    // the file needs nothing more, so the save itself has to respect the file's permission.
    fs::permissions(path, fs::perms::owner_read);
    Settings settings(path);
    EXPECT_FALSE(settings.SaveLastDir("/new"));
    EXPECT_FALSE(settings.SaveConfig(true, false, "", "", ""));
    // Opening a batch only needs to read the file, so it succeeds; the failure comes at the
    // commit, the first step that writes.
    ASSERT_TRUE(settings.BeginBatch());
    settings.SaveRomListCount(1);
    EXPECT_FALSE(settings.CommitBatch());
    EXPECT_EQ(test::ReadFile(path), original);
    EXPECT_EQ(settings.LoadLastDir(), "/old");
    // A failed save must not leave a temporary file beside the original.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}
#endif

TEST(SettingsTest, RefusesLineBreaksAndKeepsOldValue) {
    test::TempDir dir;
    Settings settings(dir.file("NGP.ini"));
    ASSERT_TRUE(settings.SaveConfig(true, false, "/splash", "/b1", "/b2"));
    ASSERT_TRUE(settings.SaveLastDir("/old"));
    const std::string before = test::ReadFile(settings.filePath());

    // In the file the text after the break would be read as a section header, and the keys after
    // it would move into another section. A lone "\r", as in the next call, is refused too.
    EXPECT_FALSE(settings.SaveLastDir("/new\n[romlist]"));
    EXPECT_FALSE(settings.SaveRomListPath(0, "/rom\rcount=9"));
    EXPECT_EQ(test::ReadFile(settings.filePath()), before);
    EXPECT_EQ(settings.LoadLastDir(), "/old");

    // The other values of the call are still saved.
    EXPECT_FALSE(settings.SaveConfig(false, true, "/new\r\nsmsbios=x", "/nb1", "/nb2"));
    // The call reported failure because of the splash file alone, so a false result does not mean
    // that nothing was written.
    const ConfigSettings config = settings.LoadConfig();
    EXPECT_FALSE(config.rememberList);
    EXPECT_TRUE(config.biosGames);
    EXPECT_EQ(config.splashFile, "/splash");
    EXPECT_EQ(config.bios1, "/nb1");
    EXPECT_EQ(config.bios2, "/nb2");
}

TEST(SettingsTest, UnreadableFileFailsWritesAndReadsDefaults) {
    test::TempDir dir;
    dir.write("NGP.ini/inside", "kept");  // a folder where the file should be
    Settings settings(dir.file("NGP.ini"));
    // Something that exists but cannot be read is not treated like a missing file. Taking it for
    // empty would let the next commit replace contents that were never seen.
    EXPECT_FALSE(settings.BeginBatch());
    EXPECT_FALSE(settings.InBatch());
    EXPECT_FALSE(settings.SaveLastDir("/x"));
    EXPECT_EQ(settings.LoadLastDir(), ".");
    EXPECT_EQ(test::ReadFile(dir.file("NGP.ini/inside")), "kept");
}

TEST(SettingsTest, OneReadingAnswersEveryLoad) {
    test::TempDir dir;
    const std::string path = dir.write(
        "NGP.ini",
        "[config]\nsavelist=1\nsplashfile=s1\nlastdir=/one\n[romlist]\ncount=1\n0=/r/one\n"
        "[games]\n0000ABCD=0,0,\"One\"\n");
    Settings settings(path);
    // From here on the loads share one reading, so they cannot mix values from before and after
    // another program's change.
    ASSERT_TRUE(settings.Read());
    EXPECT_EQ(settings.readError(), "");
    // Another program rewrites the file after the reading.
    dir.write("NGP.ini",
              "[config]\nsavelist=1\nsplashfile=s2\nlastdir=/two\nbiosgames=1\n"
              "[romlist]\ncount=1\n0=/r/two\n[games]\n0000ABCD=0,0,\"Two\"\n");
    // The file already says "s2" by now; the value from the reading is expected.
    EXPECT_EQ(settings.LoadConfig().splashFile, "s1");
    EXPECT_EQ(settings.LoadRomList(), Paths{"/r/one"});
    RememberedSettings games;
    settings.LoadGames(games);
    ASSERT_TRUE(games.FindRememberedSettings(0xABCD));
    EXPECT_EQ(games.FindRememberedSettings(0xABCD)->title, "One");
    EXPECT_EQ(settings.LoadLastDir(), "/one");

    // A write goes into the file as it is now, and later reads see what was written.
    ASSERT_TRUE(settings.SaveLastDir("/three"));
    // The save ends the use of the earlier reading. biosgames stands only in the rewritten file,
    // so finding it set shows that the loads now follow the current contents.
    EXPECT_EQ(settings.LoadLastDir(), "/three");
    EXPECT_TRUE(settings.LoadConfig().biosGames);
    // Had the save written out the earlier reading, "s1" would be back and the other program's
    // change lost.
    EXPECT_EQ(ReadProfileString("config", "splashfile", "", 16, path), "s2");
}

TEST(SettingsTest, AReadingThatFailsSaysWhyAndGivesDefaults) {
    test::TempDir dir;
    dir.write("NGP.ini/inside", "kept");  // a folder where the file should be
    Settings settings(dir.file("NGP.ini"));
    EXPECT_FALSE(settings.Read());
    EXPECT_FALSE(settings.readError().empty());
    EXPECT_TRUE(settings.LoadConfig().rememberList);
    EXPECT_TRUE(settings.LoadRomList().empty());

    // A file that does not exist is a successful reading with nothing in it, unlike the folder
    // above, which is an error.
    Settings missing(dir.file("missing.ini"));
    EXPECT_TRUE(missing.Read());
    EXPECT_EQ(missing.LoadLastDir(), ".");
}

TEST(SettingsTest, PathsAreWrittenAsOlderBuildersOnWindowsReadThem) {
#ifdef _WIN32
    // The expected bytes below are those of code page 1252 and would differ under another one.
    if (LegacyAnsiCodePage() != 1252) {
        GTEST_SKIP() << "the system's ANSI code page is " << LegacyAnsiCodePage() << ", not 1252";
    }
    constexpr bool kAnsi = true;
#else
    constexpr bool kAnsi = false;
#endif
    const struct {
        std::string_view path;
        std::string_view written;  // on Windows; elsewhere the path as it is
    } cases[] = {
        {"C:\\Roms\\Plain.ngp", "C:\\Roms\\Plain.ngp"},
        {"C:\\Spiele\\\u00dcber Caf\u00e9.ngp",
         "C:\\Spiele\\\xDC"
         "ber Caf\xE9.ngp"},
        // No code for these in 1252, or bytes that would read back as UTF-8: UTF-8 stays.
        {"C:\\\u65e5\u672c.ngp", "C:\\\u65e5\u672c.ngp"},
        {"C:\\\u00c3\u00a9.ngp", "C:\\\u00c3\u00a9.ngp"},
    };
    test::TempDir dir;
    for (const auto& [path, written] : cases) {
        SCOPED_TRACE(std::string(path));
        Settings settings(dir.file("NGP.ini"));
        ASSERT_TRUE(settings.SaveRomListCount(1));
        ASSERT_TRUE(settings.SaveRomListPath(0, path));
        ASSERT_TRUE(settings.SaveLastDir(path));
        // The plain reader gives the bytes as they are in the file, while the loads below convert
        // them back. Both are needed to show that the stored form changes and the program's form
        // does not.
        EXPECT_EQ(ReadProfileString("romlist", "0", "", 512, settings.filePath()),
                  kAnsi ? written : path);
        EXPECT_EQ(ReadProfileString("config", "lastdir", "", 512, settings.filePath()),
                  kAnsi ? written : path);
        // And read back as the program holds its strings.
        EXPECT_EQ(settings.LoadRomList(), Paths{std::string(path)});
        EXPECT_EQ(settings.LoadLastDir(), path);
    }
    // A Unicode file takes every path as it is.
    const std::string marked = dir.write("marked.ini", "\xEF\xBB\xBF[config]\r\n");
    // The file begins with the UTF-8 byte order mark, so its encoding is settled and no path is
    // converted. The added line ends in "\r\n" on every platform because the file already uses it.
    Settings settings(marked);
    ASSERT_TRUE(settings.SaveLastDir("C:\\\u00dcber"));
    EXPECT_EQ(test::ReadFile(marked), "\xEF\xBB\xBF[config]\r\nlastdir=C:\\\u00dcber\r\n");
}

// Folders made on Windows open on Linux and the other way round: a row in the ANSI code
// page (here 1252: "\xDC" is "\u00dc") finds the file named in UTF-8, unless a file has
// that very name in those bytes.
TEST(SettingsTest, RowsAndTitlesInTheAnsiCodePageReadAsTheirLetters) {
#ifdef _WIN32
    if (LegacyAnsiCodePage() != 1252) {
        GTEST_SKIP() << "the system's ANSI code page is " << LegacyAnsiCodePage() << ", not 1252";
    }
#endif
    test::TempDir dir;
    dir.write("\u00dcber Caf\u00e9.ngp", "rom");
    const Settings settings(dir.write(
        "NGP.ini", "[config]\nsplashfile=\x80 splash.raw\n[romlist]\ncount=2\n0=" + dir.str() +
                       "/\xDC" +
                       "ber Caf\xE9.ngp\n1=\x93quoted\x94.ngp\n"
                       "[games]\n1A2B3C4D=0,0,\"Pok\xE9mon\"\n"));
    // Row 0 names the file written above and row 1 names no file, yet both come back in UTF-8. In
    // 1252 the bytes 93 and 94 are curly quotes and 80 is the euro sign.
    EXPECT_EQ(settings.LoadRomList(),
              (Paths{dir.str() + "/\u00dcber Caf\u00e9.ngp", "\u201cquoted\u201d.ngp"}));
    EXPECT_EQ(settings.LoadConfig().splashFile, "\u20ac splash.raw");
    RememberedSettings games;
    settings.LoadGames(games);
    const auto game = games.FindRememberedSettings(0x1A2B3C4D);
    ASSERT_TRUE(game);
    EXPECT_EQ(game->title, "Pok\u00e9mon");
#ifndef _WIN32
    // A Linux name in those very bytes is taken as it is.
    const std::string asBytes = dir.write(
        "\xDC"
        "ber.ngp",
        "rom");
    // Linux file names are plain bytes, so a file can really be called by the single byte DC. As
    // it exists, the row has to keep that byte or it would no longer find the file.
    const Settings bytes(dir.write("bytes.ini", "[romlist]\ncount=1\n0=" + asBytes + "\n"));
    EXPECT_EQ(bytes.LoadRomList(), Paths{asBytes});
#endif
}

TEST(SettingsTest, PathIsFixedAtConstruction) {
    test::TempDir first;
    test::TempDir second;
    const CurrentDirectoryGuard guard;
    ASSERT_TRUE(ChangeCurrentDirectory(first.str()));
    // The relative name is resolved against the current directory here, once. Changing the
    // directory later must not move the file.
    Settings settings(kSettingsFileName);

    ASSERT_TRUE(ChangeCurrentDirectory(second.str()));
    ASSERT_TRUE(settings.SaveLastDir("/x"));
    EXPECT_TRUE(fs::exists(first.path() / kSettingsFileName));
    EXPECT_FALSE(fs::exists(second.path() / kSettingsFileName));
    // Compares the files and not the path strings, since the temporary folder may be reached
    // through a link and be spelled differently.
    EXPECT_TRUE(fs::equivalent(settings.filePath(), first.path() / kSettingsFileName));
    EXPECT_EQ(settings.LoadLastDir(), "/x");
}

// The folder a relative lastdir names, chosen again, leaves the file as it was written;
// another folder replaces it.
TEST(SettingsTest, ARelativeLastDirStaysAsWritten) {
    test::TempDir dir;
    const CurrentDirectoryGuard guard;
    ASSERT_TRUE(ChangeCurrentDirectory(dir.str()));
    fs::create_directories(dir.path() / "roms");
    fs::create_directories(dir.path() / "other");
    // Three spellings of the same folder, each resolved against the current directory set above.
    for (const char* written : {"roms", "./roms", "roms/"}) {
        const std::string text = std::string("[config]\nlastdir=") + written + "\n";
        dir.write("NGP.ini", text);
        // Made anew after each write, so every spelling starts from the file just written.
        Settings settings(kSettingsFileName);
        EXPECT_TRUE(settings.SaveLastDir(dir.file("roms")));
        EXPECT_EQ(test::ReadFile(dir.file("NGP.ini")), text) << written;
        // A different folder is stored as the full path it was given.
        EXPECT_TRUE(settings.SaveLastDir(dir.file("other")));
        EXPECT_EQ(settings.LoadLastDir(), dir.file("other"));
    }
}

TEST(SettingsTest, AFailedWriteSaysWhy) {
    test::TempDir dir;
    dir.write("plain", "a file, not a folder");
    // The parent of this path is a regular file, so NGP.ini can neither be opened nor created
    // there.
    Settings settings(dir.file("plain") + "/NGP.ini");
    EXPECT_FALSE(settings.SaveLastDir("/x"));
    EXPECT_FALSE(settings.writeError().empty());
#ifndef _WIN32
    // POSIX reports ENOTDIR when part of a path is not a folder. The reason differs on Windows, so
    // there only its presence is checked.
    EXPECT_EQ(settings.writeError(), ErrorReason(ENOTDIR));
#endif
}

}  // namespace
}  // namespace vantrel
