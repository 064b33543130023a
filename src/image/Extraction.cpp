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
#include "platform/TemporaryName.h"
#include "platform/Utf8.h"

namespace vantrel {

namespace {

// The system is asked to start writing back after this many bytes, so the syncs at the end
// find little left to do.
constexpr std::uint64_t kWritebackStep = 4 * 1024 * 1024;
// The most files kept open until their sync at the end.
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

// A file written, awaiting its sync and then its name: until then it has none, or a
// temporary one, so no name ever stands for a file cut short.
struct Pending {
    FolderFile file;
    std::string name;
    std::string stem;  // empty: a fixed name, which takes no other
    std::string extension;
    std::string* planned = nullptr;
};

// Files kept open until their sync at the end; past this many the oldest is synced at once,
// so thousands of ROMs never run out of descriptors. A part of the process's limit, where it
// has one: the rest stays for the image, the folder and whatever the C library opens.
constexpr std::size_t kFilesAwaitingSyncWithoutLimit = 64;
constexpr std::size_t kDescriptorsKeptFree = 32;

std::size_t MaxFilesAwaitingSync() {
    const auto limit = OpenFileLimit();
    if (!limit) {
        return kFilesAwaitingSyncWithoutLimit;
    }
    const std::size_t spare = *limit > kDescriptorsKeptFree ? *limit - kDescriptorsKeptFree : 0;
    return std::clamp<std::size_t>(spare / 2, 1, kMaxFilesAwaitingSync);
}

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
                return Fail(PrintableText(PathOf(name)) +
                            " is there already; pass --force to replace it.");
            }
        }
        return true;
    }

    bool Write(Job& job) {
        // Looked at before the bytes are written, so a refusal costs nothing; looked at
        // again when the file gets its name.
        if (!NameIsFree(job.name, job.stem, job.extension)) {
            return false;
        }
        ErrorOr<FolderFile> file = folder_.CreateUnnamed(job.name);
        if (!file) {
            return Fail(CantWriteTo(PathOf(job.name)) + Reason(file.error()));
        }
        ours_.push_back(file->identity());
        if (!Fill(*file, job)) {
            Abandon(*file);
            return false;
        }
        file->StartWriteback();
        pending_.push_back({std::move(*file), job.name, job.stem, job.extension, job.planned});
        // This file is written; a failing sync of an older one is in the errors.
        if (pending_.size() > maxAwaitingSync_) {
            SyncOldest();
        }
        return true;
    }

    // Syncs every file still open and gives it its name, then syncs the folder. After an
    // earlier failure a file takes only a name that is free, and replaces nothing.
    bool Finish() {
        bool ok = result_.errors.empty();
        while (!pending_.empty()) {
            ok = (ok ? SyncOldest() : Drop()) && ok;
        }
        if (!ok) {
            return false;
        }
        if (const std::error_code error = folder_.Sync()) {
            return Fail("The files are in " + PrintableText(folder_.path()) +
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

    // Whether `name` may be taken. One taken by a file of this run under another spelling
    // (the folder folds letter case by rules of its own) gives way to the next name.
    bool NameIsFree(std::string& name, const std::string& stem, const std::string& extension) {
        for (;;) {
            if (folder_.TypeOf(name) == EntryType::kMissing) {
                return true;
            }
            const auto there = folder_.IdentityOf(name);
            if (there && std::find(ours_.begin(), ours_.end(), *there) != ours_.end()) {
                if (stem.empty() || !names_) {
                    return Fail(CantWriteTo(PathOf(name)) +
                                Reason(std::make_error_code(std::errc::file_exists)));
                }
                name = names_->Next(stem, extension);
                continue;
            }
            if (IsInput(name)) {
                return Fail(CantWriteTo(PathOf(name)) + "\nIt is one of the files extracted from.");
            }
            return options_.force || Fail(PrintableText(PathOf(name)) +
                                          " is there already; pass --force to replace it.");
        }
    }

    // Gives a synced file its name: never over a name that appeared meanwhile, unless
    // --force, and never over an input.
    std::error_code PlaceUnderName(Pending& pending, bool replace) {
        constexpr int kMostTries = 100;
        for (int attempt = 0; attempt < kMostTries; ++attempt) {
            if (!NameIsFree(pending.name, pending.stem, pending.extension)) {
                return std::make_error_code(std::errc::file_exists);
            }
            const std::error_code error = folder_.Place(pending.file, pending.name, replace);
            if (error != std::errc::file_exists || replace) {
                return error;
            }
            // Taken since it was looked at: by this run under another spelling, or else
            // by someone else, which NameIsFree() now says.
        }
        return std::make_error_code(std::errc::file_exists);
    }

    bool SyncOldest() {
        Pending pending = std::move(pending_.front());
        pending_.pop_front();
        std::error_code error = pending.file.Sync();
        const std::size_t errors = result_.errors.size();
        if (!error) {
            error = PlaceUnderName(pending, options_.force);
        }
        const std::error_code closed = pending.file.Close();
        if (!error && closed) {
            // In place but maybe not whole on disk: not the file it claims to be.
            folder_.Remove(pending.name);
            error = closed;
        }
        if (error) {
            Abandon(pending.file);
            result_.notWritten.push_back(pending.name);
            return result_.errors.size() > errors ||
                   Fail(CantWriteTo(PathOf(pending.name)) + Reason(error));
        }
        if (pending.planned) {
            *pending.planned = pending.name;
        }
        result_.written.push_back(pending.name);
        return true;
    }

    // A file that is complete but whose run failed: kept under its name when that name is
    // free, as the report says; it replaces nothing.
    bool Drop() {
        Pending pending = std::move(pending_.front());
        pending_.pop_front();
        const bool kept = !pending.file.Sync() &&
                          folder_.TypeOf(pending.name) == EntryType::kMissing &&
                          !folder_.Place(pending.file, pending.name, false);
        if (kept && !pending.file.Close()) {
            result_.written.push_back(pending.name);
        } else {
            if (kept) {
                folder_.Remove(pending.name);
            }
            Abandon(pending.file);
            result_.notWritten.push_back(pending.name);
        }
        return true;
    }

    // Closes a file that is not to be kept and removes the name it has, if any.
    void Abandon(FolderFile& file) {
        file.Close();
        if (!file.temporaryName().empty()) {
            folder_.Remove(file.temporaryName());
        }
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
    const std::size_t maxAwaitingSync_ = MaxFilesAwaitingSync();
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

    auto folder = OutputFolder::Open(folderPath);
    if (!folder) {
        result.errors.push_back("Can't create the folder " + PrintableText(folderPath) +
                                Reason(folder.error()));
        result.notWritten = names;
        return result;
    }
    // Files a killed extraction left in the making.
    for (const std::string& left : LeftTemporaries(folder->path())) {
        folder->Remove(left);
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
        auto read = folder->ReadSmallFile(options.settingsName, kMaxExistingSettings);
        if (!read) {
            result.errors.push_back("Can't read " +
                                    PrintableText(extractor.PathOf(options.settingsName)) +
                                    Reason(read.error()));
            result.notWritten.push_back(options.settingsName);
            return result;
        }
        existing = std::move(*read);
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
