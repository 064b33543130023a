/*
 * Opens ZIP and gzip archives built in memory and checks what their members unpack to, or the
 * exact words for why they do not. Open makes an archive from a string, and Unpack reads a member
 * both in pieces and whole and holds the two ways to the same result, so most tests check both
 * readers at once. Sound but unusual archives come first, then damaged ones, a source whose reads
 * fail, and small archives that unpack to very much. Many tests patch bytes at fixed places of the
 * ZIP records, so they depend on the layout that MakeZip writes.
 */
#include "formats/archive/Archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArchiveMaker.h"

namespace vantrel::test {
namespace {

// An archive together with the bytes it reads from. Members are destroyed in reverse order, so the
// archive goes before the string; keep `bytes` declared first.
struct Opened {
    std::string bytes;  // kept alive for the memory source
    OpenedArchive archive;
};

Opened Open(std::string bytes, ArchiveKind kind = ArchiveKind::kZip,
            std::string_view name = "test.zip") {
    Opened opened{std::move(bytes), {}};
    // The source is given the address of the string inside `opened`, not of the parameter, which
    // has been moved from by now.
    opened.archive =
        OpenArchive(MemorySource({reinterpret_cast<const unsigned char*>(opened.bytes.data()),
                                  opened.bytes.size()}),
                    kind, name);
    return opened;
}

// The member's bytes, or its problem prefixed with "!". Read piece by piece and whole, into
// memory that held a longer member before: the two ways must agree in everything.
std::string Unpack(const Archive& archive, std::size_t index, std::int64_t* handed = nullptr) {
    // Gathers the pieces as they are handed out. After a problem it holds what came before it,
    // which is not returned.
    std::string data;
    const MemberRead read = archive.Read(index, [&](std::span<const unsigned char> bytes) {
        data.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return true;
    });
    // Five bytes longer than what came in pieces and filled with 'x', so a reader that does not
    // cut the vector to the member's size leaves a tail that shows in the comparison.
    std::vector<unsigned char> whole(data.size() + 5, 'x');
    const MemberRead wholeRead = archive.ReadWhole(index, whole, kMaxArchiveMemberSize);
    EXPECT_EQ(wholeRead.complete, read.complete);
    EXPECT_EQ(wholeRead.stopped, read.stopped);
    EXPECT_EQ(wholeRead.problem, read.problem);
    EXPECT_EQ(wholeRead.readFailed, read.readFailed);
    EXPECT_EQ(wholeRead.bytes, read.bytes);
    // Compared only after a complete read; what a failed one leaves in the vector is not checked.
    // EXPECT_TRUE on the comparison keeps a failure from printing megabytes of data.
    if (read.complete) {
        EXPECT_TRUE(std::string(whole.begin(), whole.end()) == data) << "the same bytes whole";
    }
    if (handed) {
        *handed = read.bytes;
    }
    return read.complete ? data : "!" + read.problem;
}

std::string Rom(std::size_t size, char seed) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 256 is seed +
        // 1792 + 1, which is seed + 1 in a char, where byte 0 is seed. A block put in the wrong
        // place therefore shows. Rom(5, 'b') is "bipw~".
        data[i] = static_cast<char>(seed + i * 7 + i / 251);
    }
    return data;
}

// Bytes that hardly pack: their stream is inflated through zlib, not from memory.
std::string Noise(std::size_t size) {
    std::string data(size, '\0');
    std::uint32_t state = 12345;
    for (char& c : data) {
        // A linear congruential step that wraps at 32 bits, the same on every run. The top byte is
        // taken because the low bits of such a generator repeat after short periods.
        state = state * 1664525 + 1013904223;
        c = static_cast<char>(state >> 24);
    }
    return data;
}

