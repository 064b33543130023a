/*
 * Keeps old files under second names and brings them back or drops them as one set. Keep() comes
 * before a target is replaced and records how it was kept, Replaced() marks it once the new file
 * stands, and the set ends with Done() or Undo(). Both empty the records, so the destructor's
 * Undo() finds nothing to do after either.
 */
#include "platform/FileSetBackup.h"

#include <filesystem>
#include <random>

#include "platform/TemporaryName.h"
#include "platform/Utf8.h"

namespace vantrel {

namespace {

// Tries before a free temporary name is given up on.
constexpr int kNameTries = 16;

// The name lies in the target's own folder, so that a link or rename stays within one file system;
// each try draws a new random number for it.
std::filesystem::path BackupPathFor(const std::filesystem::path& target) {
    std::random_device seed;
    return target.parent_path() /
           PathFromUtf8(TemporaryNameFor(Utf8FromPath(target.filename()), seed()));
}

}  // namespace

FileSetBackup::~FileSetBackup() {
    Undo();
}

std::error_code FileSetBackup::Keep(const std::string& target, std::size_t& index) {
    const std::filesystem::path path = PathFromUtf8(target);
    std::error_code error;
    index = kept_.size();
    // Looks at the name itself, so a symbolic link is refused below as no regular file.
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    if (!std::filesystem::exists(status)) {
        if (error && error != std::errc::no_such_file_or_directory) {
            return error;
        }
        // The empty backup tells Undo() that nothing stood here, so a new file is to be removed.
        kept_.push_back({target, {}, false, false});
        return {};
    }
    // Only a file is replaced whole; a folder never steps aside.
    if (!std::filesystem::is_regular_file(status)) {
        return std::make_error_code(std::filesystem::is_directory(status)
                                        ? std::errc::is_a_directory
                                        : std::errc::operation_not_supported);
    }
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        const std::filesystem::path backup = BackupPathFor(path);
        std::filesystem::create_hard_link(path, backup, error);
        if (!error) {
            kept_.push_back({target, Utf8FromPath(backup), true, false});
            return {};
        }
        if (error == std::errc::file_exists) {
            continue;
        }
        // No links here (FAT, some network file systems): the old file steps aside.
        if (std::filesystem::exists(backup)) {
            // A rename could overwrite whatever already has this name.
            continue;
        }
        std::filesystem::rename(path, backup, error);
        if (!error) {
            kept_.push_back({target, Utf8FromPath(backup), false, false});
        }
        return error;
    }
    return std::make_error_code(std::errc::file_exists);
}

void FileSetBackup::Replaced(std::size_t index) {
    kept_.at(index).replaced = true;
}

std::vector<std::string> FileSetBackup::Undo() {
    std::vector<std::string> lost;
    for (const Kept& kept : kept_) {
        std::error_code error;
        const std::filesystem::path target = PathFromUtf8(kept.target);
        if (kept.backup.empty()) {
            if (kept.replaced) {
                std::filesystem::remove(target, error);
            }
        } else if (kept.linked && !kept.replaced) {
            // Both names are the same file, and on POSIX renaming one onto the other would leave
            // both, so the spare name is removed. Failing at that loses no old file, hence the
            // cleared error.
            std::filesystem::remove(PathFromUtf8(kept.backup), error);
            error.clear();
        } else {
            // This also serves a file renamed aside but not yet replaced, whose target is missing
            // until now.
            std::filesystem::rename(PathFromUtf8(kept.backup), target, error);
        }
        if (error) {
            lost.push_back(kept.target);
        }
    }
    kept_.clear();
    return lost;
}

void FileSetBackup::Done() {
    for (const Kept& kept : kept_) {
        if (!kept.backup.empty()) {
            std::error_code error;
            std::filesystem::remove(PathFromUtf8(kept.backup), error);
        }
    }
    kept_.clear();
}

}  // namespace vantrel
