// What the Windows file layer must do as the Linux one does.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>

#include "TempDir.h"
#include "platform/DirectFile.h"
#include "platform/File.h"
#include "platform/SystemError.h"
#include "platform/Utf8.h"
#include "platform/win32/Wide.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Counts the direct entries, so a temporary file left beside a single target makes 2.
std::size_t EntriesIn(const test::TempDir& dir) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) {
        ++count;
    }
    return count;
}

// The bytes of the file, read as the build reads them; empty when it does not open.
std::string ReadThroughSource(const std::string& path) {
    const auto source = OpenFileSource(path);
    if (!source) {
        return {};
    }
    // Room for 64 bytes is enough, as the contents read back in these tests are a few letters.
    std::string bytes(64, '\0');
    const auto got =
        (*source)->ReadAt(0, std::span(reinterpret_cast<unsigned char*>(bytes.data()), 64));
    // Cuts the buffer to what was read. A failed read gives an empty string as well, so it can't
    // be told from a file that didn't open.
    bytes.resize(got ? *got : 0);
    return bytes;
}

TEST(FileWin32Test, ReplacesAFileWhoseNameIsOutsideAscii) {
    const test::TempDir dir;
    // Code page 1252 has no place for the two Japanese characters, so the name survives only if it
    // is passed on as wide characters.
    const std::string target = dir.write("\u65e5\u672c \u00dcber.ini", "old");
    auto file = AtomicFile::Create(target);
    ASSERT_TRUE(file);
    ASSERT_TRUE(WriteAll(file->get(), "new", 3));
    ASSERT_TRUE(file->Commit());
    EXPECT_EQ(test::ReadFile(PathFromUtf8(target)), "new");
    EXPECT_EQ(EntriesIn(dir), 1u) << "the temporary file is gone";

    // Opens the same name by the route the build uses for reading, which has to convert it as the
    // writing side does.
    EXPECT_EQ(ReadThroughSource(target), "new");
}

TEST(FileWin32Test, AReadOnlyTargetIsRefusedAndKept) {
    const test::TempDir dir;
    const std::string target = dir.write("NGP.GBA", "earlier image");
    const std::wstring wide = WideFromUtf8(target);
    {
        // Read-only when the image is about to be written: nothing is written.
        ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
        const auto refused = AtomicFile::Create(target);
        EXPECT_FALSE(refused);
        EXPECT_EQ(refused.error(), std::errc::permission_denied);
        // The attribute is cleared so that Create in the next block gets past its check and the
        // refusal is left to Commit.
        ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL));
    }
    {
        // Made read-only while the image was being written.
        auto file = AtomicFile::Create(target);
        ASSERT_TRUE(file);
        ASSERT_TRUE(WriteAll(file->get(), "new", 3));
        ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
        const auto committed = file->Commit();
        EXPECT_FALSE(committed);
        // The caller sees the same error whether the target was read-only before the work began or
        // became so during it.
        EXPECT_EQ(committed.error(), std::errc::permission_denied);
    }
    EXPECT_EQ(test::ReadFile(target), "earlier image");
    // Both blocks have ended, so the uncommitted file is already destroyed when the entries are
    // counted.
    EXPECT_EQ(EntriesIn(dir), 1u) << "no temporary file is left behind";
    // DeleteFileW refuses a read-only file, so the attribute is taken off before the test folder
    // is cleared away.
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(FileWin32Test, SystemErrorsReadAsOnLinux) {
    // The codes go through two steps, from Win32 to an errno code and from there to words. Several
    // codes share one text, such as the two for a full disk.
    const std::pair<DWORD, const char*> cases[] = {
        {ERROR_DISK_FULL, "No space left on device"},
        {ERROR_HANDLE_DISK_FULL, "No space left on device"},
        {ERROR_SHARING_VIOLATION, "The file is in use by another program"},
        {ERROR_LOCK_VIOLATION, "The file is in use by another program"},
        {ERROR_ACCESS_DENIED, "Permission denied"},
        {ERROR_WRITE_PROTECT, "Read-only file system"},
        {ERROR_PATH_NOT_FOUND, "No such file or directory"},
        {ERROR_BAD_NETPATH, "No such file or directory"},
        {ERROR_FILENAME_EXCED_RANGE, "File name too long"},
        {ERROR_CRC, "Input/output error"},
    };
    for (const auto& [code, words] : cases) {
        EXPECT_EQ(ErrorReason(ErrnoFromWin32(code)), words) << code;
    }
}

