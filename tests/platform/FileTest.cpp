/*
 * Tests how files are replaced and opened for reading. The AtomicFile tests follow one path:
 * Create for a target, write to the new file, then Commit to put it in place, or drop it and find
 * the target as it was. Most of them finish by listing the folder, where a forgotten temporary
 * file would show as an extra name. The POSIX part also covers permission bits, a pipe that takes
 * the place of a regular file, and telling from its name whether a temporary file's writer still
 * runs.
 */
#include "platform/File.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "TempDir.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/DirectFile.h"
#include "platform/SystemError.h"
#include "platform/TemporaryName.h"
#endif

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Lists direct entries only, with folders and links by their own names, so a stray temporary file
// makes the set differ.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

bool Write(AtomicFile& file, std::string_view bytes) {
    return static_cast<bool>(WriteAll(file.get(), bytes.data(), bytes.size()));
}

TEST(AtomicFileTest, CommitReplacesTargetAndKeepsItsMode) {
    test::TempDir dir;
    const std::string target = dir.write("NGP.ini", "old contents");
#ifndef _WIN32
    // Read and write for the owner alone is narrower than the usual mode of a new file, so a mode
    // that wasn't carried over would show.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
#endif

    auto file = AtomicFile::Create(target);
    ASSERT_TRUE(file);
    ASSERT_TRUE(Write(*file, "new"));
    EXPECT_EQ(test::ReadFile(target), "old contents") << "target touched before Commit";
    ASSERT_TRUE(file->Commit());

    EXPECT_EQ(test::ReadFile(target), "new");
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"NGP.ini"});
#ifndef _WIN32
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
#endif
}

TEST(AtomicFileTest, DroppingUncommittedWorkLeavesOldFileAndNoTemporary) {
    // Both ways of giving up the work must leave the same result. The inner scope ends before the
    // checks, so the destructor has run in either round.
    for (const bool explicitDiscard : {true, false}) {
        SCOPED_TRACE(explicitDiscard ? "Discard()" : "destructor");
        test::TempDir dir;
        const std::string target = dir.write("NGP.ini", "old contents");
        {
            auto file = AtomicFile::Create(target);
            ASSERT_TRUE(file);
            ASSERT_TRUE(Write(*file, "half written"));
            // Where the system has files without a name, it has none until it is complete.
            EXPECT_TRUE(file->temporaryPath().empty() || fs::exists(file->temporaryPath()));
            if (explicitDiscard) {
                file->Discard();
                // Once discarded, the file can't be committed any more.
                EXPECT_FALSE(file->Commit());
            }
        }
        EXPECT_EQ(test::ReadFile(target), "old contents");
        EXPECT_EQ(Names(dir.path()), std::set<std::string>{"NGP.ini"});
    }
}

TEST(AtomicFileTest, CannotCreateInMissingFolder) {
    test::TempDir dir;
    // Create reports the missing folder itself and doesn't make it.
    EXPECT_FALSE(AtomicFile::Create(dir.file("missing/NGP.ini")));
    EXPECT_TRUE(Names(dir.path()).empty());
}

TEST(AtomicFileTest, FailedRenameLeavesTargetAndNoTemporary) {
    test::TempDir dir;
    // A non-empty folder cannot be replaced by a file.
    const std::string target = dir.file("NGP.ini");
    dir.write("NGP.ini/inside", "kept");

    auto file = AtomicFile::Create(target);
    // Create accepts the name although a folder holds it; the failure comes only from Commit, when
    // the new file is complete.
    ASSERT_TRUE(file);
    ASSERT_TRUE(Write(*file, "new"));
    EXPECT_FALSE(file->Commit());

    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(test::ReadFile(dir.file("NGP.ini/inside")), "kept");
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"NGP.ini"});
}

bool Replace(const std::string& target, std::string_view bytes) {
    auto file = AtomicFile::Create(target);
    return file && Write(*file, bytes) && static_cast<bool>(file->Commit());
}

TEST(AtomicFileTest, ALinkStaysAndTheFileItNamesIsReplaced) {
    test::TempDir dir;
    fs::create_directory(dir.path() / "real");
    dir.write("real/NGP.ini", "old");
    std::error_code ec;
    // A relative link is resolved from the folder that holds it, not from the working directory.
    // This first link also tells whether the system allows links at all; the later calls throw if
    // they fail.
    fs::create_symlink("real/NGP.ini", dir.path() / "relative.ini", ec);
    if (ec) {
        GTEST_SKIP() << "no symbolic links here";
    }
    // Two steps lead to the file: chain.ini names relative.ini, which names real/NGP.ini.
    fs::create_symlink(dir.path() / "relative.ini", dir.path() / "chain.ini");
    fs::create_symlink("real/new.ini", dir.path() / "dangling.ini");
    fs::create_symlink("missing/new.ini", dir.path() / "nowhere.ini");

    for (const char* link : {"relative.ini", "chain.ini"}) {
        SCOPED_TRACE(link);
        // The link's own name is written as the contents, so the second round can't pass on what
        // the first one wrote.
        ASSERT_TRUE(Replace(dir.file(link), link));
        EXPECT_EQ(test::ReadFile(dir.file("real/NGP.ini")), link);
    }
    // A dangling link names the file to create.
    ASSERT_TRUE(Replace(dir.file("dangling.ini"), "created"));
    EXPECT_EQ(test::ReadFile(dir.file("real/new.ini")), "created");
    // This link names a file in a folder that doesn't exist, so there is no place to create it.
    EXPECT_FALSE(Replace(dir.file("nowhere.ini"), "nowhere"));

    for (const char* link : {"relative.ini", "chain.ini", "dangling.ini", "nowhere.ini"}) {
        // is_symlink looks at the link and doesn't follow it, so a link replaced by a regular file
        // fails here.
        EXPECT_TRUE(fs::is_symlink(dir.file(link))) << link;
    }
    // The new file could have been prepared beside the link or beside its target, so both folders
    // are checked for leftovers.
    EXPECT_EQ(Names(dir.path() / "real"), (std::set<std::string>{"NGP.ini", "new.ini"}));
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"real", "relative.ini", "chain.ini",
                                                        "dangling.ini", "nowhere.ini"}));
}

