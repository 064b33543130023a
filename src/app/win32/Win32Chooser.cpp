/*
 * Converts between the window layer's UTF-8 chooser request and the wide, NUL-separated strings of
 * the common file dialogs. MakeNativeChooser prepares what goes in, and ChosenPaths takes apart
 * the buffer that comes out. Neither opens a dialog: Win32Host::RunChooser calls the one before
 * the choice and the other after it.
 */
#include <windows.h>

#include <commdlg.h>

#include "app/win32/Win32Chooser.h"
#include "platform/Path.h"
#include "platform/win32/Wide.h"

namespace vantrel {

NativeChooser MakeNativeChooser(const ChooserRequest& request) {
    NativeChooser native;
    native.save = request.save;
    for (const ChooserFilter& filter : request.filters) {
        // An empty string here would read as the end of the list, so a filter without a
        // description shows its pattern: "*.bin" alone becomes "*.bin", NUL, "*.bin", NUL.
        native.filter +=
            WideFromUtf8(filter.description.empty() ? filter.pattern : filter.description);
        native.filter.push_back(L'\0');
        native.filter += WideFromUtf8(filter.pattern);
        native.filter.push_back(L'\0');
    }
    native.filter.push_back(L'\0');
    native.filterIndex = static_cast<unsigned long>(request.filterIndex);
    native.title = WideFromUtf8(request.title);
    native.initialFolder = WideFromUtf8(request.initialFolder);
    native.file = WideFromUtf8(request.fileName);
    native.defaultExtension = WideFromUtf8(request.defaultExtension);
    // The window layer changes the current directory itself, after it has checked
    // that the choice fits.
    native.flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    native.flags |= request.multiSelect ? OFN_ALLOWMULTISELECT : 0;
    native.flags |= request.fileMustExist ? OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST : 0;
    native.flags |= request.overwritePrompt ? OFN_OVERWRITEPROMPT : 0;
    return native;
}

std::vector<std::string> ChosenPaths(const std::wstring& buffer) {
    std::vector<std::wstring> parts;
    std::size_t at = 0;
    while (at < buffer.size() && buffer[at] != L'\0') {
        const std::size_t end = buffer.find(L'\0', at);
        // Without a closing NUL the last part runs to the end of the buffer.
        parts.push_back(buffer.substr(at, end == std::wstring::npos ? end : end - at));
        if (end == std::wstring::npos) {
            break;
        }
        at = end + 1;
    }
    std::vector<std::string> paths;
    if (parts.size() == 1) {
        paths.push_back(Utf8FromWide(parts.front()));
        return paths;
    }
    // A folder that is a drive's root already ends in its separator.
    std::string folder = parts.empty() ? std::string() : Utf8FromWide(parts.front());
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) {
        folder.pop_back();
    }
    // Parts "C:\", "a", "b" give the folder "C:" and two joined paths; an empty buffer gives no
    // paths.
    for (std::size_t i = 1; i < parts.size(); ++i) {
        paths.push_back(JoinPath(folder, Utf8FromWide(parts[i])));
    }
    return paths;
}

}  // namespace vantrel
