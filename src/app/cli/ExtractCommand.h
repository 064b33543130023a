#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "image/Extraction.h"

namespace vantrel::cli {

struct ExtractOptions {
    // One image, or the parts of one split build: one folder, one NGP.ini.
    std::vector<std::string> images;
    std::optional<std::string> dir;  // default: a folder named after the image
    // The emulator image it was built with: tells exactly where it ends.
    std::optional<std::string> emulator;
    bool force = false;  // replace files that are already there
};

inline constexpr char kExtractRules[] =
    "Writes into the folder: vantrel.gba, every ROM as a file named from its title,\n"
    "the BIOS images (smsbios.bin, ggbios.bin), the splash screen as splash.raw and\n"
    "splash.png, and an NGP.ini with the list, the splash and BIOS paths, \"BIOS games\"\n"
    "and the games section with every title and its options. Its paths are relative to\n"
    "the folder, so \"vantrel-cli build --ini NGP.ini\" run there writes the same image\n"
    "again, byte for byte, and the window started there shows the same list.\n"
    "Existing files are never replaced without --force, and a link in the folder is never\n"
    "written through: --force replaces it as a name. NGP.ini comes last, only when every\n"
    "file it lists is written. A damaged image: what lies before\n"
    "the damage is written, the damage is reported with its offset, and the exit status\n"
    "is 1. Where things are is found as \"inspect\" finds it.\n"
    "Several images, the parts NAME-1.GBA, NAME-2.GBA, ... of a split build, go into one\n"
    "folder (default: NAME) with one NGP.ini: the games of each part after those of the\n"
    "one before, by part number (images that are no such parts: in the order given), and\n"
    "the emulator, the splash screen and the BIOS files once, which every image must hold\n"
    "alike. A part missing between them, or beside them after the last, is named.\n"
    "Exit status: 0 written, 1 damaged or not (wholly) written, 2 usage error.";

// Writes the parts of a compilation image back into files; returns the exit code.
int RunExtractCommand(const ExtractOptions& options, std::ostream& out, std::ostream& err);

}  // namespace vantrel::cli
