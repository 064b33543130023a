/*
 * Lets several images be extracted into one folder as though they were a single image. The
 * functions on paths work out from file names whether the images are parts of one set, which order
 * they go in and which parts were not given. JoinExtractions then compares each image with the
 * first, merges their plans and opens a reader over all of them end to end. ROM offsets in the
 * merged plan count from the start of the first image, which is how JoinedSource lays the images
 * out. That source borrows the readers inside the given vector, so the vector must outlive the
 * joined reader and must not be resized meanwhile.
 */
#include "image/ExtractionSet.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <span>
#include <system_error>

#include "image/BuildProcedure.h"
#include "image/CartridgeSplit.h"
#include "image/ImageWriter.h"
#include "platform/ByteSource.h"
#include "platform/SystemError.h"
#include "platform/Utf8.h"

namespace vantrel {

namespace {

// The block two images' shared parts are compared in.
constexpr std::size_t kCompareBlock = 64 * 1024;

// The images read as one: image K starts where image K-1 ends.
class JoinedSource final : public ByteSource {
  public:
    // Images of 100, 50 and 30 bytes get the starts 0, 100 and 150 and a total length of 180.
    explicit JoinedSource(std::vector<ExtractedImage>& images) {
        for (ExtractedImage& image : images) {
            images_.push_back(&image.image);
            starts_.push_back(length_);
            length_ += image.image.size();
        }
    }

    std::optional<std::int64_t> Length() const override { return length_; }

    // A read may span several images; each pass of the loop serves the piece that lies in one. At
    // the end of the last image the count returned is smaller than the buffer.
    ReadResult ReadAt(std::int64_t offset, std::span<unsigned char> buffer) const override {
        std::size_t done = 0;
        while (done < buffer.size() && offset + static_cast<std::int64_t>(done) < length_) {
            const std::int64_t at = offset + static_cast<std::int64_t>(done);
            // The first start beyond the position, less one, is the image holding it. With starts
            // 0, 100 and 150, position 100 gives index 1 and local offset 0. An empty image shares
            // its start with the next one and is passed over.
            const auto image = static_cast<std::size_t>(
                std::upper_bound(starts_.begin(), starts_.end(), at) - starts_.begin() - 1);
            const std::int64_t local = at - starts_[image];
            // Cut at the end of this image, so the next pass carries on at the start of the
            // following one.
            const auto want = static_cast<std::size_t>(std::min<std::int64_t>(
                static_cast<std::int64_t>(buffer.size() - done), images_[image]->size() - local));
            // A failure drops the bytes already gathered: the caller gets the error, not a partial
            // count.
            if (!images_[image]->Read(local, buffer.data() + done, want)) {
                return ReadResult::Failed(images_[image]->readError().value_or(std::error_code()));
            }
            done += want;
        }
        return done;
    }

