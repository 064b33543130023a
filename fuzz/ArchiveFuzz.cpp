// Any bytes as a ZIP and as a gzip file: the directory is read or refused with a reason,
// and no member hands out more than it declares or than the member limit.
#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzCheck.h"
#include "formats/archive/Archive.h"

namespace {

void ReadAll(vantrel::ArchiveKind kind, std::span<const unsigned char> bytes) {
    using vantrel::fuzz::Check;
    const vantrel::OpenedArchive opened =
        vantrel::OpenArchive(vantrel::MemoryArchiveSource(bytes), kind, "fuzz.ngp.gz");
    if (!opened.archive) {
        Check(!opened.problem.empty(), "a refused archive says why");
        return;
    }
    const auto& members = opened.archive->members();
    Check(members.size() <= vantrel::kMaxArchiveMembers, "the member limit holds");
    for (std::size_t i = 0; i < members.size(); ++i) {
        Check(members[i].name.size() <= 4 * vantrel::kMaxArchiveMemberName, "names are bounded");
        std::int64_t seen = 0;
        const vantrel::MemberRead read =
            opened.archive->Read(i, [&seen](std::span<const unsigned char> part) {
                seen += static_cast<std::int64_t>(part.size());
                return true;
            });
        Check(read.bytes == seen, "the count is what the sink saw");
        Check(seen <= vantrel::kMaxArchiveMemberSize, "no member unpacks beyond the limit");
        if (members[i].size) {
            Check(seen <= *members[i].size, "no member unpacks beyond its declared size");
            Check(!read.complete || seen == *members[i].size, "a complete member is its size");
        }
        Check(read.complete || !read.problem.empty(), "a failed member says why");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const unsigned char> bytes(data, size);
    ReadAll(vantrel::ArchiveKind::kZip, bytes);
    ReadAll(vantrel::ArchiveKind::kGzip, bytes);
    return 0;
}