TEST(ArchiveTest, ZipMembersComeBackStoredDeflatedAndInZip64) {
    // Between them the members cover a long one, a short one, an empty one and one that hardly
    // packs, so both ways of inflating are used.
    const std::string a = Rom(70000, 'a'), b = Rom(5, 'b'), c, noise = Noise(300000);
    for (const bool zip64 : {false, true}) {
        const Opened zip = Open(MakeZip({{"dir/A (J).ngp", a, true},
                                         {"b.ws", b, false},
                                         {"empty.gg", c, true},
                                         {"Caf\x82.ngp", b, false},  // code page 437
                                         {"noise.ngp", noise, true}},
                                        zip64));
        ASSERT_TRUE(zip.archive.archive) << zip.archive.problem;
        const Archive& archive = *zip.archive.archive;
        ASSERT_EQ(archive.members().size(), 5u);
        EXPECT_EQ(archive.members()[0].name, "dir/A (J).ngp");
        EXPECT_EQ(archive.members()[0].size, 70000);
        // Byte 0x82 is an e with an acute accent in code page 437; the name comes back as UTF-8,
        // where that letter is the two bytes C3 A9.
        EXPECT_EQ(archive.members()[3].name, "Caf\xC3\xA9.ngp");
        EXPECT_EQ(Unpack(archive, 0), a) << zip64;
        EXPECT_EQ(Unpack(archive, 1), b) << zip64;
        EXPECT_EQ(Unpack(archive, 2), c) << zip64;
        EXPECT_TRUE(Unpack(archive, 4) == noise) << zip64;
        // A member longer than the reader takes stops it, stored or deflated.
        for (const std::size_t index : {std::size_t{0}, std::size_t{1}, std::size_t{4}}) {
            std::vector<unsigned char> bytes;
            const auto size = *archive.members()[index].size;
            // The limit itself is still allowed: the 5 bytes of b.ws stop at a limit of 4 and are
            // complete at 5.
            EXPECT_TRUE(archive.ReadWhole(index, bytes, size - 1).stopped) << index;
            EXPECT_TRUE(archive.ReadWhole(index, bytes, size).complete) << index;
        }
    }
    EXPECT_TRUE(Open(MakeZip({})).archive.archive) << "an empty archive is sound";
}

// The last input bytes of a well-packed stream may hold more output than one call gives.
TEST(ArchiveTest, StreamsWhoseInputEndsBeforeTheirOutputComeBackWhole) {
    // Deflate can pack a run of one byte about 1000 to 1, so 131072 bytes may need little more
    // than a hundred bytes of input. The sizes end both on a power of two and just past one, where
    // a last piece of output is easily lost.
    for (const std::size_t size : {std::size_t{1} << 17, (std::size_t{1} << 17) + 1,
                                   (std::size_t{1} << 18) + 3, (std::size_t{5} << 20) + 1}) {
        for (const char fill : {'\0', 'r'}) {
            const std::string data(size, fill);
            const Opened zip = Open(MakeZip({{"a.ngp", data}}));
            ASSERT_TRUE(zip.archive.archive) << zip.archive.problem;
            EXPECT_TRUE(Unpack(*zip.archive.archive, 0) == data) << size;
            const Opened gz = Open(MakeGzip(data), ArchiveKind::kGzip, "a.ngp.gz");
            EXPECT_TRUE(Unpack(*gz.archive.archive, 0) == data) << size;
        }
    }
}

TEST(ArchiveTest, GzipUnpacksJoinedPartsUnderTheNameWithoutGz) {
    const std::string a = Rom(3000, 'x'), b = Rom(100, 'y');
    // Two gzip parts set one after the other are one member of 3100 bytes. The outer name has an
    // extension of its own once .GZ is taken off, whatever its case, so the stored "inner.ngp" is
    // not used.
    const Opened gz =
        Open(MakeGzip(a, "inner.ngp") + MakeGzip(b), ArchiveKind::kGzip, "Game (E).ngp.GZ");
    ASSERT_TRUE(gz.archive.archive) << gz.archive.problem;
    ASSERT_EQ(gz.archive.archive->members().size(), 1u);
    EXPECT_EQ(gz.archive.archive->members()[0].name, "Game (E).ngp");
    EXPECT_EQ(Unpack(*gz.archive.archive, 0), a + b);

    const Opened named = Open(MakeGzip(a, "sub/Stored.ws"), ArchiveKind::kGzip, "x.gz");
    EXPECT_EQ(named.archive.archive->members()[0].name, "Stored.ws")
        << "a name without an extension gives way to the stored one, without its folder";
    // Unlike a second part, these bytes do not begin with the gzip signature, so they are refused
    // and not unpacked.
    const Opened trailing = Open(MakeGzip(a) + "junk", ArchiveKind::kGzip, "x.ngp.gz");
    EXPECT_EQ(Unpack(*trailing.archive.archive, 0), "!it has data after its end");
}