#ifndef _WIN32
// Run by the *_unprivileged test as nobody: root may write anything, whatever the mode says.
TEST(AtomicFileTest, UnprivilegedAFileTheUserMayNotWriteIsNotReplaced) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root ignores permission bits; platform_files_unprivileged runs this";
    }
    test::TempDir dir;
    const std::string target = dir.write("NGP.ini", "read only");
    // Only the file is made read-only. Its folder stays writable, and a rename over the file needs
    // no more than that, so the refusal has to come from looking at the file's own mode.
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto refused = AtomicFile::Create(target);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error(), std::errc::permission_denied);
    EXPECT_EQ(test::ReadFile(target), "read only");
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"NGP.ini"});
    // Through a link it is the same file.
    fs::create_symlink(target, dir.path() / "link.ini");
    EXPECT_FALSE(AtomicFile::Create(dir.file("link.ini")));
    EXPECT_EQ(test::ReadFile(target), "read only");
}
#endif

#ifndef _WIN32
// A name that is a regular file when looked at and a pipe when opened: the open must not wait
// for a writer, and must not hand back the pipe. Another thread swaps the two under the name;
// a third opens the pipe for writing now and then, which frees an open stuck on it.
TEST(ReadOnlyFileTest, APipeSwappedInAfterALookIsRefusedWithoutWaiting) {
    test::TempDir dir;
    const std::string name = dir.file("rom.ngp");
    const std::string regular = dir.write("regular", "ROM");
    const std::string pipe = dir.file("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        for (int i = 0; !stop; ++i) {
            const std::string& source = i % 2 ? pipe : regular;
            const std::string step = dir.file("step");
            // The source gets a second name, which rename then moves over the first in one step.
            // Once made, the name therefore always leads to the file or the pipe and is never
            // missing in between.
            if (link(source.c_str(), step.c_str()) == 0) {
                rename(step.c_str(), name.c_str());
            }
        }
    });
    std::thread freer([&] {
        while (!stop) {
            // With O_NONBLOCK this open fails at once when nobody reads the pipe, so the thread
            // never gets stuck itself. When a reader is waiting, it succeeds and lets that open
            // return.
            const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                close(fd);
            }
            usleep(1000);
        }
    });
    int pipes = 0;
    int refused = 0;
    for (int i = 0; i < 20000; ++i) {
        const auto file = ReadOnlyFile::Open(name);
        struct stat status {};
        // fstat asks about the descriptor, that is, what was really opened; the name may lead
        // elsewhere by now.
        if (file && fstat(file->descriptor(), &status) == 0 && !S_ISREG(status.st_mode)) {
            ++pipes;
        }
        // Only the refusal of something that isn't a regular file counts. An open before the first
        // swap can fail because the name doesn't exist yet.
        refused += !file && file.error() == ErrnoCode(kErrorNotRegularFile) ? 1 : 0;
    }
    // Both threads loop until this is set, so it must come before the joins.
    stop = true;
    swapper.join();
    freer.join();
    EXPECT_EQ(pipes, 0) << "a pipe was opened as a file";
    // Without one refusal the swap was never caught in the act, and finding no opened pipe would
    // prove nothing.
    EXPECT_GT(refused, 0) << "the pipe was never met";
}

TEST(TemporaryNameTest, OnlyNamesOfGoneWritersAreLitter) {
    const std::string ours = TemporaryNameFor("NGP.GBA", 3);
    EXPECT_EQ(WriterOfTemporary(ours, "NGP.GBA"), CurrentProcessId());
    EXPECT_FALSE(WriterOfTemporary(ours, "other.gba"));
    EXPECT_FALSE(IsLeftByGoneWriter(ours)) << "this process runs";
    const pid_t child = fork();
    if (child == 0) {
        // _exit leaves without running the exit handlers or flushing the buffers the child copied
        // from the test program.
        _exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    // An ended child keeps its process ID until it is waited for. Only after this does the number
    // belong to no process.
    waitpid(child, &status, 0);
    // The form is a dot, the target's name, the marker, the writer's process ID and a number. The
    // space and the dot inside "a b.ngp" must not confuse the split.
    const std::string gone = ".a b.ngp.vantrel-tmp-" + std::to_string(child) + "-12";
    EXPECT_EQ(WriterOfTemporary(gone), static_cast<std::uint64_t>(child));
    EXPECT_TRUE(IsLeftByGoneWriter(gone, "a b.ngp"));
    // Each name misses one thing: the marker, the process ID, the last number, digits in the ID,
    // digits after the last dash, the leading dot, or the target's name.
    for (const char* other :
         {"a.ngp", ".a.ngp.vantrel-tmp-", ".a.ngp.vantrel-tmp-12", ".a.ngp.vantrel-tmp-x-1",
          ".a.ngp.vantrel-tmp-1-", "a.vantrel-tmp-1-1", ".vantrel-tmp-1-1"}) {
        EXPECT_FALSE(WriterOfTemporary(other)) << other;
    }
}
#endif

}  // namespace
}  // namespace vantrel
