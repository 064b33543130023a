#include "image/BuildProcedure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <random>
#include <system_error>

#include "FaultyFile.h"
#include "TempDir.h"
#include "image/CartridgeLimit.h"
#include "image/CartridgeSplit.h"
#include "image/EntryHeader.h"
#include "image/ImageReader.h"
#include "image/ImageWriter.h"
#include "platform/DirectFile.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "romlist/RememberedSettings.h"
#include "romlist/RomEntry.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;

constexpr std::size_t kEmulatorLength = 1001;  // pads to 1004

struct ParsedEntry {
    EntryHeader header;
    std::string data;
};

// The entries from `start` on; fails the test unless they end exactly at the end.
std::vector<ParsedEntry> EntriesFrom(const std::string& path, std::int64_t start) {
    std::vector<ParsedEntry> parsed;
    auto image = ImageReader::Open(path);
    const auto entries = image ? image->ReadEntries(start) : std::nullopt;
    if (!entries) {
        ADD_FAILURE() << "no chain of entries from " << start << " to the end of " << path;
        return parsed;
    }
    for (const ImageEntry& entry : *entries) {
        std::string data(entry.header.dataLength, '\0');
        EXPECT_TRUE(image->Read(entry.dataOffset(), data.data(), data.size()));
        parsed.push_back({entry.header, std::move(data)});
    }
    return parsed;
}

std::string Padded(std::string bytes) {
    bytes.resize(static_cast<std::size_t>(RoundUp4(static_cast<std::int64_t>(bytes.size()))), '\0');
    return bytes;
}

// What a test expects of one entry: its title, flags, BIOS marker and data.
struct Expected {
    std::string title;
    int flags;
    int marker;
    std::string data;
};

void ExpectEntries(const std::vector<ParsedEntry>& actual, const std::vector<Expected>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].header.title, expected[i].title) << i;
        EXPECT_EQ(actual[i].header.flags, expected[i].flags) << i;
        EXPECT_EQ(actual[i].header.biosMarker, expected[i].marker) << i;
        EXPECT_EQ(actual[i].data, Padded(expected[i].data)) << i;
    }
}

const std::string kEmptyData(kEmptyEntryDataSize, '\xFF');

std::string Reason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// Other ways to name the file at `path` in `dir`: through "./", through "../dir/", and
// relative to the current folder.
std::vector<std::string> OtherSpellings(const TempDir& dir, const std::string& name) {
    const fs::path& folder = dir.path();
    std::vector<std::string> spellings = {(folder / "." / name).string(),
                                          (folder / ".." / folder.filename() / name).string()};
    // None where the current folder is on another drive.
    if (const fs::path relative = fs::relative(folder / name); !relative.empty()) {
        spellings.push_back(relative.string());
    }
    return spellings;
}

class BuildProcedureTest : public ::testing::Test {
  protected:
    BuildProcedureTest() {
        emulator = std::string(kEmulatorLength, 'E');
        dir.write("vantrel.gba", emulator);
        inputs.outputPath = dir.file("NGP.GBA");
        inputs.emulatorPath = dir.file("vantrel.gba");
    }

    // Writes a ROM file and adds its entry to the list, as the dialog would.
    std::string AddRom(const std::string& name, std::size_t size, char fill) {
        std::string bytes(size, fill);
        dir.write(name, bytes);
        auto entry = CreateRomEntry(folder, name, memory);
        EXPECT_TRUE(entry) << name;
        if (entry) {
            roms.push_back(std::move(*entry));
            inputs.entries.push_back(&roms.back());
        }
        return bytes;
    }