  private:
    // Not owned: these point into the vector given to the constructor.
    std::vector<ImageReader*> images_;
    std::vector<std::int64_t> starts_;
    std::int64_t length_ = 0;
};

// Whether `length` bytes at `a` in one image equal those at `b` in the other; nothing when
// either cannot be read.
std::optional<bool> SameBytes(ImageReader& first, std::int64_t a, ImageReader& second,
                              std::int64_t b, std::int64_t length) {
    std::vector<unsigned char> left(kCompareBlock);
    std::vector<unsigned char> right(kCompareBlock);
    // A length of 0 counts as equal without any read. For 150000 bytes the blocks are 65536, 65536
    // and 18928, and only the bytes just read are compared.
    for (std::int64_t done = 0; done < length;) {
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(kCompareBlock, length - done));
        if (!first.Read(a + done, left.data(), want) ||
            !second.Read(b + done, right.data(), want)) {
            return std::nullopt;
        }
        if (!std::equal(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(want),
                        right.begin())) {
            return false;
        }
        done += static_cast<std::int64_t>(want);
    }
    return true;
}

// A part missing from both images counts as the same, and one missing from a single image as
// different. Lengths are compared first, which spares reading and gives SameBytes one length for
// both sides. An empty result still means a failed read.
std::optional<bool> SamePart(ExtractedImage& first, const std::optional<ExtractedPart>& a,
                             ExtractedImage& other, const std::optional<ExtractedPart>& b) {
    if (!a || !b) {
        return !a && !b;
    }
    if (a->length != b->length) {
        return false;
    }
    return SameBytes(first.image, a->offset, other.image, b->offset, a->length);
}

// Meant for use right after a comparison that could not read. The reason is added only when the
// reader kept an error.
std::string ReadRefusal(ExtractedImage& first, ExtractedImage& other) {
    ExtractedImage& failed = other.image.readError() ? other : first;
    std::string text = "Can't read " + PrintableText(failed.path) + '.';
    if (const auto& error = failed.image.readError()) {
        text += "\n(" + ErrorReason(error->value()) + ")";
    }
    return text;
}

// Why `other` cannot share a folder with `first`; empty when it can.
std::string Difference(ExtractedImage& first, ExtractedImage& other) {
    // Pointers to members let one loop check the three optional parts and name the one that
    // differs.
    struct Shared {
        const char* what;
        std::optional<ExtractedPart> ExtractionPlan::*part;
    };
    static constexpr std::array<Shared, 3> kShared = {{
        {"splash screen", &ExtractionPlan::splash},
        {"SMS BIOS", &ExtractionPlan::bios1},
        {"GameGear BIOS", &ExtractionPlan::bios2},
    }};
    const auto differs = [&](const char* what) {
        return "Not extracted: " + PrintableText(other.path) + " holds another " + what + " than " +
               PrintableText(first.path) +
               ", and one NGP.ini names only one. Extract them into separate folders.";
    };
    // The emulator is not optional in the plan, so it is checked apart from the table. Its planned
    // length is what counts, with any build padding already taken off.
    const std::optional<bool> sameEmulator =
        SamePart(first, first.plan.emulator, other, other.plan.emulator);
    if (!sameEmulator) {
        return ReadRefusal(first, other);
    }
    if (!*sameEmulator) {
        return differs("emulator image");
    }
    for (const Shared& shared : kShared) {
        const std::optional<bool> same =
            SamePart(first, first.plan.*shared.part, other, other.plan.*shared.part);
        if (!same) {
            return ReadRefusal(first, other);
        }
        if (!*same) {
            return differs(shared.what);
        }
    }
    // The empty entry ends an image: a damaged one may have lost it.
    if (!first.plan.damage && !other.plan.damage && first.plan.biosGames != other.plan.biosGames) {
        return differs("choice of \"BIOS games\" (the empty entry)");
    }
    return {};
}

}  // namespace

// Gives the set name all the paths share, or nothing if a path is no part name, if two sets are
// mixed or if the list is empty.
std::optional<std::string> SetOfParts(const std::vector<std::string>& paths) {
    std::optional<std::string> set;
    for (const std::string& path : paths) {
        const std::optional<PartName> part = PartNameOf(path);
        if (!part || (set && part->set != *set)) {
            return std::nullopt;
        }
        set = part->set;
    }
    return set;
}

// Returns indices into paths, not paths: parts given as 3, 1, 2 yield 1, 2, 0. Paths that do not
// form one set keep the order given, as do parts with equal numbers.
std::vector<std::size_t> ExtractionOrder(const std::vector<std::string>& paths) {
    std::vector<std::size_t> order(paths.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (SetOfParts(paths)) {
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            // SetOfParts has already found a part name in every path, so both results hold a
            // value.
            return PartNameOf(paths[a])->number < PartNameOf(paths[b])->number;
        });
    }
    return order;
}

std::vector<std::string> PartsLeftOut(const std::vector<std::string>& paths) {
    const std::optional<std::string> set = SetOfParts(paths);
    if (!set) {
        return {};
    }
    std::vector<std::size_t> given;
    given.reserve(paths.size());
    for (const std::string& path : paths) {
        given.push_back(PartNameOf(path)->number);
    }
    // A set was found, so there is at least one path and the maximum exists.
    std::size_t last = *std::max_element(given.begin(), given.end());
    std::error_code ec;
    // Looks past the highest part given until a file is missing or the limit is reached. Passing
    // ec makes a file system error end the search instead of throwing.
    while (last < kMaxPartsLookedFor &&
           std::filesystem::is_regular_file(PathFromUtf8(PartPath(*set, last + 1)), ec)) {
        ++last;
    }
    std::vector<std::string> left;
    // Given parts 1 and 3 with part 4 on disk, this lists 2 and 4. A gap below the highest given
    // part is listed whether or not its file exists.
    for (std::size_t number = 1; number <= last; ++number) {
        if (std::find(given.begin(), given.end(), number) == given.end()) {
            left.push_back(PartPath(*set, number));
        }
    }
    return left;
}