TEST(FileWin32Test, AFileHeldOpenByAnotherProgramIsSaidToBeInUse) {
    const test::TempDir dir;
    const std::string target = dir.write("NGP.GBA", "earlier image");
    // A share mode of 0 keeps others from opening the file until this handle is closed, even
    // though it was opened only for reading.
    const HANDLE held = CreateFileW(WideFromUtf8(target).c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    auto file = AtomicFile::Create(target);
    // Create doesn't fail over the held target. The conflict shows only when Commit tries to
    // replace it.
    ASSERT_TRUE(file);
    ASSERT_TRUE(WriteAll(file->get(), "new", 3));
    const auto committed = file->Commit();
    // The handle is closed before the checks, as reading the target back below would be refused
    // while it is held. The result of Commit was saved beforehand.
    CloseHandle(held);
    EXPECT_FALSE(committed);
    EXPECT_EQ(ErrorReason(committed.error()), "The file is in use by another program");
    EXPECT_EQ(test::ReadFile(target), "earlier image");
}

// A ROM another program holds without sharing is left out with that reason, not an
// unexplained one.
TEST(FileWin32Test, AFileHeldOpenElsewhereDoesNotOpenForReadingAndSaysWhy) {
    const test::TempDir dir;
    const std::string rom = dir.write("Ocean.ngp", "ROM");
    const HANDLE held = CreateFileW(WideFromUtf8(rom).c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto opened = ReadOnlyFile::Open(rom);
    CloseHandle(held);
    EXPECT_FALSE(opened);
    EXPECT_EQ(ErrorReason(opened.error()), "The file is in use by another program");
    // NUL names a device and not a file in the working directory, so it is refused for its kind,
    // with an error of its own and not as a file in use.
    const auto device = ReadOnlyFile::Open("NUL");
    EXPECT_FALSE(device);
    EXPECT_EQ(device.error(), ErrnoCode(kErrorNotRegularFile));
}

// Names that only the \\?\ form reaches on a Windows without long paths switched on.
TEST(FileWin32Test, FilesBeyondMaxPathAndInLongFormsOpenAndAreReplaced) {
    const test::TempDir dir;
    std::string folder = dir.str();
    // Each round adds 26 characters, so the path ends between 301 and 326 when the test folder's
    // own is no longer than 300, well past the 260 of MAX_PATH. CreateDirectoryW makes one level
    // at a time, which is why each folder is created as it is added.
    while (folder.size() <= 300) {
        folder += "\\a folder with a long name";
        ASSERT_TRUE(CreateDirectoryW(SystemPath(folder).c_str(), nullptr)) << folder;
    }
    for (const std::string& path : {folder + "\\x.ngp", "\\\\?\\" + dir.file("y.ngp")}) {
        SCOPED_TRACE(path);
        // The first round creates the file and the second replaces it. Both words have five
        // letters, which the write below and the length check rely on.
        for (const char* bytes : {"first", "later"}) {
            auto file = AtomicFile::Create(path);
            ASSERT_TRUE(file);
            ASSERT_TRUE(WriteAll(file->get(), bytes, 5));
            ASSERT_TRUE(file->Commit());
        }
        EXPECT_EQ(ReadThroughSource(path), "later");
        const auto direct = ReadOnlyFile::Open(path);
        ASSERT_TRUE(direct);
        EXPECT_EQ(direct->Length(), 5);
    }
    EXPECT_FALSE(ReadOnlyFile::Open(folder)) << "a folder is no file to read";
    // Taken away through the long form, which the test folder's removal may not use.
    DeleteFileW(SystemPath(folder + "\\x.ngp").c_str());
    // RemoveDirectoryW takes only an empty folder, so the deepest goes first. Cutting the path at
    // its last backslash moves up one level, and the loop stops at the test folder itself.
    for (; folder.size() > dir.str().size(); folder.erase(folder.rfind('\\'))) {
        RemoveDirectoryW(SystemPath(folder).c_str());
    }
}

TEST(FileWin32Test, OnlyRegularFilesOpenForReading) {
    const test::TempDir dir;
    // A missing file has to be told apart from one that can't be used, so its error code is
    // checked; for the folder and the device a refusal is enough.
    const auto missing = OpenFileSource(dir.file("missing.ini"));
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory)
        << "the settings file relies on this to tell a missing file";
    EXPECT_FALSE(OpenFileSource(dir.str())) << "a folder";
    EXPECT_FALSE(OpenFileSource("NUL")) << "a device";
}

TEST(FileWin32Test, PathsThatAreNotUtf8AreReadInTheAnsiCodePage) {
    // Settings files of the older ANSI builders hold their paths that way.
    UINT codePage = 0;
    // LOCALE_RETURN_NUMBER makes the call store a 32-bit number in the buffer instead of text. The
    // buffer's size is still counted in wide characters, here 4 / 2 = 2.
    GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                   reinterpret_cast<LPWSTR>(&codePage), sizeof(codePage) / sizeof(wchar_t));
    // The byte 0xDC stands for U+00DC in code page 1252 but may mean another character elsewhere,
    // so the expected names hold only there.
    if (codePage != 1252) {
        GTEST_SKIP() << "the system's ANSI code page is " << codePage << ", not 1252";
    }
    const test::TempDir dir;
    dir.write("\u00dcber.ngp", "rom");
    // A lone 0xDC followed by 'b' isn't valid UTF-8, which brings in the code page. The literal is
    // split because a \x escape takes every hex digit after it and would swallow the 'b' and 'e'.
    EXPECT_EQ(WideFromUtf8("\xDC"
                           "ber.ngp"),
              L"\u00dcber.ngp");
    EXPECT_TRUE(OpenFileSource(dir.str() + "\\\xDC"
                                           "ber.ngp"));
    // In UTF-8 this letter is the two bytes C3 9C, which code page 1252 would also accept, as two
    // other characters. Trying the code page first would spoil every such name.
    EXPECT_EQ(WideFromUtf8("\u00dcber.ngp"), L"\u00dcber.ngp") << "UTF-8 comes first";
}

TEST(FileWin32Test, TheTemporaryFileIsCreatedExclusively) {
    const test::TempDir dir;
    const std::string target = dir.file("out.gba");
    auto first = AtomicFile::Create(target);
    ASSERT_TRUE(first);
    // Its name is taken from now on: opening it anew for a second writer fails.
    const HANDLE again = CreateFileW(WideFromUtf8(first->temporaryPath()).c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    // CREATE_NEW fails when the name exists, so a second writer can't get hold of the first one's
    // file.
    EXPECT_EQ(again, INVALID_HANDLE_VALUE);
    if (again != INVALID_HANDLE_VALUE) {
        CloseHandle(again);
    }
    // Two writers may work on one target at the same time. The first is still alive here, so the
    // second has to find another name.
    auto second = AtomicFile::Create(target);
    ASSERT_TRUE(second);
    EXPECT_NE(first->temporaryPath(), second->temporaryPath());
}

}  // namespace
}  // namespace vantrel
