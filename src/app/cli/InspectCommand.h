#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace vantrel::cli {

struct InspectOptions {
    std::string image;
    // The emulator image the compilation was built with: tells exactly where it ends.
    std::optional<std::string> emulator;
    // Where to save the splash screen as a PNG.
    std::optional<std::string> splashPng;
};

// How "inspect" finds its way; shown in its --help.
inline constexpr char kInspectRules[] =
    "Where things are:\n"
    "  With --emulator, the entries start right after the emulator image (its length\n"
    "  rounded up to 4), or 76800 bytes later when a splash screen is there.\n"
    "  Without it, the first entry is the first offset (a multiple of 4) from which a\n"
    "  chain of entry headers ends exactly at the end of the file; a chain of entries\n"
    "  that starts earlier and breaks is reported as damage. The 76800 bytes before the\n"
    "  first entry are taken for a splash screen when they look like a 240x160 picture\n"
    "  of 15-bit pixels (bit 15 clear in every pixel, not all one colour). That is a\n"
    "  guess, marked \"(inferred)\"; pass --emulator to be sure.\n"
    "Kinds: BIOS when the header's marker byte (16) is 1, empty when titled\n"
    "  \"-- Empty --\" with data all 0xFF, else ROM.\n"
    "stored-crc: the CRC-32 of the entry's data as the image stores it, from its\n"
    "  offset 16 on, with the zero bytes that pad it to a multiple of 4. For a ROM whose\n"
    "  length is a multiple of 4 it is the game's CRC that the dialog and NGP.ini's games\n"
    "  section use; for any other ROM the game's CRC leaves the padding out, and differs.\n"
    "32 MiB: the console reaches only the first 33,554,432 bytes; an entry that starts\n"
    "  beyond them is marked \"[beyond 32 MiB]\", one that only ends beyond them\n"
    "  \"[ends beyond 32 MiB]\".\n"
    "Exit status: 0 when the structure is sound, 1 when it is not or the file can't be read.";

// Lists the entries of a compilation image and checks its structure; returns the exit code.
int RunInspectCommand(const InspectOptions& options, std::ostream& out, std::ostream& err);

}  // namespace vantrel::cli
