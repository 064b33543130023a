// What the Windows file layer must do as the Linux one does.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "TempDir.h"
#include "platform/File.h"
#include "platform/Utf8.h"
#include "platform/win32/Wide.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

std::size_t EntriesIn(const test::TempDir& dir) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) {
        ++count;
    }
    return count;
}

TEST(FileWin32Test, ReplacesAFileWhoseNameIsOutsideAscii) {
    const test::TempDir dir;
    const std::string target = dir.write("\u65e5\u672c \u00dcber.ini", "old");
    auto file = AtomicFile::Create(target);
    ASSERT_TRUE(file);
    ASSERT_TRUE(WriteAll(file->get(), "new", 3));
    ASSERT_TRUE(file->Commit());
    EXPECT_EQ(test::ReadFile(PathFromUtf8(target)), "new");
    EXPECT_EQ(EntriesIn(dir), 1u) << "the temporary file is gone";

    const FilePtr read = OpenForReading(target);
    ASSERT_TRUE(read);
    char bytes[4] = {};
    EXPECT_EQ(std::fread(bytes, 1, 3, read.get()), 3u);
    EXPECT_STREQ(bytes, "new");
}

TEST(FileWin32Test, AReadOnlyTargetIsRefusedAndKept) {
    const test::TempDir dir;
    const std::string target = dir.write("NGP.GBA", "earlier image");
    const std::wstring wide = WideFromUtf8(target);
    {
        // Read-only when the image is about to be written: nothing is written.
        ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
        errno = 0;
        EXPECT_FALSE(AtomicFile::Create(target));
        EXPECT_EQ(errno, EACCES);
        ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL));
    }
    {
        // Made read-only while the image was being written.
        auto file = AtomicFile::Create(target);
        ASSERT_TRUE(file);
        ASSERT_TRUE(WriteAll(file->get(), "new", 3));
        ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
        EXPECT_FALSE(file->Commit());
        EXPECT_EQ(errno, EACCES);
    }
    EXPECT_EQ(test::ReadFile(target), "earlier image");
    EXPECT_EQ(EntriesIn(dir), 1u) << "no temporary file is left behind";
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(FileWin32Test, OnlyRegularFilesOpenForReading) {
    const test::TempDir dir;
    errno = 0;
    EXPECT_FALSE(OpenForReading(dir.file("missing.ini")));
    EXPECT_EQ(errno, ENOENT) << "the settings file relies on this to tell a missing file";
    EXPECT_FALSE(OpenForReading(dir.str())) << "a folder";
    EXPECT_FALSE(OpenForReading("NUL")) << "a device";
}

TEST(FileWin32Test, PathsThatAreNotUtf8AreReadInTheAnsiCodePage) {
    // Settings files of the older ANSI builders hold their paths that way.
    UINT codePage = 0;
    GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                   reinterpret_cast<LPWSTR>(&codePage), sizeof(codePage) / sizeof(wchar_t));
    if (codePage != 1252) {
        GTEST_SKIP() << "the system's ANSI code page is " << codePage << ", not 1252";
    }
    const test::TempDir dir;
    dir.write("\u00dcber.ngp", "rom");
    EXPECT_EQ(WideFromUtf8("\xDC"
                           "ber.ngp"),
              L"\u00dcber.ngp");
    EXPECT_TRUE(OpenForReading(dir.str() + "\\\xDC"
                                           "ber.ngp"));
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
    EXPECT_EQ(again, INVALID_HANDLE_VALUE);
    if (again != INVALID_HANDLE_VALUE) {
        CloseHandle(again);
    }
    auto second = AtomicFile::Create(target);
    ASSERT_TRUE(second);
    EXPECT_NE(first->temporaryPath(), second->temporaryPath());
}

}  // namespace
}  // namespace vantrel
