#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ByteSource.h"
#include "platform/Limits.h"

namespace vantrel {

// The largest member unpacked: the console reaches no more of a cartridge, so a larger ROM
// could never be started, and holding it to this keeps a hostile archive's cost bounded.
inline constexpr std::int64_t kMaxArchiveMemberSize = kCartridgeLimit;
// More members than any collection of ROMs has; a directory that holds more is refused at
// the record past it.
inline constexpr std::size_t kMaxArchiveMembers = 4096;
// The most of an archive's directory held in memory at once.
inline constexpr std::size_t kMaxArchiveDirectorySize = std::size_t{8} << 20;
// Longest member name kept; longer ones are refused as damage.
inline constexpr std::size_t kMaxArchiveMemberName = 1024;

struct ArchiveMember {
    // As stored, in UTF-8, folders separated by '/'. Only ever shown, never a path on disk.
    std::string name;
    // The unpacked size the archive declares; nothing when it declares none (gzip).
    std::optional<std::int64_t> size;
};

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
    // Hands the unpacked bytes to `sink` in order; a sink that says stop ends the reading.
    virtual MemberRead Read(std::size_t index, const ByteSink& sink) const = 0;
    // The member unpacked whole into `bytes`, whose memory is used again: what Read() hands
    // a sink, with the same result, stopped where it would unpack to more than `limit`.
    // Members of a declared size are unpacked in one go, where the formats allow it.
    virtual MemberRead ReadWhole(std::size_t index, std::vector<unsigned char>& bytes,
                                 std::int64_t limit) const;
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
OpenedArchive OpenArchive(std::unique_ptr<ByteSource> source, ArchiveKind kind,
                          std::string_view fileName);

// The backends, one file each.
OpenedArchive OpenZipArchive(std::unique_ptr<ByteSource> source);
OpenedArchive OpenGzipArchive(std::unique_ptr<ByteSource> source, std::string_view fileName);

}  // namespace vantrel
