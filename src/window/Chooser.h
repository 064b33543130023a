#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "window/DialogHost.h"

namespace vantrel {

enum ChooserOption : std::uint32_t {
    kChooserAllowMultiSelect = 1u << 0,
    kChooserExplorer = 1u << 1,
    kChooserHideReadOnly = 1u << 2,
    kChooserFileMustExist = 1u << 3,
    kChooserOverwritePrompt = 1u << 4,
    kChooserNoChangeDir = 1u << 5,
};

// The record every chooser fills in before it opens. One lives for the whole run,
// so the filter position of the last confirmed choice carries over.
struct ChooserRecord {
    std::vector<ChooserFilter> filters;
    int filterIndex = 1;  // never set by the program; written back on a confirmed choice
    std::string title;
    std::string initialFolder;
    std::string defaultExtension;
    std::uint32_t options = 0;
    // The result buffer: the full path, or for several files the folder, then each
    // name, each followed by a NUL, and a final NUL. A single path holds at most maxFile
    // characters, terminators included; a multiple choice holds every name chosen.
    std::string file;
    std::size_t maxFile = 0;
    std::size_t fileOffset = 0;  // where the first name starts in `file`
};

// Open and save choosers. False when cancelled or when a single path does not fit
// the buffer. A confirmed choice makes the chosen folder the current directory
// unless kChooserNoChangeDir is set.
bool ChooseFileToOpen(DialogHost& host, ChooserRecord& record);
bool ChooseFileToSave(DialogHost& host, ChooserRecord& record);

// The names of a multiple choice's result, starting at fileOffset.
std::vector<std::string> ChosenNames(const ChooserRecord& record);

}  // namespace vantrel
