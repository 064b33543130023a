#pragma once

#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

namespace vantrel {

// The files that a set of replacements overwrites, kept under temporary names beside
// them until the whole set is in place, so that a replacement failing midway can put the
// earlier ones back. A kept file is a second link to the old one where the file system
// has links (the target never goes missing), else the old file renamed aside. The
// temporary names are those of TemporaryNameFor: a run that is killed leaves them as
// litter that the next write of the same name removes.
class FileSetBackup {
  public:
    FileSetBackup() = default;
    FileSetBackup(const FileSetBackup&) = delete;
    FileSetBackup& operator=(const FileSetBackup&) = delete;
    // Undoes the set unless Keep() was followed by Done().
    ~FileSetBackup();

    // Keeps the file at `target` (UTF-8), when there is one, before it is replaced; the
    // returned index is the one to pass to Replaced(). An error when it exists and cannot
    // be kept: then nothing of it changed.
    std::error_code Keep(const std::string& target, std::size_t& index);
    // The target of Keep(index) now holds its new file.
    void Replaced(std::size_t index);
    // Puts back the old file of every target replaced so far (a target that had none is
    // removed) and drops the other kept names. The targets that could not be put back.
    std::vector<std::string> Undo();
    // The set is in place: the kept names go.
    void Done();

  private:
    struct Kept {
        std::string target;
        std::string backup;   // empty: there was no file to keep
        bool linked = false;  // the backup is a second link, the target still the old file
        bool replaced = false;
    };
    std::vector<Kept> kept_;
};

}  // namespace vantrel