    // Every name in the folder: what a failed build must leave behind unchanged.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(dir.path())) {
            names.push_back(item.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string Image() const { return ReadFile(inputs.outputPath); }

    TempDir dir;
    std::shared_ptr<const std::string> folder = std::make_shared<const std::string>(dir.str());
    RememberedSettings memory;
    std::deque<RomEntry> roms;
    BuildInputs inputs;
    std::string emulator;
};

TEST_F(BuildProcedureTest, WritesEveryPartInOrder) {
    const std::string splash = dir.write("splash.raw", std::string(kSplashSize - 3, 'S'));
    inputs.splashPath = splash;
    const std::string bios1(8190, '1');
    const std::string bios2(100, '2');
    inputs.bios1Path = dir.write("bios.sms", bios1);
    inputs.bios2Path = dir.write("bios.gg", bios2);
    inputs.biosGames = true;
    const std::string race = AddRom("Space_Race_(J).ngp", 301, 'r');
    AddRom("Gone.ngp", 40, 'g');
    fs::remove(dir.file("Gone.ngp"));
    const std::string alpha = AddRom("Alpha.gg", 5000, 'a');

    const BuildResult result = RunBuild(inputs);
    ASSERT_TRUE(result.success);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_EQ(result.writtenRows, (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(result.leftOut,
              (std::vector<LeftOutFile>{{dir.file("Gone.ngp"), "No such file or directory"}}));
    EXPECT_EQ(result.entriesWritten, 5);

    const std::string image = Image();
    EXPECT_EQ(result.bytesWritten, static_cast<std::int64_t>(image.size()));
    EXPECT_EQ(image.substr(0, 1004), Padded(emulator));
    EXPECT_EQ(image.substr(1004, kSplashSize), Padded(std::string(kSplashSize - 3, 'S')));
    ExpectEntries(EntriesFrom(inputs.outputPath, 1004 + kSplashSize),
                  {
                      {"", 0, 1, bios1},
                      {"", kBios2Flags, 1, bios2},
                      {"Space Race", 0, 0, race},
                      {"Alpha", kFlagGameGear, 0, alpha},
                      {kEmptyEntryTitle, 0, 0, kEmptyData},
                  });
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"Alpha.gg", "NGP.GBA", "Space_Race_(J).ngp", "bios.gg",
                                        "bios.sms", "splash.raw", "vantrel.gba"}));
}

TEST_F(BuildProcedureTest, SummingWhileCopyingWritesTheSameImage) {
    // Sizes around the CRC's 16 skipped bytes and the copy buffer's size.
    std::mt19937 rng(21);
    std::vector<std::string> names;
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{10}, std::size_t{16}, std::size_t{17}, std::size_t{301},
          CopyBuffer::kSize, CopyBuffer::kSize * 2 + 3}) {
        std::string bytes(size, '\0');
        for (char& c : bytes) {
            c = static_cast<char>(rng());
        }
        names.push_back("rom" + std::to_string(size) + ".ngp");
        dir.write(names.back(), bytes);
    }
    inputs.bios2Path = dir.write("bios.gg", "GG BIOS");
    inputs.biosGames = true;

    // As the dialog builds: every entry made with its CRC.
    for (const std::string& name : names) {
        roms.push_back(*CreateRomEntry(folder, name, memory));
        inputs.entries.push_back(&roms.back());
    }
    ASSERT_TRUE(RunBuild(inputs).success);
    const std::string listed = Image();

    // As vantrel-cli builds: entries only measured, each CRC summed on the way.
    BuildInputs summed = inputs;
    summed.outputPath = dir.file("summed.gba");
    summed.crcWhileCopying = true;
    std::deque<RomEntry> measured;
    summed.entries.clear();
    for (const std::string& name : names) {
        measured.push_back(*MeasureRomEntry(folder, name));
        summed.entries.push_back(&measured.back());
    }
    ASSERT_TRUE(RunBuild(summed).success);

    EXPECT_TRUE(ReadFile(summed.outputPath) == listed);
    // The tiny ones are marked as a BIOS is, from data summed after their headers went out.
    const auto entries = EntriesFrom(summed.outputPath, 1004);
    ASSERT_EQ(entries.size(), names.size() + 2);
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(entries[i + 1].header.biosMarker, i < 3 ? 1 : 0) << names[i];
    }
}

TEST_F(BuildProcedureTest, SplashIsTakenOnlyAtItsSize) {
    struct Case {
        std::int64_t size;  // -1: no such file
        bool taken;
        const char* message;
    };
    const Case cases[] = {
        {kSplashSize, true, nullptr},
        {kSplashSize - 3, true, nullptr},
        {kSplashSize + 1, false, "Skipping splash screen.\n(wrong format)"},
        {kSplashSize - 4, false, "Skipping splash screen.\n(wrong format)"},
        {-1, false, "Can't open splash file."},
    };
    AddRom("Game.ngp", 16, 'g');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        inputs.splashPath = dir.file("splash.raw");
        fs::remove(inputs.splashPath);
        if (c.size >= 0) {
            dir.write("splash.raw", static_cast<std::size_t>(c.size), 'S');
        }
        const BuildResult result = RunBuild(inputs);
        ASSERT_TRUE(result.success);
        EXPECT_EQ(result.splashForgotten, c.size < 0);
        if (c.message) {
            EXPECT_EQ(result.messages,
                      (std::vector<BuildMessage>{{c.message, BuildMessageKind::kWarning}}));
        } else {
            EXPECT_TRUE(result.messages.empty());
        }
        const std::size_t expected = 1004 + (c.taken ? kSplashSize : 0) + kEntryHeaderSize + 16;
        EXPECT_EQ(Image().size(), expected);
    }
}