// Sound archives as other readers take them: each case must give back both members.
TEST(ArchiveTest, ArchivesOtherReadersTakeAreRead) {
    const std::string a = Rom(5000, 'a'), b = Rom(300, 'b');
    const std::vector<ZipMember> two = {{"a.ngp", a}, {"b.ws", b, false}};
    const std::string program(7000, 'x');  // a self-extractor's program
    // The end of a name where a ZIP64 locator would stand: 20 bytes before the end record.
    const std::vector<ZipMember> locatorName = {{"a.ngp", a},
                                                {"b PK\x06\x07"
                                                 "AAAAAAAAAAAA.ws",
                                                 b, false}};
    // The search for the end record runs into these first when it goes back from the end of the
    // file. The false end signature has only two bytes after it, too few for a record of 22. In
    // the names above, the literal is split after \x07 because the letter A would be read as one
    // more hex digit.
    const std::string lookalikes = std::string("PK\x06\x06PK\x06\x07PK\x05\x06") + "zz";
    // The end record says 9 bytes of comment, and after the cut only the 5 of "a com" are there.
    std::string shortComment = MakeZip(two, false, {}, "a comment");
    shortComment.resize(shortComment.size() - 4);
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> names;
    };
    // "Corrected" offsets count from the start of the file. In the cases that are not corrected
    // they count from the start of the ZIP, so each is 7000 too small and the reader has to find
    // the difference itself.
    const Case cases[] = {
        {"data in front, offsets corrected", MakeZip(two, false, program), {"a.ngp", "b.ws"}},
        {"data in front, offsets not corrected", program + MakeZip(two), {"a.ngp", "b.ws"}},
        {"ZIP64, data in front, not corrected", program + MakeZip(two, true), {"a.ngp", "b.ws"}},
        {"a ZIP64 locator's signature in a name",
         MakeZip(locatorName),
         {"a.ngp",
          "b PK\x06\x07"
          "AAAAAAAAAAAA.ws"}},
        {"signatures in the comment", MakeZip(two, false, {}, lookalikes), {"a.ngp", "b.ws"}},
        {"a comment shorter than it says", shortComment, {"a.ngp", "b.ws"}},
        {"bytes after the comment", MakeZip(two, false, {}, "c") + "tail", {"a.ngp", "b.ws"}},
    };
    for (const Case& c : cases) {
        const Opened opened = Open(c.bytes);
        ASSERT_TRUE(opened.archive.archive) << c.what << ": " << opened.archive.problem;
        const Archive& archive = *opened.archive.archive;
        ASSERT_EQ(archive.members().size(), c.names.size()) << c.what;
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(archive.members()[i].name, c.names[i]) << c.what;
        }
        EXPECT_EQ(Unpack(archive, 0), a) << c.what;
        EXPECT_EQ(Unpack(archive, 1), b) << c.what;
        // These archives are read without any complaint, unlike the miscounted ones in the next
        // test.
        EXPECT_EQ(archive.warning(), "") << c.what;
    }
}

// The end record's count against the records: the directory is read to its size.
TEST(ArchiveTest, AMiscountedDirectoryIsReadWholeWithAWarning) {
    const std::string zip = MakeZip({{"a.ngp", "aa"}, {"b.ngp", "bb"}, {"c.ngp", "cc"}});
    // One count below the true 3 and one above it: neither may drop a member or make the reader
    // look for more.
    for (const std::uint16_t count : {1, 5}) {
        std::string miscounted = zip;
        // The end record is the last 22 bytes, as there is no comment. Its counts of members, on
        // this disk and in all, are 16-bit fields at 8 and 10. Setting the low bytes is enough,
        // because the high bytes of a count of 3 are zero.
        const std::size_t at = miscounted.size() - 22 + 8;
        miscounted[at] = miscounted[at + 2] = static_cast<char>(count);
        const Opened opened = Open(miscounted);
        ASSERT_TRUE(opened.archive.archive) << opened.archive.problem;
        ASSERT_EQ(opened.archive.archive->members().size(), 3u) << count;
        EXPECT_EQ(Unpack(*opened.archive.archive, 2), "cc");
        EXPECT_EQ(opened.archive.archive->warning(),
                  "its end record counts " + std::to_string(count) +
                      (count == 1 ? " member" : " members") + ", its directory holds 3");
    }
}

