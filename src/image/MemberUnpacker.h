#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "image/ImageWriter.h"
#include "platform/ByteSource.h"

namespace vantrel {

struct RomEntry;

// Threads at most that unpack members ahead of the writer.
inline constexpr std::size_t kMaxUnpackThreads = 4;
// Bytes at most unpacked and waiting for the writer, or kept to be used again; one member
// always may be, and each is bounded by kMaxArchiveMemberSize.
inline constexpr std::int64_t kMaxBytesUnpackedAhead = std::int64_t{64} << 20;
// Members at most unpacked ahead for each thread, the writer's among them: enough that none
// waits for the writer.
inline constexpr std::size_t kMembersAheadPerThread = 2;

// Unpacks the archive members of a list on a few threads ahead of the writer, which takes
// them strictly in list order, so that inflating one member overlaps writing the one
// before; a writer that would wait unpacks a member itself. What each member gives is exactly what
// UnpackEntryMember() gives on the writer's thread. `open` is called from the threads: it must be
// safe to call at once from several. The threads end before the destructor returns.
class MemberUnpacker {
  public:
    MemberUnpacker(const std::vector<const RomEntry*>& entries, const SourceOpener& open,
                   MarkerFrom marker, std::size_t threads);
    MemberUnpacker(const MemberUnpacker&) = delete;
    MemberUnpacker& operator=(const MemberUnpacker&) = delete;
    ~MemberUnpacker();

    // The member of entries[index], an archive's member; asked for in increasing order of
    // index, each once. Members skipped over are dropped.
    UnpackedMember Take(std::size_t index);
    // A member's memory, written and free to hold another.
    void GiveBack(UnpackedMember member);

  private:
    bool CanClaim() const;
    void Work(const std::stop_token& stop);
    // Claims the next member and unpacks it, without the lock meanwhile; `lock` is held
    // before and after.
    void UnpackNext(std::unique_lock<std::mutex>& lock, KeptArchive& kept);

    const std::vector<const RomEntry*>& entries_;
    const SourceOpener& open_;
    MarkerFrom marker_;
    std::size_t maxAhead_ = 0;                         // members claimed and not yet taken
    std::vector<std::size_t> members_;                 // the indexes of entries_ that are members
    std::vector<std::optional<UnpackedMember>> done_;  // by position in members_
    std::size_t nextToClaim_ = 0;                      // positions in members_
    std::size_t nextToTake_ = 0;
    std::int64_t bytesAhead_ = 0;                    // claimed and not yet taken
    std::vector<std::vector<unsigned char>> spare_;  // written members' memory, to use again
    std::int64_t spareBytes_ = 0;
    KeptArchive writersArchive_;  // for the members the writer unpacks itself
    std::mutex mutex_;
    std::condition_variable_any changed_;
    // Last: the threads stop and are joined before the state they use goes.
    std::vector<std::jthread> threads_;
};

}  // namespace vantrel