TEST_F(BuildProcedureTest, TheSizeIsKnownBeforeAnythingIsWritten) {
    // Sparse, and short enough that only the parts after it pass the limit; every kind of
    // part is there, and the size asked about must be the image's.
    fs::resize_file(inputs.emulatorPath, static_cast<std::uintmax_t>(kCartridgeLimit - 1001));
    inputs.splashPath = dir.write("splash.raw", std::string(kSplashSize - 2, 'S'));
    inputs.bios1Path = dir.write("bios.sms", std::string(61, '1'));
    inputs.bios2Path = dir.file("missing.gg");
    inputs.biosGames = true;
    AddRom("a.ngp", 37, 'a');
    AddRom("b.ngp", 100, 'b');
    dir.write("NGP.GBA", "an earlier image");
    const auto before = Names();
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        std::optional<std::int64_t> asked;
        std::vector<BuildMessage> earlier;
        inputs.approveOversize = [&](std::int64_t size, const std::vector<BuildMessage>& so) {
            asked = size;
            earlier = so;
            EXPECT_EQ(Names(), before) << "nothing written before the question";
            return yes;
        };
        const BuildResult result = RunBuild(inputs);
        ASSERT_TRUE(asked);
        const std::vector<BuildMessage> warning{
            {"Can't open GG BIOS.", BuildMessageKind::kWarning}};
        EXPECT_EQ(earlier, warning);
        EXPECT_EQ(result.messages, warning) << "kept, whatever the answer";
        EXPECT_TRUE(result.bios2Forgotten);
        EXPECT_EQ(result.declined, !yes);
        EXPECT_EQ(result.success, yes);
        if (yes) {
            EXPECT_EQ(static_cast<std::int64_t>(Image().size()), *asked);
        } else {
            EXPECT_EQ(ReadFile(inputs.outputPath), "an earlier image");
            EXPECT_EQ(Names(), before);
        }
    }
}

// Restores the current directory, for the paths without a folder.
class CurrentDirectoryGuard {
  public:
    explicit CurrentDirectoryGuard(const std::string& folder) : saved_(CurrentDirectory()) {
        EXPECT_TRUE(ChangeCurrentDirectory(folder));
    }
    ~CurrentDirectoryGuard() { ChangeCurrentDirectory(saved_); }
    CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
    CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;

  private:
    std::string saved_;
};

TEST_F(BuildProcedureTest, BiosEntriesAndTheEmptyEntry) {
    const std::string bios(64, 'B');
    dir.write("bios.bin", bios);
    const std::string rom = AddRom("Game.ngp", 40, 'g');  // over 16 bytes: a CRC, not a BIOS
    const std::string present = dir.file("bios.bin");
    const std::string missing = dir.file("missing.bin");
    const BuildMessage cantOpenSms{"Can't open SMS BIOS.", BuildMessageKind::kWarning};
    const BuildMessage cantOpenGg{"Can't open GG BIOS.", BuildMessageKind::kWarning};
    struct Case {
        const char* name;
        std::string bios1;
        std::string bios2;
        bool biosGames;
        std::vector<Expected> entries;
        std::vector<BuildMessage> messages;
        bool bios1Forgotten;
        bool bios2Forgotten;
    };
    const Case cases[] = {
        {"BIOS games without a BIOS", "", "", true, {{"Game", 0, 0, rom}}, {}, false, false},
        {"GG BIOS only",
         "",
         present,
         true,
         {{"", kBios2Flags, 1, bios}, {"Game", 0, 0, rom}, {kEmptyEntryTitle, 0, 0, kEmptyData}},
         {},
         false,
         false},
        {"SMS BIOS without BIOS games",
         present,
         "",
         false,
         {{"", 0, 1, bios}, {"Game", 0, 0, rom}},
         {},
         false,
         false},
        {"missing BIOSes are forgotten and count for nothing",
         missing,
         missing,
         true,
         {{"Game", 0, 0, rom}},
         {cantOpenSms, cantOpenGg},
         true,
         true},
        {"a BIOS without a folder is left out yet counts",
         "bios.bin",
         "",
         true,
         {{"Game", 0, 0, rom}, {kEmptyEntryTitle, 0, 0, kEmptyData}},
         {},
         false,
         false},
    };
    const CurrentDirectoryGuard inFolder(dir.str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inputs.bios1Path = c.bios1;
        inputs.bios2Path = c.bios2;
        inputs.biosGames = c.biosGames;
        const BuildResult result = RunBuild(inputs);
        ASSERT_TRUE(result.success);
        EXPECT_EQ(result.messages, c.messages);
        EXPECT_EQ(result.bios1Forgotten, c.bios1Forgotten);
        EXPECT_EQ(result.bios2Forgotten, c.bios2Forgotten);
        EXPECT_EQ(result.entriesWritten, static_cast<int>(c.entries.size()));
        ExpectEntries(EntriesFrom(inputs.outputPath, 1004), c.entries);
    }
}

