#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/ErrorOr.h"

namespace vantrel {

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

// A buffered C stream that closes itself.
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Where the stream is now at its end, or why it cannot be put there.
ErrorOr<std::int64_t> SeekToEnd(std::FILE* file);
ErrorOr<> SeekTo(std::FILE* file, std::int64_t offset);
// The stream's position, or why it cannot be had.
ErrorOr<std::int64_t> Tell(std::FILE* file);
// Flushes, drops everything from `offset` on and leaves the stream there.
ErrorOr<> CutAt(std::FILE* file, std::int64_t offset);

// The block that files are read, summed and copied through: large blocks let the file
// system take whole runs of pages per call (1 MiB measured 0.92 of 256 KiB's time for a
// build, 2 MiB no better), and one block stays small beside the memory a build may use.
inline constexpr std::size_t kFileBlockSize = 1024 * 1024;

// The most descriptors this process may hold open, where the system sets such a bound.
std::optional<std::size_t> OpenFileLimit();

// Keeps the process alive when a write crosses the file size limit, so the write
// fails with an error that the caller can report.
void IgnoreFileSizeSignal();

// Writes the whole buffer; why not on any short write.
ErrorOr<> WriteAll(std::FILE* file, const void* data, std::size_t size);

// Writes a file under a temporary name beside the target and renames it over the
// target only once everything is written and on disk, so a failure at any point
// leaves the old file as it was and no partial file behind. A target that is a link
// (dangling or not) stands for the file it names: that file is replaced, the link stays.
class AtomicFile {
  public:
    // Why not when the temporary file cannot be created, or when the target exists and
    // the user may not write to it (a rename would bypass that).
    static ErrorOr<AtomicFile> Create(const std::string& target);

    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&& other) noexcept;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    std::FILE* get() const { return file_.get(); }
    // The file that Commit() replaces: the target with its links followed.
    const std::string& target() const { return target_; }
    const std::string& temporaryPath() const { return temp_; }

    // Hands what the stream holds to the system; why not, or why an earlier write failed.
    ErrorOr<> Flush();
    // Flushes, syncs, closes, renames and syncs the folder, so the new name survives a
    // crash too. Why not when any step failed (or a write failed earlier); the temporary
    // file is then removed and, unless only the folder's sync failed, the target untouched.
    ErrorOr<> Commit();
    // Drops everything written so far.
    void Discard();
    // The new file replaced the target: true after a Commit() that failed only in the
    // folder's sync, when the file is in place but may not survive a crash.
    bool renamed() const { return renamed_; }

  private:
    AtomicFile(FilePtr file, std::string target, std::string temp);

    FilePtr file_;
    std::string target_;
    std::string temp_;
    bool renamed_ = false;
};

// What tells one version of a file from the next without reading it: its size and the
// time it was last written, in the system's own ticks.
struct FileStamp {
    std::int64_t size = 0;
    std::int64_t modified = 0;
    bool operator==(const FileStamp&) const = default;
};
// Nothing when the file cannot be looked at.
std::optional<FileStamp> StampOf(const std::string& path);

// Whether `a` and `b` name one file: by identity (device and inode, or volume and file
// index) when both exist, so that no spelling, link or hard link hides it; otherwise by
// their absolute paths, the existing part with its links followed (letter case ignored on
// Windows), so that a file yet to be made is caught too.
bool SameFile(const std::string& a, const std::string& b);
// Both exist: whether they are one file. Nothing when either cannot be looked at.
std::optional<bool> SameFileIdentity(const std::string& a, const std::string& b);

}  // namespace vantrel