TEST(ArchiveTest, GzipTakesZerosAfterItsEndAndRefusesOtherBytes) {
    const std::string a = Rom(3000, 'x');
    struct Case {
        std::string tail;
        const char* result;
    };
    // No result means that the tail is accepted and the member is whole. Zeros are taken as
    // padding however many there are, but one other byte after 5000 of them is refused, and so is
    // a gzip signature with no part behind it.
    const Case cases[] = {
        {std::string(1, '\0'), nullptr},
        {std::string(10000, '\0'), nullptr},
        {std::string(5000, '\0') + "x", "!it has data after its end"},
        {"\x1f\x8b", "!it has data after its end"},
    };
    for (const Case& c : cases) {
        const Opened gz = Open(MakeGzip(a) + c.tail, ArchiveKind::kGzip, "x.ngp.gz");
        EXPECT_EQ(Unpack(*gz.archive.archive, 0), c.result ? c.result : a) << c.tail.size();
    }
}

TEST(ArchiveTest, DamagedDirectoriesAreRefused) {
    const std::string sound = MakeZip({{"a.ngp", Rom(1000, 'a')}, {"b.ngp", Rom(900, 'b')}});
    // One member over the limit, stored and one byte long to keep the archive small.
    std::vector<ZipMember> many(kMaxArchiveMembers + 1, ZipMember{"x.ngp", "x", false});
    std::string badDirectory = sound;
    // Each central record is 46 bytes and a name of 5, so two of them and the end record of 22
    // reach back to the start of the first. The 1 added picks the second byte of its signature,
    // the K of "PK".
    badDirectory[badDirectory.size() - 22 - 2 * 51 + 1] = 'X';  // the first central record
    struct Case {
        const char* what;
        std::string bytes;
        const char* problem;
    };
    // Cutting 30 bytes takes away the whole end record of 22 and the last 8 bytes of the directory
    // before it.
    const Case cases[] = {
        {"not a ZIP", std::string(100, 'z'), "it is not a ZIP archive, or its end is damaged"},
        {"cut short", sound.substr(0, sound.size() - 30),
         "it is not a ZIP archive, or its end is damaged"},
        {"a damaged record", badDirectory, "its directory is damaged"},
        {"too many members", MakeZip(many), "it has more than 4096 members"},
    };
    for (const Case& c : cases) {
        const Opened opened = Open(c.bytes);
        EXPECT_FALSE(opened.archive.archive) << c.what;
        EXPECT_EQ(opened.archive.problem, c.problem) << c.what;
    }
    // Long enough for a gzip header, but without its signature.
    EXPECT_EQ(Open(std::string(30, 'g'), ArchiveKind::kGzip, "a.gz").archive.problem,
              "it is not a gzip file, or its header is damaged");
}

