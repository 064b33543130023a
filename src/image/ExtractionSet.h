#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "image/Extraction.h"
#include "image/ImageReader.h"

namespace vantrel {

// Several images extracted into one folder as one list: the parts of a split build. They
// share the emulator, the splash screen and the BIOS entries, which are written once; the
// games of each follow those of the one before, named as the games of one image are.

struct ExtractedImage {
    std::string path;
    ImageReader image;
    ExtractionPlan plan;
};

// The set "NAME.EXT" that every path names a part of ("NAME-K.EXT", as PartNameOf reads
// it); nothing when they are not all parts of one set.
std::optional<std::string> SetOfParts(const std::vector<std::string>& paths);

// The order the images go in: by part number when every path names a part of one set
// ("NAME-K.EXT", as PartNameOf reads it), else as given. Indices into `paths`.
std::vector<std::size_t> ExtractionOrder(const std::vector<std::string>& paths);

// For paths that are all parts of one set: the parts of that set that are not among them,
// up to the last one given or the last one lying beside them, whichever is later.
std::vector<std::string> PartsLeftOut(const std::vector<std::string>& paths);

struct JoinedExtraction {
    // Every image's bytes one after another, read through the images joined.
    std::optional<ImageReader> image;
    // The first image's emulator, splash screen and BIOS entries, then every image's
    // games in order, at their offsets in `image`.
    ExtractionPlan plan;
    // Why the images cannot share one folder; empty when they can.
    std::string refusal;
};
// The images must stay where they are while the result is used.
JoinedExtraction JoinExtractions(std::vector<ExtractedImage>& images);

}  // namespace vantrel
