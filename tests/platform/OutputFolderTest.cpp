/*
 * Writes files through an open OutputFolder, then looks at the disk by path to see that nothing
 * outside the folder was touched and no existing name was taken unasked. A file is created under
 * its own name, under a temporary name that Replace moves over, or unnamed until Place names it.
 * Write, Sync, Close, Replace and Place return an error that tests true on failure, so
 * EXPECT_FALSE on them means success, while on CreateNew and ReadSmallFile it means a refusal.
 */
#include "platform/OutputFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "TempDir.h"
#include "platform/SystemError.h"
#include "platform/TemporaryName.h"
#include "platform/Utf8.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;

// Gives an empty string on success and the reason otherwise, so a failed comparison prints what
// went wrong. The file object is gone on return, before the caller reads the bytes back.
std::string Write(OutputFolder& folder, std::string_view name, std::string_view bytes) {
    auto file = folder.CreateNew(name);
    if (!file) {
        return file.error().message();
    }
    if (const auto failed = file->Write(bytes.data(), bytes.size())) {
        return failed.message();
    }
    return file->Sync() ? "sync failed" : "";
}

TEST(OutputFolder, CreatesInsideAndNeverOverAnExistingName) {
    const TempDir dir;
    // Neither "made" nor "here" exists yet, so Open has to create both levels.
    auto folder = OutputFolder::Open(dir.file("made/here"));
    ASSERT_TRUE(folder) << folder.error().message();
    EXPECT_EQ(Write(*folder, "a.ngp", "first"), "");
    EXPECT_EQ(ReadFile(dir.file("made/here/a.ngp")), "first");
    const auto again = folder->CreateNew("a.ngp");
    EXPECT_FALSE(again);
    EXPECT_EQ(again.error(), std::errc::file_exists);
    EXPECT_EQ(ReadFile(dir.file("made/here/a.ngp")), "first");
    EXPECT_EQ(folder->TypeOf("a.ngp"), EntryType::kFile);
    EXPECT_EQ(folder->TypeOf("b.ngp"), EntryType::kMissing);
    // The identity found through the open folder must match the one found by path, or the two
    // could not be compared to tell whether they name the same file.
    EXPECT_EQ(folder->IdentityOf("a.ngp"), IdentityOfPath(dir.file("made/here/a.ngp")));
    EXPECT_FALSE(folder->Sync());
}

#ifndef _WIN32
TEST(OutputFolder, LinksAreRefusedOrReplacedAsNamesNeverFollowed) {
    const TempDir dir;
    dir.write("outside/victim", "keep");
    fs::create_directory(dir.file("in"));
    fs::create_symlink("../outside/victim", dir.file("in/link"));
    // The target does not exist. Creating a file through this link would make outside/made, which
    // the last check of the test looks for.
    fs::create_symlink("../outside/made", dir.file("in/dangling"));
    auto folder = OutputFolder::Open(dir.file("in"));
    ASSERT_TRUE(folder);
    for (const char* name : {"link", "dangling"}) {
        EXPECT_FALSE(folder->CreateNew(name)) << name;
        EXPECT_EQ(folder->TypeOf(name), EntryType::kLink) << name;
        // The target of "link" holds 4 bytes, well under the limit of 100, so the refusal comes
        // from its being a link and not from its size.
        EXPECT_FALSE(folder->ReadSmallFile(name, 100)) << name;
    }
    std::string temporary;
    // CreateTemporary puts the name it chose into temporary, and Replace needs that name. The file
    // is written and closed before it is moved over the link.
    auto file = folder->CreateTemporary("link", temporary);
    ASSERT_TRUE(file);
    ASSERT_FALSE(file->Write("new", 3));
    ASSERT_FALSE(file->Close());
    EXPECT_FALSE(folder->Replace(temporary, "link"));
    EXPECT_EQ(folder->TypeOf("link"), EntryType::kFile);
    EXPECT_EQ(ReadFile(dir.file("in/link")), "new");
    EXPECT_EQ(ReadFile(dir.file("outside/victim")), "keep");
    // symlink_status does not follow links, so even a dangling link left under this name would
    // count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.file("outside/made"))));
}
#endif

