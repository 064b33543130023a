// A build that meets read and write errors keeps the earlier image and says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "BuildProcedureTest.h"
#include "FaultyFile.h"
#include "platform/DirectFile.h"
#include "platform/File.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

// Opens `faulty` with the given faults and every other file as it is.
FileOpener FaultsIn(const std::string& faulty, const ReadFaults& faults) {
    // Both arguments are captured by value, so the opener can be stored in the inputs after the
    // temporaries it was made from are gone. The match is on the exact string: another spelling of
    // the same file would open without faults.
    return [faulty, faults](const std::string& path) {
        return path == faulty ? OpenWithReadFaults(path, faults) : OpenForReading(path);
    };
}

// The emulator and then the splash are made to fail, one per pass, while the other files read
// normally. Each pass must end with a single message that names the failing file and the system's
// reason.
TEST_F(BuildProcedureTest, ReadErrorFailsTheBuildAndKeepsTheEarlierImage) {
    if (!HaveFaultyStreams(inputs.emulatorPath)) {
        GTEST_SKIP() << "no faulty streams on this C library";
    }
    dir.write("NGP.GBA", "an earlier image");
    inputs.splashPath = dir.write("splash.raw", std::string(kSplashSize, 'S'));
    AddRom("Game.ngp", 5000, 'g');
    // Listed once all inputs and the earlier image exist, so the comparison after each build shows
    // both an extra file and a lost one.
    const auto before = Names();
    // The text is taken from the C++ library for EIO instead of being spelled out, because its
    // wording differs between systems.
    const std::string reason = std::error_code(EIO, std::generic_category()).message();
    // Entries are copied by descriptor, past this seam: cli_faults_test fails their reads.
    for (const std::string& faulty : {inputs.emulatorPath, inputs.splashPath}) {
        SCOPED_TRACE(faulty);
        // Only the first fault is set. The reported size stays unset, so the failure expected is
        // the read error and not the changed-length message of the next test.
        inputs.openFile = FaultsIn(faulty, {100, std::nullopt, {}});
        const BuildResult result = RunBuild(inputs);
        EXPECT_FALSE(result.success);
        // The ROM itself reads well, yet no row may count as written when the image as a whole was
        // not.
        EXPECT_TRUE(result.writtenRows.empty());
        std::string expected = "Can't read " + faulty;
        expected += ".\n(" + reason + ")";
        EXPECT_EQ(result.messages,
                  (std::vector<BuildMessage>{{expected, BuildMessageKind::kNotWritten}}));
        EXPECT_EQ(ReadFile(inputs.outputPath), "an earlier image");
        EXPECT_EQ(Names(), before) << "no temporary file left";
    }
}

// Each case makes one file report a size that differs from what it really holds. Surplus bytes are
// cut off at the measured length, while missing bytes fail the build, since the layout was already
// fixed from the measured size.
TEST_F(BuildProcedureTest, BlocksKeepTheLengthTheyWereMeasuredAt) {
    if (!HaveFaultyStreams(inputs.emulatorPath)) {
        GTEST_SKIP() << "no faulty streams on this C library";
    }
    // Only the path is set here, because the cases below copy it. The file itself is written in
    // the loop, at the length each case asks for.
    inputs.splashPath = dir.file("splash.raw");
    const std::string rom = AddRom("Game.ngp", 40, 'g');
    const std::string changed = "its length changed while it was copied";
    struct Case {
        const char* name;
        std::string faulty;
        std::int64_t reportedSize;
        std::size_t splashBytes;    // really in the splash file
        std::string failure;        // empty: the build succeeds
        // Failing cases leave this at 0. They never use it, as the loop moves on before the
        // offsets are computed.
        std::size_t entriesAt = 0;  // where the entries start then
    };
    // The emulator really has 1001 bytes. Reported as 500, it is cut to 500 and the entries start
    // at 500 + kSplashSize; measured truly, it is padded to 1004, so they start at 1004 +
    // kSplashSize. Reported as 2000, it runs out after 1001 and the build fails.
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
        inputs.openFile = FaultsIn(c.faulty, {std::nullopt, c.reportedSize, {}});
        // Clears the image of the pass before, so that the existence check of a failing case can't
        // be met by an old file. On the first pass there is nothing to remove, which is no error.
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
        // Gives 500 for the shortened emulator. In the splash case 1004 is capped to 1001, which
        // leaves the 3 padding bytes out of the comparison.
        const std::size_t emulatorBytes = std::min<std::size_t>(c.entriesAt - kSplashSize, 1001);
        EXPECT_EQ(image.substr(0, emulatorBytes), emulator.substr(0, emulatorBytes));
        // The splash lies directly before the entries, so its start is found by going back
        // kSplashSize from them.
        EXPECT_EQ(image.substr(c.entriesAt - kSplashSize, kSplashSize),
                  std::string(kSplashSize, 'S'));
        // Reading the entries at the computed offset also proves that no surplus byte slipped in:
        // one extra byte before them would shift every header.
        ExpectEntries(EntriesFrom(inputs.outputPath, static_cast<std::int64_t>(c.entriesAt)),
                      {{"Game", 0, 0, rom}});
    }
}

