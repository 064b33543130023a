/*
 * Packs made-up ROMs into ZIP and gzip archives and checks the list rows that CreateRomEntries
 * makes of them. Each row is compared with what CreateRomEntry gives for the same bytes as a loose
 * file, so an archive member and an unpacked ROM have to agree. Other tests cover settings
 * remembered from earlier, the messages for what is left out, the limit on an archive's total
 * size, and the text form that joins an archive's path and a member's name with "|".
 */
#include "romlist/ArchiveEntries.h"

#include <gtest/gtest.h>

#include "ArchiveMaker.h"
#include "TempDir.h"
#include "formats/archive/Archive.h"
#include "platform/Path.h"

namespace vantrel::test {
namespace {

// Each test gets a fresh fixture, so neither files nor remembered settings carry over from one
// test to the next.
class ArchiveEntriesTest : public ::testing::Test {
  protected:
    // Sixteen filler bytes, the seed, then padding up to size. Different seeds give different
    // contents, and so different checksums, but only while size leaves room for the seed, since
    // resize also cuts.
    std::string Bytes(const std::string& seed, std::size_t size) const {
        std::string bytes = std::string(16, 'h') + seed;
        bytes.resize(size, 'r');
        return bytes;
    }
    // Without a member, the archive is asked for all its ROMs; with one, for that member alone.
    AddedRoms Add(const std::string& name, const std::optional<std::string>& member = {}) {
        return CreateRomEntries(folder, name, memory, false, member);
    }
    // The entry its bytes give as a file of their own.
    RomEntry AsFile(const std::string& name, const std::string& bytes) {
        dir.write("unpacked/" + name, bytes);
        // The result is dereferenced unchecked, so the name must be one that CreateRomEntry
        // accepts. The folder "unpacked" keeps these files apart from the archives in dir.
        return *CreateRomEntry(std::make_shared<const std::string>(dir.file("unpacked")), name,
                               memory);
    }

