#include "image/Extraction.h"

#include <algorithm>
#include <deque>
#include <memory>

#include "image/BuildProcedure.h"
#include "image/ImageWriter.h"
#include "image/SplashPicture.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/SystemError.h"

namespace vantrel {

namespace {

// The system is asked to start writing back after this many bytes, so the syncs at the end
// find little left to do.
constexpr std::uint64_t kWritebackStep = 4 * 1024 * 1024;
// Files kept open until their sync at the end; past this many the oldest is synced at once,
// so thousands of ROMs never run out of handles.
constexpr std::size_t kMaxFilesAwaitingSync = 256;
// An NGP.ini already in the folder is kept apart from the keys extract sets, up to this size.
constexpr std::size_t kMaxExistingSettings = 64 * 1024 * 1024;

std::string Reason(const std::error_code& error) {
    return error ? "\n(" + ErrorReason(error.value()) + ")" : "";
}

// One file to write: a part of the image, or bytes made from it.
struct Job {
    std::string name;
    std::string stem;  // empty: a fixed name, which takes no other
    std::string extension;
    std::int64_t offset = 0;
    std::int64_t length = 0;
    std::vector<std::uint8_t> bytes;  // used when length is 0 and bytes are given
    std::string* planned = nullptr;   // where the name actually used goes
};

// A file written, awaiting its sync, and the temporary name it has until then when an
// existing name is to be replaced.
struct Pending {
    FolderFile file;
    std::string name;
    std::string temporary;
};

class Extractor {
  public:
    Extractor(ImageReader& image, OutputFolder& folder, const ExtractionOptions& options,
              ExtractionResult& result)
        : image_(image), folder_(folder), options_(options), result_(result) {
        for (const std::string& input : options.inputs) {
            if (const auto identity = IdentityOfPath(input)) {
                inputs_.push_back(*identity);
            }
        }
    }

    std::string PathOf(std::string_view name) const { return JoinPath(folder_.path(), name); }

    // Refuses, before anything is written, names that stand for an input, and without
    // --force any name that is taken.
    bool CheckNames(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            if (folder_.TypeOf(name) == EntryType::kMissing) {
                continue;
            }
            if (IsInput(name)) {
                return Fail(CantWriteTo(PathOf(name)) + "\nIt is one of the files extracted from.");
            }
            if (!options_.force) {
                return Fail(PathOf(name) + " is there already; pass --force to replace it.");
            }
        }
        return true;
    }

    bool Write(Job& job) {
        std::optional<FolderFile> file;
        std::string temporary;
        while (!file) {
            std::error_code error;
            file = folder_.CreateNew(job.name, error);
            if (file) {
                break;
            }
            if (error != std::errc::file_exists) {
                return Fail(CantWriteTo(PathOf(job.name)) + Reason(error));
            }
            const auto there = folder_.IdentityOf(job.name);
            if (there && std::find(ours_.begin(), ours_.end(), *there) != ours_.end()) {
                // Taken by a file of this run under another spelling: the folder folds
                // letter case by rules of its own.
                if (job.stem.empty()) {
                    return Fail(CantWriteTo(PathOf(job.name)) + Reason(error));
                }
                job.name = names_->Next(job.stem, job.extension);
                continue;
            }
            if (IsInput(job.name)) {
                return Fail(CantWriteTo(PathOf(job.name)) +
                            "\nIt is one of the files extracted from.");
            }
            if (!options_.force) {
                return Fail(PathOf(job.name) + " is there already; pass --force to replace it.");
            }
            file = folder_.CreateTemporary(job.name, temporary, error);
            if (!file) {
                return Fail(CantWriteTo(PathOf(job.name)) + Reason(error));
            }
        }
        ours_.push_back(file->identity());
        const std::string& written = temporary.empty() ? job.name : temporary;
        if (!Fill(*file, job)) {
            file->Close();
            folder_.Remove(written);
            return false;
        }
        file->StartWriteback();
        if (job.planned) {
            *job.planned = job.name;
        }
        pending_.push_back({std::move(*file), job.name, std::move(temporary)});
        // This file is written; a failing sync of an older one is in the errors.
        if (pending_.size() > kMaxFilesAwaitingSync) {
            SyncOldest();
        }
        return true;
    }

