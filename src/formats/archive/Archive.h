#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The largest member unpacked: the console reaches no more of a cartridge, so a larger ROM
// could never be started, and holding it to this keeps a hostile archive's cost bounded.
inline constexpr std::int64_t kMaxArchiveMemberSize = std::int64_t{32} << 20;
// More members than any collection of ROMs has; a directory that holds more is refused at
// the record past it.
inline constexpr std::size_t kMaxArchiveMembers = 4096;
// The most of an archive's directory held in memory at once.
inline constexpr std::size_t kMaxArchiveDirectorySize = std::size_t{8} << 20;
// Longest member name kept; longer ones are refused as damage.
inline constexpr std::size_t kMaxArchiveMemberName = 1024;

// Where an archive's bytes come from: a file, or memory for the fuzzer and tests.
class ArchiveSource {
  public:
    virtual ~ArchiveSource() = default;
    virtual std::optional<std::int64_t> Length() const = 0;
    // Up to buffer.size() bytes from offset, fewer only at the end; nothing on a read error.
    virtual std::optional<std::size_t> ReadAt(std::int64_t offset,
                                              std::span<unsigned char> buffer) const = 0;
};

// The file at `path`, or nothing when it is no regular file or does not open.
std::unique_ptr<ArchiveSource> OpenArchiveSource(const std::string& path);
// Bytes that must outlive the source.
std::unique_ptr<ArchiveSource> MemoryArchiveSource(std::span<const unsigned char> bytes);

struct ArchiveMember {
    // As stored, in UTF-8, folders separated by '/'. Only ever shown, never a path on disk.
    std::string name;
    // The unpacked size the archive declares; nothing when it declares none (gzip).
    std::optional<std::int64_t> size;
};

// Takes the unpacked bytes in order; false stops the reading.
using MemberSink = std::function<bool(std::span<const unsigned char>)>;

struct MemberRead {
    bool complete = false;
    bool stopped = false;     // the sink said stop
    std::int64_t bytes = 0;   // handed to the sink
    std::string problem;      // why it is not complete, as "it is encrypted"
    bool readFailed = false;  // the archive could not be read, no fault of its data
};

// One archive's directory, read once; members are unpacked on demand, in bounded memory,
// checked against their declared size and CRC.
class Archive {
  public:
    virtual ~Archive() = default;
    const std::vector<ArchiveMember>& members() const { return members_; }
    virtual MemberRead Read(std::size_t index, const MemberSink& sink) const = 0;
    // What the reading found odd but read past, as "its end record counts 2 members, its
    // directory holds 3"; empty when nothing.
    const std::string& warning() const { return warning_; }

  protected:
    std::vector<ArchiveMember> members_;
    std::string warning_;
};

enum class ArchiveKind { kNone, kZip, kGzip };

// By the name's extension, letter case ignored: ".zip" or ".gz".
ArchiveKind ArchiveKindOf(std::string_view fileName);

struct OpenedArchive {
    std::unique_ptr<Archive> archive;  // nothing when the directory cannot be read
    std::string problem;               // then why, as "it is not a ZIP archive"
};

// `fileName` names a gzip file's one member: the name without ".gz".
OpenedArchive OpenArchive(std::unique_ptr<ArchiveSource> source, ArchiveKind kind,
                          std::string_view fileName);

// The backends, one file each.
OpenedArchive OpenZipArchive(std::unique_ptr<ArchiveSource> source);
OpenedArchive OpenGzipArchive(std::unique_ptr<ArchiveSource> source, std::string_view fileName);

}  // namespace vantrel
