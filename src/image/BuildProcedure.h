#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/ByteSource.h"
#include "platform/File.h"

namespace vantrel {

struct RomEntry;

// The emulator's program image, found in the current folder at build time.
inline constexpr char kEmulatorFileName[] = "vantrel.gba";
// The name the output chooser proposes.
inline constexpr char kDefaultImageName[] = "NGP.GBA";

// "Can't write to <path>.": the first line of every message about a file not written.
std::string CantWriteTo(std::string_view path);
// The same with the cause on a second line, "(Permission denied)", for an error not empty.
std::string CantWriteTo(std::string_view path, const std::error_code& error);
// What to say when a file replaced its target but the folder's sync failed (`error`).
std::string NotSyncedText(std::string_view path, const std::error_code& error);
// "Can't open NAME", and below it the folder it was looked for in with the system's
// reason, when there is one.
std::string CantOpenEmulatorText(const std::string& path, const std::error_code& error);

// A ROM or BIOS file that is not in the image, and why: the system's reason for a file
// that does not open, in the words of every other message.
struct LeftOutFile {
    std::string path;
    std::string reason;

    bool operator==(const LeftOutFile&) const = default;
};
// "PATH (REASON)", as the messages name a file left out.
std::string LeftOutLine(const LeftOutFile& file);
// The reason for a file that does not open; an input/output error where none is given.
std::string LeftOutReason(const std::error_code& error);

// A build whose list has ROMs but none that can be read writes nothing; its message names
// this many of them with their reasons, and counts the rest.
inline constexpr std::size_t kMaxUnreadRomsNamed = 5;
inline constexpr char kNothingToBuildText[] = "Nothing to build: no ROMs.";
// "Not written: none of the N ROMs of the list could be read.", and the first reasons.
std::string NoRomReadText(std::size_t roms, const std::vector<LeftOutFile>& reasons);

// What a message says of the build; each front end chooses how to show it.
enum class BuildMessageKind {
    kWarning,      // the image is written, without a part or with a caveat
    kCannotStart,  // nothing was written: the emulator image does not open
    kNotWritten,   // nothing was written: the output could not be made or finished
};

struct BuildMessage {
    std::string text;
    BuildMessageKind kind = BuildMessageKind::kNotWritten;

    bool operator==(const BuildMessage&) const = default;
};

// The threads worth starting on this machine to unpack archive members ahead of the
// writer: one core stays with the writer, and none are started on a single core.
std::size_t UnpackThreadsForThisMachine();

struct BuildInputs {
    std::string outputPath;
    // The emulator's program image, as the caller resolves it (may be relative).
    std::string emulatorPath;
    std::string splashPath;                // empty: none
    std::string bios1Path;                 // SMS BIOS, empty: none
    std::string bios2Path;                 // GG BIOS, empty: none
    std::vector<const RomEntry*> entries;  // the list rows, in row order
    // ROMs the list was to hold that gave no row, which the caller reported already: they
    // count among the list's ROMs when none of them can be read.
    std::size_t romsLeftOutBefore = 0;
    // The settings file the paths came from, which is written later or must stay as it
    // is: never the output, whether it exists yet or not. Empty: none.
    std::string settingsPath;
    bool biosGames = false;
    // The entries were made without reading their files (MeasureRomEntry): each ROM's
    // CRC, for its header's BIOS marker, is summed while it is copied.
    bool crcWhileCopying = false;
    // Asked, with the image's size as measured before anything is written, when it is
    // larger than kCartridgeLimit; false leaves everything as it was. `earlier` holds the
    // warnings that arose while measuring, in order, for the caller to show before its
    // question (they stay in the result). Unset: such an image is written.
    std::function<bool(std::int64_t size, const std::vector<BuildMessage>& earlier)>
        approveOversize;
    // Opens every file the build reads: the emulator image, the splash screen, the BIOS
    // files, the ROMs and the archives that hold them. Called from several threads at once
    // where unpackThreads is not 0.
    SourceOpener openSource = OpenFileSource;
    // Threads that unpack the archive members of the list ahead of the writer, which still
    // writes them in row order; 0: each is unpacked on the build's own thread when due. The
    // image is the same either way, and the threads end before RunBuild() returns.
    std::size_t unpackThreads = UnpackThreadsForThisMachine();
};

struct BuildResult {
    // The complete image is on disk under outputPath.
    bool success = false;
    // approveOversize said no: nothing was written; messages holds the warnings that
    // arose before the question, and the forgotten paths are set.
    bool declined = false;
    // In the order they arose; the caller shows them one by one.
    std::vector<BuildMessage> messages;
    // The file did not open: the caller clears that setting.
    bool splashForgotten = false;
    bool bios1Forgotten = false;
    bool bios2Forgotten = false;
    // Rows whose entry is in the image; empty unless success.
    std::vector<std::size_t> writtenRows;
    // The ROM and BIOS files that no longer opened when their entry was due, in image
    // order; empty unless success.
    std::vector<LeftOutFile> leftOut;
    int entriesWritten = 0;  // BIOS, ROM and empty entries
    std::int64_t bytesWritten = 0;
};

// Writes the compilation image: the emulator image, the splash screen, the BIOS entries,
// the list's entries and, for "BIOS games", the empty entry. The image goes to a temporary
// file that replaces outputPath only once all of it is on disk, so a failure leaves an
// earlier file of that name as it was. An output that is a link replaces the file it
// names; one that is one of the inputs or the settings file, or exists but is no regular
// file, is refused. A list without ROMs, or with none that can be read, writes nothing. Every part
// is measured before the first byte is written. A read error, or a block that no longer has the
// length it was measured at, fails the build as a write error does. No user interface: messages are
// returned.
BuildResult RunBuild(const BuildInputs& inputs);

// RunBuild up to its last byte: the image complete in its temporary file, which the caller
// commits or drops. Nothing when it failed or was declined, with the messages in `result`.
std::optional<AtomicFile> WriteBuild(const BuildInputs& inputs, BuildResult& result);
// Empties what a build reports as written, once its image is dropped.
void ClearWritten(BuildResult& result);
// The size of what every image of the build holds whatever its list: the emulator, the
// splash, the BIOS entries and the empty entry. Nothing, with the message in `result`,
// when the emulator image cannot be read.
std::optional<std::int64_t> MeasureFixedParts(const BuildInputs& inputs, BuildResult& result);

}  // namespace vantrel
