/*
 * Opens the host's file chooser from a ChooserRecord and writes a confirmed choice back into it.
 * Open and save share RunChooser, which copies the record into a request, lays the answer out in a
 * NUL-separated buffer and may change the current directory. ChosenNames reads the names back from
 * that buffer, so both must agree on its layout.
 */
#include "window/Chooser.h"

#include "platform/Path.h"

namespace vantrel {

namespace {

bool RunChooser(DialogHost& host, ChooserRecord& record, bool save) {
    ChooserRequest request;
    request.save = save;
    request.title = record.title;
    request.filters = record.filters;
    const int filterCount = static_cast<int>(record.filters.size());
    // Filter positions count from 1; one that does not exist among the current filters falls back
    // to the first.
    request.filterIndex =
        (record.filterIndex >= 1 && record.filterIndex <= filterCount) ? record.filterIndex : 1;
    request.initialFolder = record.initialFolder;
    request.fileName = record.file.substr(0, record.file.find('\0'));
    request.defaultExtension = record.defaultExtension;
    request.multiSelect = (record.options & kChooserAllowMultiSelect) != 0;
    request.fileMustExist = (record.options & kChooserFileMustExist) != 0;
    request.overwritePrompt = (record.options & kChooserOverwritePrompt) != 0;

    auto answer = host.RunChooser(request);
    if (!answer || answer->paths.empty()) {
        return false;
    }
    std::vector<std::string>& paths = answer->paths;
    // Only the name is searched for a dot, so one in a folder does not count: "/v1.0/game" with
    // the extension "gba" becomes "/v1.0/game.gba".
    if (save && !record.defaultExtension.empty()) {
        auto split = SplitAtLastSeparator(paths.front());
        const std::string& name = split ? split->name : paths.front();
        if (name.find('.') == std::string::npos) {
            paths.front() += "." + record.defaultExtension;
        }
    }

    std::string buffer;
    std::size_t offset = 0;
    std::string folder;
    if (paths.size() == 1 || !request.multiSelect) {
        buffer = paths.front();
        const auto split = SplitAtLastSeparator(buffer);
        folder = split ? split->folder : std::string();
        // "/roms/a.sms" gives the folder "/roms" and offset 6, where the name starts; 0 means the
        // path had no separator.
        offset = split ? split->folder.size() + 1 : 0;
        buffer.push_back('\0');
    } else {
        const auto first = SplitAtLastSeparator(paths.front());
        if (!first) {
            return false;
        }
        folder = first->folder;
        buffer = folder;
        buffer.push_back('\0');
        offset = buffer.size();
        // The buffer holds the folder once, so a file from another folder refuses the whole
        // choice. "/roms/a.sms" and "/roms/b.gg" are kept as "/roms", "a.sms" and "b.gg", with
        // offset 6 again.
        for (const auto& path : paths) {
            const auto split = SplitAtLastSeparator(path);
            if (!split || split->folder != folder) {
                return false;
            }
            buffer += split->name;
            buffer.push_back('\0');
        }
        buffer.push_back('\0');
    }
    // A single path longer than its buffer could not be kept; a multiple choice is kept
    // whole however long, rather than lost for the buffer's sake.
    if (buffer.size() > record.maxFile && !request.multiSelect) {
        return false;
    }
    // The record changes only from here on, so a cancelled or refused choice keeps its earlier
    // file and filter.
    record.file = std::move(buffer);
    record.fileOffset = offset;
    record.filterIndex = answer->filterIndex;
    if (!(record.options & kChooserNoChangeDir) && offset > 0) {
        // A file right under the root leaves an empty folder part.
        ChangeCurrentDirectory(folder.empty() ? std::string(1, kPathSeparator) : folder);
    }
    return true;
}

}  // namespace

bool ChooseFileToOpen(DialogHost& host, ChooserRecord& record) {
    return RunChooser(host, record, false);
}

bool ChooseFileToSave(DialogHost& host, ChooserRecord& record) {
    return RunChooser(host, record, true);
}

std::vector<std::string> ChosenNames(const ChooserRecord& record) {
    std::vector<std::string> names;
    std::size_t at = record.fileOffset;
    // Ends at the empty name that the final double NUL makes, or at the end of the buffer.
    while (at < record.file.size() && record.file[at] != '\0') {
        const auto end = record.file.find('\0', at);
        names.push_back(record.file.substr(at, end - at));
        if (end == std::string::npos) {
            break;
        }
        at = end + 1;
    }
    return names;
}

}  // namespace vantrel
