#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/ByteSource.h"
#include "platform/DirectFile.h"
#include "platform/File.h"
#include "romlist/EntryFlags.h"

namespace vantrel {

class Archive;
struct RomEntry;

// A splash screen is a raw picture of exactly this many bytes (after rounding).
inline constexpr std::int32_t kSplashSize = 76800;
// The empty entry's data: this many bytes of 0xFF.
inline constexpr std::int32_t kEmptyEntryDataSize = 0x4000;
inline constexpr char kEmptyEntryTitle[] = "-- Empty --";
// BIOS 2 entries carry the "GameGear" bit.
inline constexpr std::int32_t kBios2Flags = kFlagGameGear;

inline constexpr std::int64_t kWholeFile = std::numeric_limits<std::int64_t>::max();

enum class WriteStatus {
    kWritten,
    kNotOpened,  // the file is missing, unreadable or too large: nothing was written
    kWriteFailed,
    kReadFailed,  // the file opened but could not be read whole
    // An archive's member measured from its directory alone that fails to unpack: nothing
    // of it is written, and the problem says why.
    kLeftOut,
};

struct Copied {
    WriteStatus status = WriteStatus::kWritten;  // never kNotOpened
    std::int64_t bytes = 0;                      // written, padding included
    int error = 0;                               // errno of a failed read or write
};

// Copies `in` from its start to `out`, at most `limit` bytes, and completes the last
// block with zero bytes to a multiple of 4. Closes `in`. A read error is a failure, never
// the end of the file.
Copied AppendPadded(std::FILE* out, FilePtr in, std::int64_t limit = kWholeFile);

// Where an entry header's BIOS marker comes from: the CRC the entry was made with, or
// the CRC of the file as it is copied, for entries made without reading the file.
enum class MarkerFrom { kEntryCrc, kData };

struct EntryWrite {
    WriteStatus status = WriteStatus::kWritten;
    std::error_code error;  // why it was left out, or why a read or a write failed
    std::string problem;    // why an archive's member failed to read, as "it is encrypted"
};

// Writes the header and the data of one entry, a file or an archive's member alike, read
// through `open`. A file is measured again when it is opened, so the header always states
// the bytes that really follow it; a member must still unpack to the length it was added
// with. The data goes through `buffer`, which a build keeps for all its entries.
EntryWrite WriteEntry(std::FILE* out, const RomEntry& entry, CopyBuffer& buffer,
                      MarkerFrom marker = MarkerFrom::kEntryCrc,
                      const SourceOpener& open = OpenFileSource);
// An archive's member unpacked whole, ready to be written, or why it is not.
struct UnpackedMember {
    bool unpacked = false;
    std::vector<unsigned char> bytes;  // the member's bytes, when unpacked
    EntryWrite failed;                 // else why not
};
// The archive last unpacked from on one thread, kept open for the next member: the members
// of an archive follow one another in a list, and each opening reads the whole directory.
class KeptArchive {
  public:
    KeptArchive();
    KeptArchive(KeptArchive&&) noexcept;
    KeptArchive& operator=(KeptArchive&&) noexcept;
    ~KeptArchive();

    // The archive that holds the entry's member, kept from before or opened now through
    // `open`; nothing, with `failed` saying why, when it does not open.
    const Archive* Open(const RomEntry& entry, const SourceOpener& open, EntryWrite& failed);

  private:
    std::string path_;
    std::unique_ptr<Archive> archive_;
};
// Unpacks the member an entry names, through `open`, as WriteEntry() would when it is
// due, into `reused`'s memory. Reads only: safe on any thread where `open` is. `kept`, one
// for each thread, holds the archive open for the next member.
UnpackedMember UnpackEntryMember(const RomEntry& entry, const SourceOpener& open, MarkerFrom marker,
                                 std::vector<unsigned char> reused = {},
                                 KeptArchive* kept = nullptr);
// WriteEntry() for a member unpacked before, by UnpackEntryMember() with the same marker.
EntryWrite WriteEntry(std::FILE* out, const RomEntry& entry, const UnpackedMember& member,
                      CopyBuffer& buffer, MarkerFrom marker);

// 0 when the file that holds the entry's bytes opens and fits an entry, else the errno
// that says why not, as WriteEntry() would find it now.
int EntryOpenError(const RomEntry& entry);

// The same with a buffer of its own.
WriteStatus WriteEntry(std::FILE* out, const RomEntry& entry);

// The placeholder entry: its header and 0x4000 bytes of 0xFF.
bool WriteEmptyEntry(std::FILE* out);

}  // namespace vantrel
