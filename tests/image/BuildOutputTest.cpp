// Where a build may not write: inputs, the settings file, what is no regular file.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "BuildProcedureTest.h"
#include "platform/Path.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

// Turns an errno value into the system's own text, so that the expected messages hold on any C
// library.
std::string Reason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// Other ways to name the file at `path` in `dir`: through "./", through "../dir/", and
// relative to the current folder.
std::vector<std::string> OtherSpellings(const TempDir& dir, const std::string& name) {
    // The paths are joined as plain text and not normalized, so \".\" and \"..\" stay in them. The
    // file need not exist: fs::relative resolves only the part that does, and the settings test
    // relies on this.
    const fs::path& folder = dir.path();
    std::vector<std::string> spellings = {(folder / "." / name).string(),
                                          (folder / ".." / folder.filename() / name).string()};
    // None where the current folder is on another drive.
    if (const fs::path relative = fs::relative(folder / name); !relative.empty()) {
        spellings.push_back(relative.string());
    }
    return spellings;
}

// The ROM is good in both cases, so the bad path alone causes the failure. A missing emulator
// gives kCannotStart, while a missing output folder gives kNotWritten.
TEST_F(BuildProcedureTest, FailuresBeforeWritingLeaveNothingBehind) {
    AddRom("Game.ngp", 12, 'g');
    struct Case {
        const char* name;
        std::string emulatorPath;
        std::string outputPath;
        BuildMessage message;
    };
    const std::string noFolder = dir.file("no/such/folder/NGP.GBA");
    // The emulator is named without a folder, and the expected message then adds the current
    // directory, which tells the user where it was looked for.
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
        // Both paths are set on each pass, so that the second case doesn't inherit the missing
        // emulator of the first.
        inputs.emulatorPath = c.emulatorPath;
        inputs.outputPath = c.outputPath;
        const BuildResult result = RunBuild(inputs);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.messages, std::vector<BuildMessage>{c.message});
        EXPECT_TRUE(result.writtenRows.empty());
        EXPECT_EQ(Names(), before);
    }
}

// Every input is tried as the output, directly and through other names. Links matter because their
// paths share nothing with the input's, so comparing strings would not find them.
TEST_F(BuildProcedureTest, RefusesToOverwriteAnInput) {
    inputs.splashPath = dir.write("splash.raw", std::string(kSplashSize, 'S'));
    inputs.bios1Path = dir.write("bios.sms", std::string(64, '1'));
    AddRom("Game.ngp", 12, 'g');
    std::error_code ec;
    fs::create_symlink(dir.file("Game.ngp"), dir.file("link.gba"), ec);
    // Kept at once, as the next call overwrites the error code. Where links can't be made, the
    // rest of the test still runs.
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
        // Reading through a link gives the content of the input behind it, so the comparison after
        // the build proves that this input is untouched.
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
    // A build that renamed its result over the link would have turned it into a regular file.
    if (haveSymlink) {
        EXPECT_TRUE(fs::is_symlink(dir.file("link.gba")));
    }
}

// The settings file is protected even before it exists, when there is no file identity to compare
// and only the resolved path can tell.
TEST_F(BuildProcedureTest, RefusesTheSettingsFileUnderEverySpelling) {
    AddRom("Game.ngp", 12, 'g');
    std::error_code ec;
    // At this point NGP.ini doesn't exist, so in the first pass the link points at nothing.
    fs::create_symlink(dir.file("NGP.ini"), dir.file("link.gba"), ec);
    const bool haveSymlink = !ec;
    // The order matters: the second pass creates the file, and it stays from then on.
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
        // The comma makes the link first and then tests the error code, and neither happens
        // without the file, since a hard link needs an existing target.
        if (exists && (fs::create_hard_link(dir.file("NGP.ini"), dir.file("hard.gba"), ec), !ec)) {
            outputs.push_back(dir.file("hard.gba"));
        }
#ifdef _WIN32
        // File names on Windows ignore case by default, so this is the same file.
        outputs.push_back(dir.file("ngp.INI"));
#endif
        ExpectEachOutputRefused(outputs, "It is the settings file.");
        if (exists) {
            EXPECT_EQ(ReadFile(dir.file("NGP.ini")), "[config]\n");
        }
    }
    // The settings path is still set here, which shows that only that file is refused and not the
    // folder it lies in.
    inputs.outputPath = dir.file("NGP.GBA");
    EXPECT_TRUE(RunBuild(inputs).success) << "another name is fine";
}

TEST_F(BuildProcedureTest, OutputThatIsNoRegularFileIsRefused) {
    AddRom("Game.ngp", 40, 'g');
    fs::create_directory(dir.path() / "folder");
    std::vector<std::string> outputs = {dir.file("folder")};
#ifndef _WIN32
    // Opening a pipe for writing can block until something reads from it, so the refusal has to
    // come before the output is opened. Where no pipe can be made, the folder alone is tested.
    if (mkfifo(dir.file("pipe").c_str(), 0600) == 0) {
        outputs.push_back(dir.file("pipe"));
    }
#endif
    ExpectEachOutputRefused(outputs, "It is not a regular file.");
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
    // A relative target counts from the folder of the link, not from the current one. The file
    // doesn't exist yet, so the build has to create it in \"images\".
    fs::create_symlink("images/new.gba", dir.file("dangling.gba"));
    for (const char* link : {"link.gba", "dangling.gba"}) {
        SCOPED_TRACE(link);
        inputs.outputPath = dir.file(link);
        const BuildResult result = RunBuild(inputs);
        ASSERT_TRUE(result.success);
        EXPECT_TRUE(fs::is_symlink(dir.file(link)));
        // The padded emulator takes 1004 bytes, the entry header 64 and the ROM 40, which makes
        // 1108.
        EXPECT_EQ(ReadFile(dir.file(link)).size(), 1004u + 64u + 40u);
    }
    // The two files are NGP.GBA and the new.gba made through the dangling link. A temporary file
    // left beside the target would make it three.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "images"), {}), 2)
        << "no temporary file left";
}

#ifndef _WIN32
// Replacing a file by renaming needs write permission on its folder only, and the folder is
// writable here. The image's own permission bits must therefore be honoured separately.
TEST_F(BuildProcedureTest, UnprivilegedAWriteProtectedImageIsNotReplaced) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root ignores permission bits; build_unprivileged runs this";
    }
    AddRom("Game.ngp", 40, 'g');
    dir.write("NGP.GBA", "an earlier image");
    // This replaces all the permission bits, so that the owner can read the file and nobody can
    // write it.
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

}  // namespace
}  // namespace vantrel::test