    TempDir dir;
    // Members are initialised in the order they are declared, so dir has to stay above folder,
    // which reads its path.
    std::shared_ptr<const std::string> folder = std::make_shared<const std::string>(dir.str());
    RememberedSettings memory;
};

TEST_F(ArchiveEntriesTest, EachRomMemberIsARowAsIfItWereAFile) {
    const std::string space = Bytes("space", 5001), ocean = Bytes("ocean", 300),
                      ws = Bytes("ws", 64);
    // Two of the five members are no ROMs. They are passed over without a problem, even the nested
    // ZIP, and the rest keep the archive's order.
    dir.write("set.zip", MakeZip({{"Space_Race_(J).ngp", space, true},
                                  {"docs/readme.txt", "hello", true},
                                  {"nested.zip", "PK", false},
                                  {"sub/Ocean.gg", ocean, false},
                                  {"b.WS", ws, true}}));
    const AddedRoms added = Add("set.zip");
    EXPECT_TRUE(added.problems.empty());
    ASSERT_EQ(added.entries.size(), 3u);
    const std::pair<const char*, const std::string*> files[] = {
        {"Space_Race_(J).ngp", &space}, {"Ocean.gg", &ocean}, {"b.WS", &ws}};
    for (std::size_t i = 0; i < 3; ++i) {
        const RomEntry& row = added.entries[i];
        // The loose file is named without "sub/", so equal titles show that a member's folder
        // plays no part in its title.
        const RomEntry file = AsFile(files[i].first, *files[i].second);
        EXPECT_EQ(row.title, file.title) << i;
        EXPECT_EQ(row.flags, file.flags) << i;
        EXPECT_EQ(row.crc, file.crc) << i;
        EXPECT_EQ(row.size, file.size) << i;
        EXPECT_EQ(row.FullPath(), dir.file("set.zip"));
        EXPECT_FALSE(row.soleMember);
    }
    // The row keeps the member's full name, folder included, because that is what finds it in the
    // archive again.
    EXPECT_EQ(added.entries[1].member, "sub/Ocean.gg");
    EXPECT_EQ(added.entries[1].StoredPath(), dir.file("set.zip") + "|sub/Ocean.gg");

    // A gzip file holds one ROM, so the row needs no member name and its stored path is the
    // archive's own. The title comes from the archive's name: "One (E).ngp.gz" gives "One".
    dir.write("One (E).ngp.gz", MakeGzip(space));
    const AddedRoms gz = Add("One (E).ngp.gz");
    ASSERT_EQ(gz.entries.size(), 1u);
    EXPECT_EQ(gz.entries[0].title, "One");
    EXPECT_EQ(gz.entries[0].crc, added.entries[0].crc);
    EXPECT_TRUE(gz.entries[0].soleMember);
    EXPECT_EQ(gz.entries[0].StoredPath(), dir.file("One (E).ngp.gz")) << "older builders skip it";
}

TEST_F(ArchiveEntriesTest, RememberedGamesApplyToMembers) {
    const std::string game = Bytes("game", 700);
    RomEntry remembered = AsFile("game.ngp", game);
    // These values are set by hand to differ from what the bytes would give, so finding them on
    // the row proves they came from memory. The second member shows that they do not spread to the
    // archive's other ROMs.
    remembered.title = "My Title";
    remembered.flags = kFlagSms2 | kFlagPalTiming;
    remembered.followValue = 42;
    memory.RememberSettings(remembered);
    dir.write("g.zip", MakeZip({{"game.ngp", game}, {"other.ngp", Bytes("other", 80)}}));
    const AddedRoms added = Add("g.zip");
    ASSERT_EQ(added.entries.size(), 2u);
    EXPECT_EQ(added.entries[0].title, "My Title");
    EXPECT_EQ(added.entries[0].flags, kFlagSms2 | kFlagPalTiming);
    EXPECT_EQ(added.entries[0].followValue, 42);
    EXPECT_EQ(added.entries[1].title, "other");
}

TEST_F(ArchiveEntriesTest, WhatIsRefusedIsNamedWithItsArchive) {
    const std::string path = dir.file("a.zip");
    dir.write("a.zip",
              MakeZip({{"locked.ngp", Bytes("l", 90), true, 1}, {"fine.ngp", Bytes("f", 90)}}));
    dir.write("docs.zip", MakeZip({{"readme.txt", "x"}}));
    // The bytes begin like a ZIP but lack the directory at the end that lists the members.
    dir.write("bad.zip", "PK\3\4 and then nothing of use");
    struct Case {
        std::string name;
        std::optional<std::string> member;
        std::size_t rows;
        std::string problem;
    };
    const Case cases[] = {
        {"a.zip", {}, 1, "Left out locked.ngp in " + path + ": it is encrypted."},
        {"docs.zip", {}, 0, "Left out " + dir.file("docs.zip") + ": it holds no ROM."},
        {"bad.zip",
         {},
         0,
         "Left out " + dir.file("bad.zip") + ": it is not a ZIP archive, or its end is damaged."},
        {"a.zip", "gone.ngp", 0, "Left out gone.ngp in " + path + ": it is not in the archive."},
    };
    for (const Case& c : cases) {
        const AddedRoms added = Add(c.name, c.member);
        EXPECT_EQ(added.entries.size(), c.rows) << c.name;
        EXPECT_EQ(added.problems, std::vector<std::string>{c.problem}) << c.name;
    }
    const AddedRoms one = Add("a.zip", "fine.ngp");
    ASSERT_EQ(one.entries.size(), 1u);
    EXPECT_FALSE(one.entries[0].soleMember) << "remembered as it was: one of several";
    EXPECT_TRUE(Add("missing.zip").problems.empty()) << "silent, as a ROM that does not open";
}

// What one archive may cost together: its members' declared sizes, counted before reading.
TEST_F(ArchiveEntriesTest, AnArchiveUnpacksToABoundedTotal) {
    std::vector<ZipMember> members;
    const auto perMember = static_cast<std::uint64_t>(kMaxArchiveMemberSize);
    // The loop goes on while the members already added fit within the limit, so just the last one
    // takes the declared total past it.
    for (std::uint64_t i = 0; i * perMember <= kMaxArchiveRomsSize; ++i) {
        members.push_back(
            ZipMember{"m" + std::to_string(i) + ".ngp", "tiny", true, 0, {}, perMember});
    }
    dir.write("many.zip", MakeZip(members));
    const AddedRoms added = Add("many.zip");
    EXPECT_TRUE(added.entries.empty());
    // Every member ends in a problem of its own and none becomes a row. Only the last message is
    // about the total.
    ASSERT_EQ(added.problems.size(), members.size());
    EXPECT_EQ(added.problems.back(), "Left out " + members.back().name +
                                         " and the ROMs after it in " + dir.file("many.zip") +
                                         ": the archive's ROMs unpack to more than 256 MiB "
                                         "together.");
}

TEST(StoredPathTest, SplitsAtTheArchive) {
    // The cut is made at a "|" that directly follows an archive's name, in either case. In
    // "/r/odd|name.zip|m.ngp" the first "|" follows "odd" and so belongs to the path, while one
    // after the cut belongs to the member. "/r/a|b.ngp" names no archive and stays whole, as does
    // "/r/a.zip|", where no member follows.
    const std::pair<std::string, StoredRom> cases[] = {
        {"/r/a.zip|m.ngp", {"/r/a.zip", "m.ngp"}},
        {"/r/a.ZIP|sub/x|y.ngp", {"/r/a.ZIP", "sub/x|y.ngp"}},
        {"/r/odd|name.zip|m.ngp", {"/r/odd|name.zip", "m.ngp"}},
        {"/r/a|b.ngp", {"/r/a|b.ngp", std::nullopt}},
        {"/r/a.zip", {"/r/a.zip", std::nullopt}},
        {"/r/a.zip|", {"/r/a.zip|", std::nullopt}},
    };
    for (const auto& [value, expected] : cases) {
        const StoredRom got = ParseStoredPath(value);
        EXPECT_EQ(got.path, expected.path) << value;
        EXPECT_EQ(got.member, expected.member) << value;
    }
}

TEST(RomNamesTest, ChooserExtensionsAndMachineOnes) {
    // Case is ignored and only the last extension counts, so "a.ngp.bak" is no ROM, nor is "ngp"
    // without a dot.
    for (const char* name : {"a.ngp", "a.NGP", "a.ws", "b.Ws", "c.gg", "d.GG"}) {
        EXPECT_TRUE(IsRomName(name)) << name;
    }
    for (const char* name : {"a.txt", "a.zip", "ngp", "a.ngp.bak", "a.gg.txt"}) {
        EXPECT_FALSE(IsRomName(name)) << name;
    }
    // Neither set of names contains the other: archives are offered although IsRomName turns down
    // "a.zip", and ".gg" counts as a ROM without being offered.
    EXPECT_TRUE(IsOfferedName("x.Zip"));
    EXPECT_TRUE(IsOfferedName("x.ngp.gz"));
    EXPECT_FALSE(IsOfferedName("x.gg")) << "the chooser does not offer it";
}

}  // namespace
}  // namespace vantrel::test