TEST(OutputFolder, ReadsSmallFilesOnlyUpToTheLimit) {
    const TempDir dir;
    dir.write("in/NGP.ini", "[config]\n");
    auto folder = OutputFolder::Open(dir.file("in"));
    ASSERT_TRUE(folder);
    // The text is 9 bytes long, so a limit of 9 still reads it whole. A limit of 8 gives an error
    // instead of the first 8 bytes.
    const auto whole = folder->ReadSmallFile("NGP.ini", 9);
    ASSERT_TRUE(whole);
    EXPECT_EQ(*whole, "[config]\n");
    const auto larger = folder->ReadSmallFile("NGP.ini", 8);
    EXPECT_FALSE(larger);
    EXPECT_EQ(larger.error(), std::errc::file_too_large);
    EXPECT_FALSE(folder->ReadSmallFile("missing", 8));
}

// A directory iterator gives names in no fixed order; the set makes them comparable.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(PathFromUtf8(folder))) {
        names.insert(item.path().filename().string());
    }
    return names;
}

// A kill before Place() leaves no name but one marked as ours; a name that appeared since it
// was looked at is never taken without `replace`.
TEST(OutputFolder, AFileGetsItsNameOnlyWhenPlacedAndNeverOneThatIsTaken) {
    const TempDir dir;
    auto folder = OutputFolder::Open(dir.file("out"));
    ASSERT_TRUE(folder);
    auto file = folder->CreateUnnamed("a.ngp");
    ASSERT_TRUE(file) << file.error().message();
    ASSERT_FALSE(file->Write("new", 3));
    ASSERT_FALSE(file->Sync());
    // The loop may find nothing, which passes as well: the file may have no name at all at this
    // point. A name that does show must carry this process's id.
    for (const std::string& name : Names(dir.file("out"))) {
        EXPECT_EQ(WriterOfTemporary(name, "a.ngp"), CurrentProcessId()) << name;
    }
    // Another writer takes the name between CreateUnnamed and Place. The refused Place must leave
    // the open file usable, since the same file is placed again with replace set.
    dir.write("out/a.ngp", "someone else's");
    EXPECT_EQ(folder->Place(*file, "a.ngp", false), std::errc::file_exists);
    EXPECT_EQ(ReadFile(dir.file("out/a.ngp")), "someone else's");
    EXPECT_FALSE(folder->Place(*file, "a.ngp", true));
    EXPECT_FALSE(file->Close());
    EXPECT_EQ(ReadFile(dir.file("out/a.ngp")), "new");

    auto second = folder->CreateUnnamed("b.ngp");
    ASSERT_TRUE(second);
    ASSERT_FALSE(second->Write("b", 1));
    EXPECT_FALSE(folder->Place(*second, "b.ngp", false));
    EXPECT_FALSE(second->Close());
    // The exact set also shows that no temporary name is left behind.
    EXPECT_EQ(Names(dir.file("out")), (std::set<std::string>{"a.ngp", "b.ngp"}));
}

#ifndef _WIN32
TEST(OutputFolder, APipeUnderTheNameIsRefusedWithoutWaiting) {
    const TempDir dir;
    auto folder = OutputFolder::Open(dir.file("in"));
    ASSERT_TRUE(folder);
    // Nobody opens the pipe for writing, so a plain blocking open for reading would wait forever
    // and hang the test.
    ASSERT_EQ(mkfifo(dir.file("in/NGP.ini").c_str(), 0600), 0);
    const auto pipe = folder->ReadSmallFile("NGP.ini", 100);
    EXPECT_FALSE(pipe);
    EXPECT_EQ(pipe.error().value(), kErrorNotRegularFile);
}
#endif

}  // namespace
}  // namespace vantrel