    // Syncs every file still open, puts replacements under their names, then syncs the
    // folder. On an earlier failure the temporaries go instead.
    bool Finish() {
        bool ok = result_.errors.empty();
        while (!pending_.empty()) {
            ok = (ok ? SyncOldest() : Drop()) && ok;
        }
        if (!ok) {
            return false;
        }
        if (const std::error_code error = folder_.Sync()) {
            return Fail("The files are in " + folder_.path() +
                        " but may not survive a crash: its folder did not sync." + Reason(error));
        }
        return true;
    }

    void SetNamer(FileNamer& names) { names_ = &names; }

    bool Fail(std::string message) {
        result_.errors.push_back(std::move(message));
        return false;
    }

  private:
    bool IsInput(std::string_view name) const {
        const auto there = folder_.IdentityOf(name);
        // A link is its own file here: replacing it as a name leaves what it points to.
        return there && folder_.TypeOf(name) != EntryType::kLink &&
               std::find(inputs_.begin(), inputs_.end(), *there) != inputs_.end();
    }

    bool Fill(FolderFile& file, const Job& job) {
        const auto failedWrite = [&](const std::error_code& error) {
            return Fail(CantWriteTo(PathOf(job.name)) + Reason(error));
        };
        if (!job.bytes.empty()) {
            const std::error_code error = file.Write(job.bytes.data(), job.bytes.size());
            return !error || failedWrite(error);
        }
        if (!buffer_) {
            buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kFileBlockSize);
        }
        std::uint64_t sinceWriteback = 0;
        for (std::int64_t done = 0; done < job.length;) {
            const auto want =
                static_cast<std::size_t>(std::min<std::int64_t>(kFileBlockSize, job.length - done));
            if (!image_.Read(job.offset + done, buffer_.get(), want)) {
                return Fail("Can't read the image at offset " + DescribeOffset(job.offset + done) +
                            Reason(image_.readError().value_or(std::error_code())));
            }
            if (const std::error_code error = file.Write(buffer_.get(), want)) {
                return failedWrite(error);
            }
            done += static_cast<std::int64_t>(want);
            sinceWriteback += want;
            if (sinceWriteback >= kWritebackStep) {
                file.StartWriteback();
                sinceWriteback = 0;
            }
        }
        return true;
    }

    bool SyncOldest() {
        Pending pending = std::move(pending_.front());
        pending_.pop_front();
        std::error_code error = pending.file.Sync();
        const std::error_code closed = pending.file.Close();
        error = error ? error : closed;
        const std::string& current = pending.temporary.empty() ? pending.name : pending.temporary;
        if (!error && !pending.temporary.empty()) {
            if (IsInput(pending.name)) {
                folder_.Remove(current);
                result_.notWritten.push_back(pending.name);
                return Fail(CantWriteTo(PathOf(pending.name)) +
                            "\nIt is one of the files extracted from.");
            }
            error = folder_.Replace(pending.temporary, pending.name);
        }
        if (error) {
            folder_.Remove(current);
            result_.notWritten.push_back(pending.name);
            return Fail(CantWriteTo(PathOf(pending.name)) + Reason(error));
        }
        result_.written.push_back(pending.name);
        return true;
    }

    // A file that is complete but whose run failed: kept under its name when it has one of
    // its own, as the report says; a temporary goes.
    bool Drop() {
        Pending pending = std::move(pending_.front());
        pending_.pop_front();
        const bool kept =
            pending.temporary.empty() && !pending.file.Sync() && !pending.file.Close();
        if (kept) {
            result_.written.push_back(pending.name);
        } else {
            pending.file.Close();
            folder_.Remove(pending.temporary.empty() ? pending.name : pending.temporary);
            result_.notWritten.push_back(pending.name);
        }
        return true;
    }

    ImageReader& image_;
    OutputFolder& folder_;
    const ExtractionOptions& options_;
    ExtractionResult& result_;
    std::vector<FileIdentity> inputs_;
    std::vector<FileIdentity> ours_;
    std::deque<Pending> pending_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    FileNamer* names_ = nullptr;
};

std::string Relative(std::string_view name) {
    return JoinPath(".", name);
}

}  // namespace

