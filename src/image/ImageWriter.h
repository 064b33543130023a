#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "platform/DirectFile.h"
#include "platform/File.h"
#include "romlist/EntryFlags.h"

namespace vantrel {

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
    kNotOpened,  // the file is missing, unreadable or too large: nothing was written; errno
                 // says why
    kWriteFailed,
    kReadFailed,  // the file opened but could not be read whole; errno says why
    // An archive's member measured from its directory alone that fails to unpack: what
    // was written of it is taken back, and the problem says why.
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

// Writes the header and the data of one entry. The file is measured again when it
// is opened, so the header always states the bytes that really follow it. The data goes
// through `buffer`, which a build keeps for all its entries. An archive's member is
// unpacked as it is written; `problem`, when given, says why one failed to read.
WriteStatus WriteEntry(std::FILE* out, const RomEntry& entry, CopyBuffer& buffer,
                       MarkerFrom marker = MarkerFrom::kEntryCrc, std::string* problem = nullptr);
// 0 when the file that holds the entry's bytes opens and fits an entry, else the errno
// that says why not, as WriteEntry() would find it now.
int EntryOpenError(const RomEntry& entry);

// The same with a buffer of its own.
WriteStatus WriteEntry(std::FILE* out, const RomEntry& entry);

// The placeholder entry: its header and 0x4000 bytes of 0xFF.
bool WriteEmptyEntry(std::FILE* out);

}  // namespace vantrel