// A refusal leaves the plan and the image unset. An empty list gives neither a refusal nor a plan.
JoinedExtraction JoinExtractions(std::vector<ExtractedImage>& images) {
    JoinedExtraction joined;
    if (images.empty()) {
        return joined;
    }
    // Comparing with the first is enough for the shared parts, since parts equal to the same one
    // equal each other.
    for (std::size_t i = 1; i < images.size(); ++i) {
        joined.refusal = Difference(images.front(), images[i]);
        if (!joined.refusal.empty()) {
            return joined;
        }
    }
    ExtractionPlan& plan = joined.plan;
    ExtractionPlan& first = images.front().plan;
    // These ranges need no shift, because the first image starts at 0 in the joined one. Warnings
    // and damage of the single images stay in their own plans.
    plan.emulator = first.emulator;
    plan.splash = first.splash;
    plan.bios1 = first.bios1;
    plan.bios2 = first.bios2;
    // A damaged image may lack its empty entry, so the first undamaged one decides, and the first
    // image only if all are damaged.
    const auto sound = std::find_if(images.begin(), images.end(),
                                    [](const ExtractedImage& image) { return !image.plan.damage; });
    plan.biosGames = (sound != images.end() ? sound->plan : first).biosGames;
    for (const char* name :
         {kEmulatorFileName, kSplashRawName, kSplashPngName, kBios1FileName, kBios2FileName}) {
        plan.names.Reserve(name);
    }
    std::int64_t start = 0;
    // A game in two images with other titles or options comes back with one of them.
    std::map<std::uint32_t, std::pair<const RomSettings*, const std::string*>> seen;
    std::string firstApart;
    std::size_t apart = 0;
    for (const ExtractedImage& image : images) {
        for (const auto& [crc, settings] : image.plan.games) {
            // The map keeps the first row of each game and points into images, which stay
            // unchanged here. Rows from the same path are skipped, as PlanExtraction compares
            // those.
            const auto [earlier, isNew] = seen.emplace(crc, std::make_pair(&settings, &image.path));
            const RomSettings& was = *earlier->second.first;
            if (!isNew && *earlier->second.second != image.path &&
                (was.title != settings.title || was.flags != settings.flags ||
                 was.followValue != settings.followValue) &&
                apart++ == 0) {
                // Eight hex digits and the closing NUL. The increment stands last in the
                // condition, so only real differences are counted and only the first is spelled
                // out.
                std::array<char, 9> key{};
                std::snprintf(key.data(), key.size(), "%08X", static_cast<unsigned>(crc));
                firstApart = PrintableText(*earlier->second.second) + " and " +
                             PrintableText(image.path) + " hold the same data (CRC-32 " +
                             key.data() + ")";
            }
        }
    }
    if (apart > 0) {
        const std::string tail =
            " under different titles or options; NGP.ini remembers one title and set of "
            "options per game, so a rebuild gives every copy the last one's.";
        plan.warnings.push_back(apart == 1 ? "Warning: " + firstApart + tail
                                           : "Warning: " + std::to_string(apart) +
                                                 " games come back in a later image (the first: " +
                                                 firstApart + ")" + tail);
    }
    for (const ExtractedImage& image : images) {
        // Taken by value, so the image's own plan keeps its names and offsets.
        for (ExtractedPart rom : image.plan.roms) {
            // Each image numbered its names alone, so two may both hold "Demo.ngp"; naming them
            // again makes the second "Demo (2).ngp".
            rom.name = plan.names.Next(rom.stem, kExtractedRomExtension);
            // A ROM at 500 in the second image, behind a first image of 1000 bytes, moves to 1500.
            rom.offset += start;
            plan.roms.push_back(std::move(rom));
        }
        // Appended in the same order as the ROMs, so the two lists still match by index.
        plan.games.insert(plan.games.end(), image.plan.games.begin(), image.plan.games.end());
        // Advances by the whole file size, as JoinedSource does; any other step would make the ROM
        // offsets point at the wrong bytes.
        start += image.image.size();
    }
    joined.image = ImageReader::Open(images.front().path, std::make_unique<JoinedSource>(images));
    return joined;
}

}  // namespace vantrel