TEST_F(BuildProcedureTest, FailuresBeforeWritingLeaveNothingBehind) {
    AddRom("Game.ngp", 12, 'g');
    struct Case {
        const char* name;
        std::string emulatorPath;
        std::string outputPath;
        BuildMessage message;
    };
    const std::string noFolder = dir.file("no/such/folder/NGP.GBA");
    const Case cases[] = {
        {"emulator missing",
         "missing.gba",
         dir.file("NGP.GBA"),
         {"Can't open missing.gba\nin " + CurrentDirectory() + " (" + Reason(ENOENT) + ")",
          BuildMessageKind::kCannotStart}},
        {"output folder missing",
         dir.file("vantrel.gba"),
         noFolder,
         {"Can't write to " + noFolder + ".\n(" + Reason(ENOENT) + ")",
          BuildMessageKind::kNotWritten}},
    };
    const auto before = Names();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inputs.emulatorPath = c.emulatorPath;
        inputs.outputPath = c.outputPath;
        const BuildResult result = RunBuild(inputs);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.messages, std::vector<BuildMessage>{c.message});
        EXPECT_TRUE(result.writtenRows.empty());
        EXPECT_EQ(Names(), before);
    }
}

TEST_F(BuildProcedureTest, RefusesToOverwriteAnInput) {
    inputs.splashPath = dir.write("splash.raw", std::string(kSplashSize, 'S'));
    inputs.bios1Path = dir.write("bios.sms", std::string(64, '1'));
    AddRom("Game.ngp", 12, 'g');
    std::error_code ec;
    fs::create_symlink(dir.file("Game.ngp"), dir.file("link.gba"), ec);
    const bool haveSymlink = !ec;
    fs::create_hard_link(dir.file("vantrel.gba"), dir.file("hard.gba"), ec);
    const bool haveHardLink = !ec;

    std::vector<std::string> outputs = {inputs.emulatorPath, inputs.splashPath, inputs.bios1Path,
                                        dir.file("Game.ngp")};
    for (const std::string& other : OtherSpellings(dir, "Game.ngp")) {
        outputs.push_back(other);
    }
    if (haveSymlink) {
        outputs.push_back(dir.file("link.gba"));
    }
    if (haveHardLink) {
        outputs.push_back(dir.file("hard.gba"));
    }
    const auto before = Names();
    for (const std::string& output : outputs) {
        SCOPED_TRACE(output);
        const std::string content = ReadFile(output);
        inputs.outputPath = output;
        const BuildResult result = RunBuild(inputs);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(
            result.messages,
            (std::vector<BuildMessage>{
                {"Can't write to " + output + ".\nIt is one of the files the image is built from.",
                 BuildMessageKind::kNotWritten}}));
        EXPECT_EQ(ReadFile(output), content);
        EXPECT_EQ(Names(), before);
    }
    if (haveSymlink) {
        EXPECT_TRUE(fs::is_symlink(dir.file("link.gba")));
    }
}

TEST_F(BuildProcedureTest, RefusesTheSettingsFileUnderEverySpelling) {
    AddRom("Game.ngp", 12, 'g');
    std::error_code ec;
    fs::create_symlink(dir.file("NGP.ini"), dir.file("link.gba"), ec);
    const bool haveSymlink = !ec;
    for (const bool exists : {false, true}) {
        SCOPED_TRACE(exists ? "settings file there" : "settings file yet to be made");
        if (exists) {
            dir.write("NGP.ini", "[config]\n");
        }
        inputs.settingsPath = dir.file("NGP.ini");
        std::vector<std::string> outputs = OtherSpellings(dir, "NGP.ini");
        outputs.push_back(dir.file("NGP.ini"));
        if (haveSymlink) {
            outputs.push_back(dir.file("link.gba"));
        }
        if (exists && (fs::create_hard_link(dir.file("NGP.ini"), dir.file("hard.gba"), ec), !ec)) {
            outputs.push_back(dir.file("hard.gba"));
        }
#ifdef _WIN32
        outputs.push_back(dir.file("ngp.INI"));
#endif
        const auto before = Names();
        for (const std::string& output : outputs) {
            SCOPED_TRACE(output);
            inputs.outputPath = output;
            const BuildResult result = RunBuild(inputs);
            EXPECT_FALSE(result.success);
            EXPECT_EQ(result.messages,
                      (std::vector<BuildMessage>{
                          {"Can't write to " + output + ".\nIt is the settings file.",
                           BuildMessageKind::kNotWritten}}));
            EXPECT_EQ(Names(), before);
        }
        if (exists) {
            EXPECT_EQ(ReadFile(dir.file("NGP.ini")), "[config]\n");
        }
    }
    inputs.outputPath = dir.file("NGP.GBA");
    EXPECT_TRUE(RunBuild(inputs).success) << "another name is fine";
}