// A list whose ROMs are all gone (a stick pulled, a share offline) must not replace a good
// image with one that holds no game; the window and the command line say so in one message.
TEST_F(BuildProcedureTest, AListWithNoRomThatReadsWritesNothing) {
    dir.write("NGP.GBA", "a good image");
    // The splash has to be readable, so that the missing ROMs are the only reason to refuse. Its
    // path also serves as the trigger of the second case.
    inputs.splashPath = dir.write("splash.raw", std::string(kSplashSize, 'S'));
    // Seven is two more than the five files the message names, so the test covers both the list
    // and its \"... and 2 more.\" ending.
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
    // Both cases must give the same message, whether the ROMs vanish before the build starts or
    // after it has looked at the list.
    for (const Case c : {Case{"gone before the build", true}, Case{"gone while it runs", false}}) {
        SCOPED_TRACE(c.what);
        const auto removeRoms = [&] {
            for (int i = 0; i < 7; ++i) {
                fs::remove(dir.file("Game" + std::to_string(i) + ".ngp"));
            }
        };
        if (c.goneBeforeTheBuild) {
            removeRoms();
            inputs.openFile = OpenForReading;
        } else {
            // After the list was looked at: the splash is opened to be measured.
            inputs.openFile = [&](const std::string& path) {
                if (path == inputs.splashPath) {
                    // The splash may be opened more than once, which does no harm: removing a file
                    // that is already gone only returns false.
                    removeRoms();
                }
                return OpenForReading(path);
            };
        }
        const BuildResult result = RunBuild(inputs);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.messages,
                  (std::vector<BuildMessage>{{expected, BuildMessageKind::kNotWritten}}));
        EXPECT_EQ(Image(), "a good image");
        // The test itself deletes the ROMs, so their names are taken out of both listings.
        // Whatever still differs was left or removed by the build.
        auto now = Names();
        for (int i = 0; i < 7; ++i) {
            std::erase(now, "Game" + std::to_string(i) + ".ngp");
        }
        auto without = before;
        for (int i = 0; i < 7; ++i) {
            std::erase(without, "Game" + std::to_string(i) + ".ngp");
        }
        EXPECT_EQ(now, without) << "no temporary file is left";
        // Puts the ROMs back with their first content, as the listed entries are used again by the
        // next pass.
        for (int i = 0; i < 7; ++i) {
            dir.write("Game" + std::to_string(i) + ".ngp", std::string(40, 'g'));
        }
    }

    // ROMs the caller could not list count too; an empty list builds nothing.
    inputs.entries.clear();
    inputs.romsLeftOutBefore = 1;
    // With a count of one the message changes to the singular, and it names no path because the
    // inputs carry only a number for such ROMs.
    EXPECT_EQ(RunBuild(inputs).messages,
              (std::vector<BuildMessage>{{"Not written: the one ROM of the list could not be read.",
                                          BuildMessageKind::kNotWritten}}));
    inputs.romsLeftOutBefore = 0;
    EXPECT_EQ(
        RunBuild(inputs).messages,
        (std::vector<BuildMessage>{{"Nothing to build: no ROMs.", BuildMessageKind::kNotWritten}}));
    EXPECT_EQ(Image(), "a good image");
}