TEST(ArchiveTest, RefusedMembersSayWhy) {
    const std::string rom = Rom(4000, 'r');
    const std::string packed = Deflate(rom);
    const std::string noise = Noise(4000);
    const std::string packedNoise = Deflate(noise);
    // One changed byte in the middle of the stream. What the inflater makes of it depends on where
    // it falls, so the case below names no problem and only asks that the member be refused.
    std::string flipped = packed;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
    struct Case {
        const char* what;
        ZipMember member;
        const char* problem;
    };
    // After the name, the data and whether to deflate it, a member can give its flags, method,
    // declared size, CRC and packed bytes; an empty {} leaves one at its default. The declared
    // sizes 3999 and 4001 are one off the true 4000 on either side. The cases with noise repeat
    // earlier ones for data that is inflated the other way.
    const Case cases[] = {
        {"encrypted", {"a.ngp", rom, true, 0x0001}, "it is encrypted"},
        {"AES", {"a.ngp", rom, true, 0, 99}, "it is encrypted"},
        {"bzip2",
         {"a.ngp", rom, true, 0, 12},
         "it is packed with method 12, which is not supported"},
        {"too large",
         {"a.ngp", rom, true, 0, {}, kMaxArchiveMemberSize + 1},
         "it is larger than 32 MiB (33554433 bytes)"},
        {"more than declared",
         {"a.ngp", rom, true, 0, {}, 3999},
         "it unpacks to more than its declared size"},
        {"less than declared",
         {"a.ngp", rom, true, 0, {}, 4001},
         "it unpacks to less than its declared size"},
        {"stored, sizes differ",
         {"a.ngp", rom, false, 0, {}, 4001},
         "its stored size is not its declared size"},
        {"wrong CRC",
         {"a.ngp", rom, true, 0, {}, {}, 1234},
         "its data is damaged (the CRC does not match)"},
        {"damaged data", {"a.ngp", rom, true, 0, {}, {}, {}, flipped}, ""},
        {"cut data",
         {"a.ngp", rom, true, 0, {}, {}, {}, packed.substr(0, 100)},
         "its data is cut short"},
        {"cut data that hardly packs",
         {"a.ngp", noise, true, 0, {}, {}, {}, packedNoise.substr(0, 3000)},
         "its data is cut short"},
        {"more than declared, hardly packed",
         {"a.ngp", noise, true, 0, {}, 3999},
         "it unpacks to more than its declared size"},
        {"wrong CRC, hardly packed",
         {"a.ngp", noise, true, 0, {}, {}, 1234},
         "its data is damaged (the CRC does not match)"},
    };
    for (const Case& c : cases) {
        // A sound second member follows the refused one, to show that the refusal stays with its
        // member and the archive can still be read.
        const Opened opened = Open(MakeZip({c.member, {"b.ngp", "fine"}}));
        ASSERT_TRUE(opened.archive.archive) << c.what << ": " << opened.archive.problem;
        const std::string got = Unpack(*opened.archive.archive, 0);
        ASSERT_EQ(got.substr(0, 1), "!") << c.what;
        // An empty problem stands for any reason.
        if (*c.problem != '\0') {
            EXPECT_EQ(got.substr(1), c.problem) << c.what;
        }
        EXPECT_EQ(Unpack(*opened.archive.archive, 1), "fine") << c.what;
    }
}

// A dynamic block whose last code length is repeated past the end of the lengths: zlib
// refuses it, libdeflate reads it as 5000 times 'A'. Read whole, such a member is taken
// only at its declared size and CRC; otherwise zlib's reason stands.
TEST(ArchiveTest, AStreamOnlyLibdeflateTakesCountsOnlyAtItsSizeAndCrc) {
    // The length 13 is given because the bytes contain zeros, at the first of which a plain
    // literal would end.
    const std::string packed = std::string("\x05\xc0\x85\0\0\0\0\0\x20\xb6\xfc\xa5\x1a", 13) +
                               std::string(624, '\0') + '\x80';
    const std::string as(5000, 'A');
    // All three hold the same stream. The first declares what libdeflate makes of it, the second 4
    // bytes too many and the third a wrong CRC.
    const Opened zip = Open(MakeZip({{"sound.ngp", as, true, 0, {}, {}, {}, packed},
                                     {"longer.ngp", as, true, 0, {}, 5004, {}, packed},
                                     {"other CRC.ngp", as, true, 0, {}, {}, 1234, packed}}));
    ASSERT_TRUE(zip.archive.archive) << zip.archive.problem;
    const Archive& archive = *zip.archive.archive;
    for (std::size_t i = 0; i < 3; ++i) {
        // Reading in pieces goes through zlib alone, so all three are refused here, the first one
        // too.
        const MemberRead read = archive.Read(i, [](std::span<const unsigned char>) {});
        EXPECT_EQ(read.problem, "its data is damaged") << i;
        std::vector<unsigned char> bytes;
        // The limit of 8000 is above both declared sizes, 5000 and 5004, so it cannot be what
        // refuses a member.
        const MemberRead whole = archive.ReadWhole(i, bytes, 8000);
        // The first member may be taken or refused, and either passes; the other two must be
        // refused with the same reason that zlib gave.
        if (whole.complete) {
            EXPECT_EQ(i, 0u) << "taken only at its size and CRC";
            EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == as);
        } else {
            EXPECT_EQ(whole.problem, "its data is damaged") << i;
        }
    }
}