TEST_F(BuildProcedureTest, OutputThatIsNoRegularFileIsRefused) {
    AddRom("Game.ngp", 40, 'g');
    fs::create_directory(dir.path() / "folder");
    std::vector<std::string> outputs = {dir.file("folder")};
#ifndef _WIN32
    if (mkfifo(dir.file("pipe").c_str(), 0600) == 0) {
        outputs.push_back(dir.file("pipe"));
    }
#endif
    const auto before = Names();
    for (const std::string& output : outputs) {
        SCOPED_TRACE(output);
        inputs.outputPath = output;
        const BuildResult result = RunBuild(inputs);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(
            result.messages,
            (std::vector<BuildMessage>{{"Can't write to " + output + ".\nIt is not a regular file.",
                                        BuildMessageKind::kNotWritten}}));
        EXPECT_EQ(Names(), before);
    }
    EXPECT_TRUE(fs::is_directory(dir.file("folder")));
}

TEST_F(BuildProcedureTest, OutputThroughALinkReplacesTheFileItNames) {
    AddRom("Game.ngp", 40, 'g');
    fs::create_directory(dir.path() / "images");
    dir.write("images/NGP.GBA", "an earlier image");
    std::error_code ec;
    fs::create_symlink(dir.path() / "images" / "NGP.GBA", dir.file("link.gba"), ec);
    if (ec) {
        GTEST_SKIP() << "no symbolic links here";
    }
    fs::create_symlink("images/new.gba", dir.file("dangling.gba"));
    for (const char* link : {"link.gba", "dangling.gba"}) {
        SCOPED_TRACE(link);
        inputs.outputPath = dir.file(link);
        const BuildResult result = RunBuild(inputs);
        ASSERT_TRUE(result.success);
        EXPECT_TRUE(fs::is_symlink(dir.file(link)));
        EXPECT_EQ(ReadFile(dir.file(link)).size(), 1004u + 64u + 40u);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "images"), {}), 2)
        << "no temporary file left";
}

#ifndef _WIN32
TEST_F(BuildProcedureTest, UnprivilegedAWriteProtectedImageIsNotReplaced) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root ignores permission bits; build_unprivileged runs this";
    }
    AddRom("Game.ngp", 40, 'g');
    dir.write("NGP.GBA", "an earlier image");
    fs::permissions(inputs.outputPath, fs::perms::owner_read);
    const auto before = Names();
    const BuildResult result = RunBuild(inputs);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.messages, (std::vector<BuildMessage>{{"Can't write to " + inputs.outputPath +
                                                               ".\n(" + Reason(EACCES) + ")",
                                                           BuildMessageKind::kNotWritten}}));
    EXPECT_EQ(ReadFile(inputs.outputPath), "an earlier image");
    EXPECT_EQ(fs::status(inputs.outputPath).permissions(), fs::perms::owner_read);
    EXPECT_EQ(Names(), before);
}
#endif

TEST_F(BuildProcedureTest, ReadErrorFailsTheBuildAndKeepsTheEarlierImage) {
    dir.write("NGP.GBA", "an earlier image");
    inputs.splashPath = dir.write("splash.raw", std::string(kSplashSize, 'S'));
    AddRom("Game.ngp", 5000, 'g');
    const auto before = Names();
    const std::string reason = std::error_code(EIO, std::generic_category()).message();
    for (const std::string& faulty : {inputs.emulatorPath, inputs.splashPath}) {
        SCOPED_TRACE(faulty);
        inputs.openSource = SourceFaultsIn(faulty, {100, std::nullopt, {}});
        const BuildResult result = RunBuild(inputs);
        EXPECT_FALSE(result.success);
        EXPECT_TRUE(result.writtenRows.empty());
        std::string expected = "Can't read " + faulty;
        expected += ".\n(" + reason + ")";
        EXPECT_EQ(result.messages,
                  (std::vector<BuildMessage>{{expected, BuildMessageKind::kNotWritten}}));
        EXPECT_EQ(ReadFile(inputs.outputPath), "an earlier image");
        EXPECT_EQ(Names(), before) << "no temporary file left";
    }
}

