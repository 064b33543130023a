/*
 * Unpacks archive members ahead of a writer that consumes them in list order. Two positions drive
 * it: nextToClaim_ hands out work and nextToTake_ follows the writer, never passing it.
 * UnpackNext() claims a position under the mutex, unpacks without it, and stores the result in
 * done_, where Take() collects it. One condition variable announces both finished members and
 * freed room. `entries` and `open` are held by reference, so they must outlive the object.
 */
#include "image/MemberUnpacker.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "image/BuildProcedure.h"
#include "platform/Processors.h"
#include "romlist/RomEntry.h"

namespace vantrel {

std::size_t UnpackThreadsForThisMachine() {
    const std::size_t processors = UsableProcessors();
    // One processor is left for the writer: 3 give two threads, 8 give the cap of four, and 1
    // gives none, so that Take() does all the unpacking.
    return std::min<std::size_t>(processors - 1, kMaxUnpackThreads);
}

MemberUnpacker::MemberUnpacker(const std::vector<const RomEntry*>& entries,
                               const SourceOpener& open, MarkerFrom marker, std::size_t threads)
    : entries_(entries), open_(open), marker_(marker) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] && !entries[i]->member.empty()) {
            members_.push_back(i);
        }
    }
    // Sized once, before any thread runs, so slots never move while results are stored.
    done_.resize(members_.size());
    threads = std::min(threads, members_.size());
    // Set before the first thread starts, as everything the threads read.
    maxAhead_ = kMembersAheadPerThread * (threads + 1);
    try {
        for (std::size_t i = 0; i < threads; ++i) {
            threads_.emplace_back([this](const std::stop_token& stop) { Work(stop); });
        }
    } catch (const std::system_error&) {
        // Fewer threads, or none: Take() then unpacks on the writer's thread.
    }
}

MemberUnpacker::~MemberUnpacker() {
    // All told at once, so that none starts another member while another is joined.
    for (std::jthread& thread : threads_) {
        thread.request_stop();
    }
}

// Call with the mutex held. With 40 MiB ahead, a 30 MiB member has to wait, as 70 exceeds the 64
// MiB limit, unless the writer is due to take it next.
bool MemberUnpacker::CanClaim() const {
    if (nextToClaim_ >= members_.size()) {
        return false;
    }
    // The member the writer waits for is always claimed, whatever its size.
    const std::int64_t size = entries_[members_[nextToClaim_]]->size;
    return nextToClaim_ == nextToTake_ ||
           (bytesAhead_ + size <= kMaxBytesUnpackedAhead && nextToClaim_ - nextToTake_ < maxAhead_);
}

void MemberUnpacker::Work(const std::stop_token& stop) {
    KeptArchive kept;
    std::unique_lock lock(mutex_);
    for (;;) {
        // Wakes on a stop request too. Once every member is claimed the thread ends, even if
        // others are still unpacking.
        changed_.wait(lock, stop, [this] { return CanClaim() || nextToClaim_ >= members_.size(); });
        if (stop.stop_requested() || nextToClaim_ >= members_.size()) {
            return;
        }
        UnpackNext(lock, kept);
    }
}

void MemberUnpacker::UnpackNext(std::unique_lock<std::mutex>& lock, KeptArchive& kept) {
    const std::size_t position = nextToClaim_++;
    const RomEntry& entry = *entries_[members_[position]];
    // Charged at claim time by the entry's size, so other threads see the room as used before the
    // unpacking is done.
    bytesAhead_ += entry.size;
    std::vector<unsigned char> reused;
    if (!spare_.empty()) {
        reused = std::move(spare_.back());
        spare_.pop_back();
        spareBytes_ -= static_cast<std::int64_t>(reused.capacity());
    }
    lock.unlock();
    UnpackedMember member;
    // Running out of memory becomes this member's result. Escaping from a worker thread, the
    // exception would end the program.
    try {
        member = UnpackEntryMember(entry, open_, marker_, std::move(reused), &kept);
    } catch (const std::bad_alloc&) {
        member.failed.status = WriteStatus::kReadFailed;
        member.failed.error = std::make_error_code(std::errc::not_enough_memory);
    }
    lock.lock();
    done_[position] = std::move(member);
    changed_.notify_all();
}

void MemberUnpacker::GiveBack(UnpackedMember member) {
    const std::lock_guard lock(mutex_);
    const auto size = static_cast<std::int64_t>(member.bytes.capacity());
    // Spare memory shares the limit with members ahead; a buffer that does not fit is simply
    // freed.
    if (bytesAhead_ + spareBytes_ + size <= kMaxBytesUnpackedAhead) {
        spareBytes_ += size;
        spare_.push_back(std::move(member.bytes));
    }
}

UnpackedMember MemberUnpacker::Take(std::size_t index) {
    std::unique_lock lock(mutex_);
    // Positions before `index` are also waited for and then dropped, which keeps the byte count
    // and the claim window moving.
    while (!threads_.empty() && nextToTake_ < members_.size() && members_[nextToTake_] <= index) {
        const std::size_t position = nextToTake_;
        // Rather than wait, the writer unpacks a member of its own, so that every core
        // unpacks while the member it waits for is on its way.
        while (!done_[position].has_value()) {
            // An unclaimed member at nextToTake_ can always be claimed, so the writer sleeps only
            // when a thread already has the member it needs.
            if (CanClaim()) {
                UnpackNext(lock, writersArchive_);
            } else {
                changed_.wait(lock);
            }
        }
        UnpackedMember member = std::move(*done_[position]);
        done_[position].reset();
        bytesAhead_ -= entries_[members_[position]]->size;
        ++nextToTake_;
        // Taking a member frees room, which may let a waiting thread claim again.
        changed_.notify_all();
        if (members_[position] == index) {
            return member;
        }
    }
    lock.unlock();
    return UnpackEntryMember(*entries_[index], open_, marker_, {}, &writersArchive_);
}

}  // namespace vantrel