// A disk that fails part way: the reading stops with a reason, never as an end of data.
class FailingSource final : public ByteSource {
  public:
    // Reads that touch byte `failAt` fail.
    FailingSource(std::string bytes, std::int64_t failAt)
        : bytes_(std::move(bytes)), failAt_(failAt) {}
    std::optional<std::int64_t> Length() const override {
        return static_cast<std::int64_t>(bytes_.size());
    }
    ReadResult ReadAt(std::int64_t offset, std::span<unsigned char> buffer) const override {
        // The read covers offset up to, but not including, offset + size. With `failAt` 100000, a
        // read of 1000 bytes at 99000 succeeds and one of 1001 fails. An empty read touches no
        // byte and does not fail.
        if (offset <= failAt_ && failAt_ < offset + static_cast<std::int64_t>(buffer.size())) {
            return ReadResult::Failed(std::make_error_code(std::errc::io_error));
        }
        // Other reads go to a memory source over the same bytes, so the ends of the data are
        // handled as in the other tests.
        const auto memory =
            MemorySource({reinterpret_cast<const unsigned char*>(bytes_.data()), bytes_.size()});
        return memory->ReadAt(offset, buffer);
    }

  private:
    std::string bytes_;
    std::int64_t failAt_;
};

TEST(ArchiveTest, ReadErrorsAreNoEndOfData) {
    // Stored and not deflated below, so byte 100000 of the file is sure to lie within the 300000
    // bytes of data.
    const std::string rom = Rom(300000, 'e');
    const std::string zip = MakeZip({{"a.ngp", rom, false}});
    const auto failing = [&](std::int64_t at) {
        return OpenZipArchive(std::make_unique<FailingSource>(zip, at));
    };
    // The last byte belongs to the end record, which opening has to read. The reason must be the
    // failed read, not that the file is no ZIP.
    EXPECT_EQ(failing(static_cast<std::int64_t>(zip.size()) - 1).problem, "it could not be read");
    // Opening succeeds because it does not touch this byte; only reading the member does.
    const OpenedArchive opened = failing(100000);  // inside the member's data
    ASSERT_TRUE(opened.archive) << opened.problem;
    EXPECT_EQ(Unpack(*opened.archive, 0), "!the archive could not be read");
}

// The work a bomb costs is bounded by what it declares, or by the member limit: counted in
// bytes handed out, not timed.
TEST(ArchiveTest, BombsStopAtTheirDeclaredSizeOrTheLimit) {
    // A gigabyte of zeros in its packed form, used as the stream of all three bombs.
    const std::string gigabyte = DeflatedZeros(1024);
    std::int64_t handed = 0;
    // Declares 1 MiB. Unpacking must end there, and `handed` shows that no more than the declared
    // size was given out.
    const Opened zip = Open(MakeZip({{"bomb.ngp", "", true, 0, {}, 1 << 20, {}, gigabyte}}));
    EXPECT_EQ(Unpack(*zip.archive.archive, 0, &handed),
              "!it unpacks to more than its declared size");
    EXPECT_LE(handed, 1 << 20);

    // This one declares its size as 4 GiB. That is 2^32, one more than a 32-bit field holds, so it
    // is written as ZIP64.
    const Opened declared =
        Open(MakeZip({{"bomb.ngp", "", true, 0, {}, std::uint64_t{1} << 32, {}, gigabyte}}, true));
    EXPECT_EQ(Unpack(*declared.archive.archive, 0, &handed),
              "!it is larger than 32 MiB (4294967296 bytes)");
    EXPECT_EQ(handed, 0) << "refused before unpacking";

    // A gzip header declares no size to check beforehand, so the member limit alone ends the
    // unpacking, and the message gives no byte count.
    const Opened gz = Open(MakeGzip("", {}, gigabyte), ArchiveKind::kGzip, "bomb.ngp.gz");
    EXPECT_EQ(Unpack(*gz.archive.archive, 0, &handed), "!it is larger than 32 MiB");
    EXPECT_LE(handed, kMaxArchiveMemberSize);

    // Members that share one stream: the smallest bombs' trick.
    std::string shared = MakeZip({{"a.ngp", Rom(50000, 'a')}, {"b.ngp", Rom(50000, 'b')}});
    // Counted back from the end: the end record of 22, then b's central record of 46 bytes and a
    // name of 5.
    const std::size_t record = shared.size() - 22 - (46 + 5);  // b's central record
    // The offset of the local header is 4 bytes at 42 in a central record. Set to 0 it points at
    // the start of the file, where a.ngp lies, so both records claim the same data and the archive
    // is refused on opening.
    for (int i = 0; i < 4; ++i) {
        shared[record + 42 + i] = 0;  // b's local header offset: a's
    }
    EXPECT_EQ(Open(shared).archive.problem, "its members overlap");
}

}  // namespace
}  // namespace vantrel::test