TEST_F(BuildProcedureTest, BlocksKeepTheLengthTheyWereMeasuredAt) {
    inputs.splashPath = dir.file("splash.raw");
    const std::string rom = AddRom("Game.ngp", 40, 'g');
    const std::string changed = "its length changed while it was copied";
    struct Case {
        const char* name;
        std::string faulty;
        std::int64_t reportedSize;
        std::size_t splashBytes;    // really in the splash file
        std::string failure;        // empty: the build succeeds
        std::size_t entriesAt = 0;  // where the entries start then
    };
    const Case cases[] = {
        {"emulator reads longer: only what was measured",
         inputs.emulatorPath,
         500,
         kSplashSize,
         {},
         500 + kSplashSize},
        {"emulator reads shorter", inputs.emulatorPath, 2000, kSplashSize,
         "Can't read " + inputs.emulatorPath + ".\n(" + changed + ")"},
        {"splash reads longer: only what was measured",
         inputs.splashPath,
         kSplashSize,
         kSplashSize + 100,
         {},
         1004 + kSplashSize},
        {"splash reads shorter", inputs.splashPath, kSplashSize, kSplashSize - 100,
         "Can't read " + inputs.splashPath + ".\n(" + changed + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("splash.raw", c.splashBytes, 'S');
        inputs.openSource = SourceFaultsIn(c.faulty, {std::nullopt, c.reportedSize, {}});
        fs::remove(inputs.outputPath);
        const BuildResult result = RunBuild(inputs);
        if (!c.failure.empty()) {
            EXPECT_FALSE(result.success);
            EXPECT_EQ(result.messages,
                      (std::vector<BuildMessage>{{c.failure, BuildMessageKind::kNotWritten}}));
            EXPECT_FALSE(fs::exists(inputs.outputPath));
            continue;
        }
        ASSERT_TRUE(result.success);
        EXPECT_TRUE(result.messages.empty());
        const std::string image = Image();
        const std::size_t emulatorBytes = std::min<std::size_t>(c.entriesAt - kSplashSize, 1001);
        EXPECT_EQ(image.substr(0, emulatorBytes), emulator.substr(0, emulatorBytes));
        EXPECT_EQ(image.substr(c.entriesAt - kSplashSize, kSplashSize),
                  std::string(kSplashSize, 'S'));
        ExpectEntries(EntriesFrom(inputs.outputPath, static_cast<std::int64_t>(c.entriesAt)),
                      {{"Game", 0, 0, rom}});
    }
}

// A list whose ROMs are all gone (a stick pulled, a share offline) must not replace a good
// image with one that holds no game; the window and the command line say so in one message.
TEST_F(BuildProcedureTest, AListWithNoRomThatReadsWritesNothing) {
    dir.write("NGP.GBA", "a good image");
    inputs.splashPath = dir.write("splash.raw", std::string(kSplashSize, 'S'));
    for (int i = 0; i < 7; ++i) {
        AddRom("Game" + std::to_string(i) + ".ngp", 40, 'g');
    }
    const auto before = Names();
    const std::string gone = " (No such file or directory)";
    std::string expected = "Not written: none of the 7 ROMs of the list could be read.";
    for (int i = 0; i < 5; ++i) {
        expected += "\n" + dir.file("Game" + std::to_string(i) + ".ngp") + gone;
    }
    expected += "\n... and 2 more.";
    struct Case {
        const char* what;
        bool goneBeforeTheBuild;
    };
    for (const Case c : {Case{"gone before the build", true}, Case{"gone while it runs", false}}) {
        SCOPED_TRACE(c.what);
        const auto removeRoms = [&] {
            for (int i = 0; i < 7; ++i) {
                fs::remove(dir.file("Game" + std::to_string(i) + ".ngp"));
            }
        };
        if (c.goneBeforeTheBuild) {
            removeRoms();
            inputs.openSource = OpenFileSource;
        } else {
            // After the list was looked at: the splash is opened to be measured.
            inputs.openSource = [&](const std::string& path) {
                if (path == inputs.splashPath) {
                    removeRoms();
                }
                return OpenFileSource(path);
            };
        }
        const BuildResult result = RunBuild(inputs);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.messages,
                  (std::vector<BuildMessage>{{expected, BuildMessageKind::kNotWritten}}));
        EXPECT_EQ(Image(), "a good image");
        auto now = Names();
        for (int i = 0; i < 7; ++i) {
            std::erase(now, "Game" + std::to_string(i) + ".ngp");
        }
        auto without = before;
        for (int i = 0; i < 7; ++i) {
            std::erase(without, "Game" + std::to_string(i) + ".ngp");
        }
        EXPECT_EQ(now, without) << "no temporary file is left";
        for (int i = 0; i < 7; ++i) {
            dir.write("Game" + std::to_string(i) + ".ngp", std::string(40, 'g'));
        }
    }

    // ROMs the caller could not list count too; an empty list builds nothing.
    inputs.entries.clear();
    inputs.romsLeftOutBefore = 1;
    EXPECT_EQ(RunBuild(inputs).messages,
              (std::vector<BuildMessage>{{"Not written: the one ROM of the list could not be read.",
                                          BuildMessageKind::kNotWritten}}));
    inputs.romsLeftOutBefore = 0;
    EXPECT_EQ(
        RunBuild(inputs).messages,
        (std::vector<BuildMessage>{{"Nothing to build: no ROMs.", BuildMessageKind::kNotWritten}}));
    EXPECT_EQ(Image(), "a good image");
}