// Two files vanish at different moments: a ROM after it was listed, and the BIOS between measuring
// and copying. Neither stops the build; both are reported with their reasons.
TEST_F(BuildProcedureTest, FilesThatNoLongerOpenAreLeftOutAndNamed) {
    inputs.bios1Path = dir.write("bios.sms", std::string(64, '1'));
    AddRom("A.ngp", 40, 'a');
    AddRom("Gone.ngp", 40, 'g');
    AddRom("C.ngp", 40, 'c');
    // The entry stays in the list as row 1 with no file behind it.
    fs::remove(dir.file("Gone.ngp"));
    // The BIOS opens to be measured, then is gone when it is copied.
    inputs.openFile = [&](const std::string& path) {
        // The file is opened before its name is removed. On POSIX systems the open handle stays
        // usable, so measuring succeeds and only the next open fails.
        FilePtr file = OpenForReading(path);
        if (path == inputs.bios1Path) {
            fs::remove(path);
        }
        return file;
    };
    const BuildResult result = RunBuild(inputs);
    ASSERT_TRUE(result.success);
    EXPECT_TRUE(result.messages.empty());
    // The BIOS comes before the ROM, which is the order the parts have in the image.
    EXPECT_EQ(result.leftOut,
              (std::vector<LeftOutFile>{{inputs.bios1Path, "No such file or directory"},
                                        {dir.file("Gone.ngp"), "No such file or directory"}}));
    // Rows are positions in the caller's list and not in the image: C.ngp keeps row 2 although it
    // is the second ROM written.
    EXPECT_EQ(result.writtenRows, (std::vector<std::size_t>{0, 2}));
    // The BIOS did open when it was measured, so its path is kept. Only one that is missing from
    // the start is forgotten.
    EXPECT_FALSE(result.bios1Forgotten);
    EXPECT_EQ(EntriesFrom(inputs.outputPath, 1004).size(), 2u);
}

#ifndef _WIN32
// Lowers the file size limit for one test and puts it back.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        // Writing past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write fails with EFBIG instead, and the build can report it.
        IgnoreFileSizeSignal();
        getrlimit(RLIMIT_FSIZE, &saved_);
        // Only the soft limit is lowered. The hard limit stays as it was, because an unprivileged
        // process could not raise it again in the destructor.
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
    // The ROM's 300 KiB can't fit under the 64 KiB limit, while the 1001-byte emulator does, so
    // the failure comes after part of the image could be written.
    AddRom("Big.ngp", 300 * 1024, 'b');
    const auto before = Names();

    BuildResult result;
    {
        // The limit ends with this block, so it covers the build alone and not the files that the
        // test or the test runner writes later.
        const FileSizeLimit limit(64 * 1024);
        result = RunBuild(inputs);
    }
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(result.writtenRows.empty());
    const std::string reason = std::error_code(EFBIG, std::generic_category()).message();
    // The missing splash is only a warning and doesn't stop the build. It stays in the list ahead
    // of the write error that does.
    EXPECT_EQ(result.messages, (std::vector<BuildMessage>{
                                   {"Can't open splash file.", BuildMessageKind::kWarning},
                                   {"Can't write to " + inputs.outputPath + ".\n(" + reason + ")",
                                    BuildMessageKind::kNotWritten}}));
    EXPECT_EQ(ReadFile(inputs.outputPath), "an earlier image");
    EXPECT_EQ(Names(), before);
}
#endif

}  // namespace
}  // namespace vantrel::test
