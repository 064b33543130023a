#pragma once

#include <string>
#include <vector>

#include "window/DialogHost.h"

namespace vantrel {

// What GetOpenFileNameW or GetSaveFileNameW is given for a chooser request.
struct NativeChooser {
    bool save = false;
    // Each filter's description and pattern, each NUL-terminated, then one more NUL.
    std::wstring filter;
    unsigned long filterIndex = 1;
    std::wstring title;
    std::wstring initialFolder;
    std::wstring file;  // the name proposed at opening
    std::wstring defaultExtension;
    unsigned long flags = 0;  // OFN_*
};

NativeChooser MakeNativeChooser(const ChooserRequest& request);

// The full paths of a confirmed choice, from the buffer the chooser filled: one full
// path, or for several files the folder, then each name, each NUL-terminated.
std::vector<std::string> ChosenPaths(const std::wstring& buffer);

}  // namespace vantrel