TEST_F(BuildProcedureTest, FilesThatNoLongerOpenAreLeftOutAndNamed) {
    inputs.bios1Path = dir.write("bios.sms", std::string(64, '1'));
    AddRom("A.ngp", 40, 'a');
    AddRom("Gone.ngp", 40, 'g');
    AddRom("C.ngp", 40, 'c');
    fs::remove(dir.file("Gone.ngp"));
    // The BIOS opens to be measured, then is gone when it is copied.
    inputs.openSource = [&](const std::string& path) {
        OpenedSource file = OpenFileSource(path);
        if (path == inputs.bios1Path) {
            fs::remove(path);
        }
        return file;
    };
    const BuildResult result = RunBuild(inputs);
    ASSERT_TRUE(result.success);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_EQ(result.leftOut,
              (std::vector<LeftOutFile>{{inputs.bios1Path, "No such file or directory"},
                                        {dir.file("Gone.ngp"), "No such file or directory"}}));
    EXPECT_EQ(result.writtenRows, (std::vector<std::size_t>{0, 2}));
    EXPECT_FALSE(result.bios1Forgotten);
    EXPECT_EQ(EntriesFrom(inputs.outputPath, 1004).size(), 2u);
}

#ifndef _WIN32
// Lowers the file size limit for one test and puts it back.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        IgnoreFileSizeSignal();
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit lower = saved_;
        lower.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &lower), 0);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
};

TEST_F(BuildProcedureTest, WriteFailureKeepsTheEarlierImage) {
    dir.write("NGP.GBA", "an earlier image");
    inputs.splashPath = dir.file("missing.raw");
    AddRom("Big.ngp", 300 * 1024, 'b');
    const auto before = Names();

    BuildResult result;
    {
        const FileSizeLimit limit(64 * 1024);
        result = RunBuild(inputs);
    }
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(result.writtenRows.empty());
    const std::string reason = std::error_code(EFBIG, std::generic_category()).message();
    EXPECT_EQ(result.messages, (std::vector<BuildMessage>{
                                   {"Can't open splash file.", BuildMessageKind::kWarning},
                                   {"Can't write to " + inputs.outputPath + ".\n(" + reason + ")",
                                    BuildMessageKind::kNotWritten}}));
    EXPECT_EQ(ReadFile(inputs.outputPath), "an earlier image");
    EXPECT_EQ(Names(), before);
}
#endif