ExtractionResult WriteExtraction(ImageReader& image, ExtractionPlan& plan,
                                 const std::string& folderPath, const ExtractionOptions& options,
                                 const SettingsTextMaker& settingsText) {
    ExtractionResult result;
    std::vector<Job> jobs;
    jobs.push_back({plan.emulator.name, {}, {}, 0, plan.emulator.length, {}, nullptr});
    if (plan.splash) {
        std::vector<std::uint8_t> raw(static_cast<std::size_t>(kSplashSize));
        if (!image.Read(plan.splash->offset, raw.data(), raw.size())) {
            result.errors.push_back("Can't read the image at offset " +
                                    DescribeOffset(plan.splash->offset) +
                                    Reason(image.readError().value_or(std::error_code())));
            return result;
        }
        jobs.push_back({plan.splash->name, {}, {}, plan.splash->offset, kSplashSize, {}, nullptr});
        std::vector<std::uint8_t> png = EncodeSplashPng(raw);
        if (png.empty()) {
            result.errors.push_back(CantWriteTo(JoinPath(folderPath, kSplashPngName)));
            return result;
        }
        jobs.push_back({kSplashPngName, {}, {}, 0, 0, std::move(png), nullptr});
    }
    for (auto* bios : {&plan.bios1, &plan.bios2}) {
        if (*bios) {
            jobs.push_back({(*bios)->name, {}, {}, (*bios)->offset, (*bios)->length, {}, nullptr});
        }
    }
    for (ExtractedPart& rom : plan.roms) {
        jobs.push_back(
            {rom.name, rom.stem, kExtractedRomExtension, rom.offset, rom.length, {}, &rom.name});
    }
    std::vector<std::string> names;
    names.reserve(jobs.size() + 1);
    for (const Job& job : jobs) {
        names.push_back(job.name);
    }
    names.push_back(options.settingsName);

    std::error_code error;
    auto folder = OutputFolder::Open(folderPath, error);
    if (!folder) {
        result.errors.push_back("Can't create the folder " + folderPath + Reason(error));
        result.notWritten = names;
        return result;
    }
    Extractor extractor(image, *folder, options, result);
    extractor.SetNamer(plan.names);
    std::size_t done = 0;
    if (extractor.CheckNames(names)) {
        while (done < jobs.size() && result.errors.empty() && extractor.Write(jobs[done])) {
            ++done;
        }
    }
    const bool filesOk = extractor.Finish() && done == jobs.size();
    for (std::size_t i = done; i < jobs.size(); ++i) {
        result.notWritten.push_back(jobs[i].name);
    }
    if (!filesOk) {
        result.notWritten.push_back(options.settingsName);
        return result;
    }

    ListedSettings settings;
    settings.biosGames = plan.biosGames;
    settings.splashPath = plan.splash ? Relative(kSplashRawName) : "";
    settings.bios1Path = plan.bios1 ? Relative(plan.bios1->name) : "";
    settings.bios2Path = plan.bios2 ? Relative(plan.bios2->name) : "";
    for (const ExtractedPart& rom : plan.roms) {
        settings.romPaths.push_back(Relative(rom.name));
    }
    settings.games = plan.games;
    std::optional<std::string> existing;
    if (options.force && folder->TypeOf(options.settingsName) == EntryType::kFile) {
        existing = folder->ReadSmallFile(options.settingsName, kMaxExistingSettings, error);
        if (!existing) {
            result.errors.push_back("Can't read " + extractor.PathOf(options.settingsName) +
                                    Reason(error));
            result.notWritten.push_back(options.settingsName);
            return result;
        }
    }
    const auto text = settingsText(settings, existing);
    if (!text) {
        result.errors.push_back(CantWriteTo(extractor.PathOf(options.settingsName)));
        result.notWritten.push_back(options.settingsName);
        return result;
    }
    Job settingsJob{options.settingsName, {}, {}, 0, 0, {}, nullptr};
    settingsJob.bytes.assign(text->begin(), text->end());
    const std::size_t before = result.written.size();
    if (!extractor.Write(settingsJob) || !extractor.Finish() || result.written.size() == before) {
        result.notWritten.push_back(options.settingsName);
        return result;
    }
    result.settingsWritten = true;
    return result;
}

}  // namespace vantrel