TEST(CartridgePlanTest, GamesFillCartridgesInListOrder) {
    struct Case {
        const char* name;
        std::int64_t fixed;
        std::vector<std::int64_t> games;
        std::int64_t size;
        std::vector<std::vector<std::size_t>> parts;
        std::vector<std::size_t> tooLarge;
    };
    const std::vector<Case> cases = {
        {"exact fit", 10, {45, 45, 45}, 100, {{0, 1}, {2}}, {}},
        // A small game after a large one waits its turn rather than filling the gap.
        {"never moved ahead", 10, {60, 50, 20}, 100, {{0}, {1, 2}}, {}},
        {"too large alone", 10, {20, 91, 20}, 100, {{0, 2}}, {1}},
        {"nothing fits", 100, {1}, 100, {}, {0}},
        {"no games", 10, {}, 100, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CartridgePlan plan = PlanCartridges(c.fixed, c.games, c.size);
        EXPECT_EQ(plan.parts, c.parts);
        EXPECT_EQ(plan.tooLarge, c.tooLarge);
        ASSERT_EQ(plan.partSizes.size(), plan.parts.size());
        for (std::size_t part = 0; part < plan.parts.size(); ++part) {
            std::int64_t bytes = c.fixed;
            for (const std::size_t game : plan.parts[part]) {
                bytes += c.games[game];
            }
            EXPECT_EQ(plan.partSizes[part], bytes);
            EXPECT_LE(bytes, c.size);
        }
    }
    EXPECT_EQ(PartPath("/a.b/NGP.GBA", 2), "/a.b/NGP-2.GBA");
    EXPECT_EQ(PartPath("/a.b/NGP", 1), "/a.b/NGP-1");
    EXPECT_EQ(PartPath("/a/.hidden", 3), "/a/.hidden-3");
    EXPECT_EQ(FillText(kCartridgeLimit / 100 * 41), "40% of 32 MiB");
    EXPECT_EQ(FillText(1000, 4000), "25% of 4,000 bytes");
}

class SplitBuildTest : public BuildProcedureTest {
  protected:
    // Three cartridges' worth of games, four to a cartridge.
    SplitBuildTest() {
        for (int game = 0; game < 12; ++game) {
            const std::string name = "Game" + std::to_string(game) + ".ngp";
            games.push_back(AddRom(name, kGameLength, static_cast<char>('a' + game)));
        }
        inputs.outputPath = dir.file("CART.GBA");
    }

    static constexpr std::size_t kGameLength = 8 * 1024 * 1024 - 30000;
    std::vector<std::string> games;
};

TEST_F(SplitBuildTest, EachImageHoldsItsGamesInOrderAndPassesTheReader) {
    inputs.splashPath = dir.write("splash.raw", std::string(kSplashSize, 'S'));
    AddRom("Huge.ngp", kCartridgeLimit - kSplashSize, 'h');
    const SplitResult result = RunSplitBuild(inputs, kCartridgeLimit, false);
    ASSERT_TRUE(result.success);
    EXPECT_TRUE(result.messages.empty());
    ASSERT_EQ(result.leftOut.size(), 1u);
    EXPECT_EQ(result.leftOut[0].path, dir.file("Huge.ngp"));
    ASSERT_EQ(result.parts.size(), 3u);
    std::size_t next = 0;
    for (std::size_t part = 0; part < result.parts.size(); ++part) {
        const WrittenPart& written = result.parts[part];
        EXPECT_EQ(written.path, dir.file("CART-" + std::to_string(part + 1) + ".GBA"));
        EXPECT_EQ(written.bytes, static_cast<std::int64_t>(fs::file_size(written.path)));
        EXPECT_LE(written.bytes, kCartridgeLimit);
        EXPECT_EQ(ReadFile(written.path).substr(0, 1004), Padded(emulator));
        const auto entries = EntriesFrom(written.path, 1004 + kSplashSize);
        ASSERT_EQ(entries.size(), 4u);
        for (const ParsedEntry& entry : entries) {
            ASSERT_LT(next, games.size());
            EXPECT_EQ(entry.header.title, "Game" + std::to_string(next));
            EXPECT_EQ(entry.data, Padded(games[next]));
            EXPECT_EQ(written.rows[&entry - entries.data()], next);
            ++next;
        }
    }
    EXPECT_EQ(next, games.size());
    EXPECT_EQ(FindPartOfSet(result.parts[1].path), (PartOfSet{2, 3}));
    // Only a run of names from 1 on makes a set.
    EXPECT_EQ(FindPartOfSet(inputs.outputPath), std::nullopt);
    dir.write("CART-5.GBA", "not of the set");
    EXPECT_EQ(FindPartOfSet(dir.file("CART-5.GBA")), std::nullopt);
    dir.write("CART-01.GBA", "not of the set");
    EXPECT_EQ(FindPartOfSet(dir.file("CART-01.GBA")), std::nullopt);
    fs::remove(dir.file("CART-5.GBA"));
    fs::remove(dir.file("CART-01.GBA"));

    // A dry run plans the same images and writes nothing.
    fs::remove(result.parts[0].path);
    const auto before = Names();
    const SplitResult dry = RunSplitBuild(inputs, kCartridgeLimit, true);
    ASSERT_TRUE(dry.success);
    ASSERT_EQ(dry.parts.size(), result.parts.size());
    for (std::size_t part = 0; part < dry.parts.size(); ++part) {
        EXPECT_EQ(dry.parts[part], result.parts[part]);
    }
    EXPECT_EQ(Names(), before);
}

TEST_F(SplitBuildTest, AFailureInTheThirdImageReplacesNoPart) {
    for (int part = 1; part <= 3; ++part) {
        dir.write("CART-" + std::to_string(part) + ".GBA", "earlier part " + std::to_string(part));
    }
    const auto before = Names();
    // Opened once to measure, then once for each image: the fourth open is the third image.
    int opens = 0;
    inputs.openSource = [&](const std::string& path) {
        if (path == inputs.emulatorPath && ++opens == 4) {
            return OpenSourceWithReadFaults(path, {100, std::nullopt, {}});
        }
        return OpenFileSource(path);
    };
    const SplitResult result = RunSplitBuild(inputs, kCartridgeLimit, false);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(opens, 4);
    EXPECT_TRUE(result.parts.empty());
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(result.messages[0].text.rfind("Can't read " + inputs.emulatorPath, 0), 0u);
    for (int part = 1; part <= 3; ++part) {
        EXPECT_EQ(ReadFile(dir.file("CART-" + std::to_string(part) + ".GBA")),
                  "earlier part " + std::to_string(part));
    }
    EXPECT_EQ(Names(), before) << "no temporary file left";
}

}  // namespace
}  // namespace vantrel
