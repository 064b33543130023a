#include "image/BuildProcedure.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "image/CartridgeLimit.h"
#include "image/ImageWriter.h"
#include "image/MemberUnpacker.h"
#include "image/SplashPicture.h"
#include "platform/DirectFile.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/SystemError.h"
#include "platform/Utf8.h"
#include "romlist/ArchiveEntries.h"
#include "romlist/RomEntry.h"

namespace vantrel {

namespace {

BuildMessage Warning(std::string text) {
    return {std::move(text), BuildMessageKind::kWarning};
}

BuildMessage Error(std::string text, BuildMessageKind kind = BuildMessageKind::kNotWritten) {
    return {std::move(text), kind};
}

// Replacing an input with the image would destroy it, so compare as files: a link to an
// input, or another spelling of its path, is the input. A file that does not exist yet
// cannot be read for the image, so only the settings file, which is written later, is
// compared by its path then.
bool IsOneOfTheInputs(const BuildInputs& inputs) {
    const auto same = [&](const std::string& input) {
        return !input.empty() && SameFileIdentity(inputs.outputPath, input).value_or(false);
    };
    if (same(inputs.emulatorPath) || same(inputs.splashPath) || same(inputs.bios1Path) ||
        same(inputs.bios2Path)) {
        return true;
    }
    for (const RomEntry* entry : inputs.entries) {
        if (entry && same(entry->FullPath())) {
            return true;
        }
    }
    return false;
}

bool IsTheSettingsFile(const BuildInputs& inputs, const std::string& output) {
    return !inputs.settingsPath.empty() && SameFile(output, inputs.settingsPath);
}

// Renaming over something that is no regular file (a folder, a device, a pipe) would
// destroy it rather than write to it. A link is fine: the file it names is replaced.
bool IsReplaceable(const std::string& output) {
    std::error_code ec;
    const auto status = std::filesystem::status(PathFromUtf8(output), ec);
    return ec || !std::filesystem::exists(status) || std::filesystem::is_regular_file(status);
}

std::string Reason(const std::error_code& error) {
    return ErrorReason(error);
}

std::string WriteErrorText(const std::string& output, const std::error_code& error) {
    return CantWriteTo(output, error);
}

std::string ReadErrorText(const std::string& input, const std::string& reason) {
    return "Can't read " + PrintableText(input) + ".\n(" + PrintableText(reason) + ")";
}

constexpr char kLengthChanged[] = "its length changed while it was copied";
constexpr char kIsTheSettingsFile[] = "\nIt is the settings file.";

std::size_t MembersIn(const std::vector<const RomEntry*>& entries) {
    return static_cast<std::size_t>(std::count_if(
        entries.begin(), entries.end(),
        [](const RomEntry* entry) { return entry != nullptr && !entry->member.empty(); }));
}

// The planned parts of the image, measured before anything is written.
struct SplashPlan {
    std::unique_ptr<ByteSource> raw;  // copied as it is
    std::int64_t length = 0;
    std::optional<SplashPixels> converted;
};

// One run of the procedure: Plan() opens and measures every part, so the image's size is
// known before anything is written; Write() then writes it. Each step returns false once
// the build cannot go on, with the message that says why in failure().
class Builder {
  public:
    Builder(const BuildInputs& inputs, BuildResult& result) : inputs_(inputs), result_(result) {}

    bool Plan(std::unique_ptr<ByteSource> emulator) {
        const auto length = emulator->LengthAtOpen();
        if (!length) {
            return ReadFailed(inputs_.emulatorPath, std::make_error_code(std::errc::io_error));
        }
        emulator_ = std::move(emulator);
        emulatorLength_ = *length;
        plannedSize_ = RoundUp4(*length);
        if (!inputs_.splashPath.empty() && !PlanSplash()) {
            return false;
        }
        if (!inputs_.bios1Path.empty()) {
            bios1_ = PlanBios(inputs_.bios1Path, 0, "Can't open SMS BIOS.", result_.bios1Forgotten);
        }
        if (!inputs_.bios2Path.empty()) {
            bios2_ = PlanBios(inputs_.bios2Path, kBios2Flags, "Can't open GG BIOS.",
                              result_.bios2Forgotten);
        }
        for (const RomEntry* entry : inputs_.entries) {
            if (entry) {
                plannedSize_ += entry->size;
            }
        }
        // A BIOS that was set but had no folder still counts here, as it always has.
        const bool haveBios = (!inputs_.bios1Path.empty() && !result_.bios1Forgotten) ||
                              (!inputs_.bios2Path.empty() && !result_.bios2Forgotten);
        emptyEntry_ = inputs_.biosGames && haveBios;
        if (emptyEntry_) {
            plannedSize_ += kEntryHeaderSize + kEmptyEntryDataSize;
        }
        return true;
    }

    // What the image will take, entries that no longer open when due not subtracted.
    std::int64_t plannedSize() const { return plannedSize_; }

    bool Write(AtomicFile& out) {
        out_ = &out;
        const bool copied = CopyMeasured(*emulator_, emulatorLength_, inputs_.emulatorPath);
        emulator_.reset();  // closed once copied, as every other input
        if (!copied) {
            return false;
        }
        if (!WriteSplash()) {
            return false;
        }
        for (const auto* bios : {&bios1_, &bios2_}) {
            bool written = false;
            if (*bios &&
                !AddEntry(**bios, (*bios)->FullPath(), written, MarkerFrom::kEntryCrc, false)) {
                return false;
            }
        }
        const MarkerFrom marker =
            inputs_.crcWhileCopying ? MarkerFrom::kData : MarkerFrom::kEntryCrc;
        // Ended, its threads with it, when the writing ends, however it ends.
        std::optional<MemberUnpacker> ahead;
        if (inputs_.unpackThreads > 0 && MembersIn(inputs_.entries) > 1) {
            ahead.emplace(inputs_.entries, inputs_.openSource, marker, inputs_.unpackThreads);
        }
        for (std::size_t row = 0; row < inputs_.entries.size(); ++row) {
            const RomEntry* entry = inputs_.entries[row];
            if (!entry) {
                continue;
            }
            bool written = false;
            std::optional<UnpackedMember> unpacked;
            if (ahead && !entry->member.empty()) {
                unpacked = ahead->Take(row);
            }
            const bool added = AddEntry(*entry, entry->ShownPath(), written, marker, true,
                                        unpacked ? &*unpacked : nullptr);
            if (unpacked) {
                ahead->GiveBack(std::move(*unpacked));
            }
            if (!added) {
                return false;
            }
            if (written) {
                result_.writtenRows.push_back(row);
            }
        }
        if (emptyEntry_) {
            if (const auto written = WriteEmptyEntry(out_->get()); !written) {
                return WriteFailed(written.error());
            }
            ++result_.entriesWritten;
        }
        const auto end = SeekToEnd(out_->get());
        if (!end) {
            return WriteFailed(end.error());
        }
        result_.bytesWritten = *end;
        return true;
    }

    const std::optional<BuildMessage>& failure() const { return failure_; }
    // The list's ROMs that no longer opened when their entry was due.
    const std::vector<LeftOutFile>& romsLeftOut() const { return romsLeftOut_; }

  private:
    bool Fail(std::string text) {
        failure_ = Error(std::move(text));
        return false;
    }
    bool WriteFailed(const std::error_code& error) {
        return Fail(WriteErrorText(inputs_.outputPath, error));
    }
    bool ReadFailed(const std::string& path, const std::error_code& error) {
        return Fail(ReadErrorText(path, Reason(error)));
    }

    // A block without a header of its own: exactly the length it was measured at, or the
    // blocks after it would no longer be where the layout puts them.
    bool CopyMeasured(const ByteSource& file, std::int64_t length, const std::string& path) {
        const Copied copied = AppendPadded(out_->get(), file, length);
        switch (copied.status) {
            case WriteStatus::kReadFailed:
                return ReadFailed(path, copied.error);
            case WriteStatus::kWriteFailed:
                return WriteFailed(copied.error);
            case WriteStatus::kWritten:
            case WriteStatus::kNotOpened:
            case WriteStatus::kLeftOut:
                break;
        }
        return copied.bytes == RoundUp4(length) || Fail(ReadErrorText(path, kLengthChanged));
    }

    // One header-and-data entry; a file that no longer opens is left out and noted.
    // `unpacked`: the member, unpacked ahead.
    bool AddEntry(const RomEntry& entry, const std::string& path, bool& written, MarkerFrom marker,
                  bool isRom, const UnpackedMember* unpacked = nullptr) {
        const EntryWrite write =
            unpacked ? WriteEntry(out_->get(), entry, *unpacked, buffer_, marker)
                     : WriteEntry(out_->get(), entry, buffer_, marker, inputs_.openSource);
        const std::error_code& error = write.error;
        const std::string& problem = write.problem;
        switch (write.status) {
            case WriteStatus::kWritten:
                written = true;
                ++result_.entriesWritten;
                return true;
            case WriteStatus::kNotOpened:
                result_.leftOut.push_back({path, LeftOutReason(error)});
                if (isRom) {
                    romsLeftOut_.push_back(result_.leftOut.back());
                }
                return true;
            case WriteStatus::kLeftOut:
                // The member's name comes from the archive: escaped, as when it is added,
                // so that it cannot drive a terminal.
                result_.messages.push_back(Warning(
                    PrintableText(LeftOutMemberText(entry.member, entry.FullPath(), problem))));
                if (isRom) {
                    romsLeftOut_.push_back({PrintableText(path), problem});
                }
                return true;
            case WriteStatus::kReadFailed:
                return problem.empty() ? ReadFailed(path, error)
                                       : Fail(ReadErrorText(path, problem));
            case WriteStatus::kWriteFailed:
                break;
        }
        return WriteFailed(error);
    }

    bool PlanSplash() {
        auto splash = inputs_.openSource(inputs_.splashPath);
        if (!splash) {
            result_.messages.push_back(Warning("Can't open splash file."));
            result_.splashForgotten = true;
            return true;
        }
        const auto length = (*splash)->LengthAtOpen();
        // A raw screen is copied as it is, whatever its first bytes look like.
        if (length && IsRawSplashLength(*length)) {
            splash_.raw = std::move(*splash);
            splash_.length = *length;
            plannedSize_ += kSplashSize;
            return true;
        }
        const auto format = PictureFormatOf(**splash);
        if (!format) {
            return ReadFailed(inputs_.splashPath, format.error());
        }
        if (!*format) {
            result_.messages.push_back(Warning("Skipping splash screen.\n(wrong format)"));
            return true;
        }
        SplashConversion converted = ConvertSplashPicture(**splash);
        // A read error is no format's fault.
        if (converted.fault == PictureFault::kReadFailed) {
            return ReadFailed(inputs_.splashPath, converted.error);
        }
        if (!converted.pixels) {
            result_.messages.push_back(
                Warning("Skipping splash screen.\n(" + converted.reason + ")"));
            return true;
        }
        splash_.converted = std::move(converted.pixels);
        plannedSize_ += static_cast<std::int64_t>(splash_.converted->size());
        return true;
    }

    bool WriteSplash() {
        if (splash_.converted) {
            const auto written =
                WriteAll(out_->get(), splash_.converted->data(), splash_.converted->size());
            return written || WriteFailed(written.error());
        }
        if (!splash_.raw) {
            return true;
        }
        const bool copied = CopyMeasured(*splash_.raw, splash_.length, inputs_.splashPath);
        splash_.raw.reset();
        return copied;
    }

    // The BIOS entry to write, or nothing when it is left out.
    std::optional<RomEntry> PlanBios(const std::string& path, std::int32_t flags,
                                     const char* cantOpen, bool& forgotten) {
        RomEntry bios;
        {
            const auto file = inputs_.openSource(path);
            if (!file) {
                result_.messages.push_back(Warning(cantOpen));
                forgotten = true;
                return std::nullopt;
            }
            // Too large for an entry: WriteEntry measures again and leaves it out.
            bios.size = PaddedSize(**file).value_or(0) + kEntryHeaderSize;
        }
        auto split = SplitAtLastSeparator(path);
        if (!split) {
            return std::nullopt;
        }
        bios.directory = std::make_shared<const std::string>(std::move(split->folder));
        bios.fileName = std::move(split->name);
        bios.flags = flags;
        plannedSize_ += bios.size;
        return bios;
    }

    const BuildInputs& inputs_;
    BuildResult& result_;
    AtomicFile* out_ = nullptr;
    std::unique_ptr<ByteSource> emulator_;
    std::int64_t emulatorLength_ = 0;
    SplashPlan splash_;
    std::optional<RomEntry> bios1_;
    std::optional<RomEntry> bios2_;
    bool emptyEntry_ = false;
    std::int64_t plannedSize_ = 0;
    CopyBuffer buffer_;
    std::optional<BuildMessage> failure_;
    std::vector<LeftOutFile> romsLeftOut_;
};

// Whether any ROM of the list can be read now; when none can, `reasons` says why for each.
bool AnyRomOpens(const std::vector<const RomEntry*>& entries, std::vector<LeftOutFile>& reasons) {
    for (const RomEntry* entry : entries) {
        if (!entry) {
            continue;
        }
        const std::error_code error = EntryOpenError(*entry);
        if (!error) {
            return true;
        }
        reasons.push_back({entry->ShownPath(), LeftOutReason(error)});
    }
    return false;
}

}  // namespace
std::string CantWriteTo(std::string_view path) {
    return "Can't write to " + PrintableText(path) + ".";
}

std::string CantWriteTo(std::string_view path, const std::error_code& error) {
    std::string text = CantWriteTo(path);
    if (error) {
        text += "\n(" + Reason(error) + ")";
    }
    return text;
}

std::string CantOpenEmulatorText(const std::string& path, const std::error_code& error) {
    // Said where it was looked for: a relative name is taken from the current folder,
    // which the output chooser may have changed.
    std::string text = "Can't open " + PrintableText(path);
    if (const auto split = SplitAtLastSeparator(FullPathName(path))) {
        text += "\nin " + PrintableText(split->folder);
        if (error) {
            text += " (" + Reason(error) + ")";
        }
    } else if (error) {
        text += "\n(" + Reason(error) + ")";
    }
    return text;
}

std::string LeftOutLine(const LeftOutFile& file) {
    // Paths and reasons from outside: escaped as titles are.
    return PrintableText(file.path) + " (" + PrintableText(file.reason) + ")";
}

std::string LeftOutReason(const std::error_code& error) {
    return Reason(error ? error : std::make_error_code(std::errc::io_error));
}

std::string NoRomReadText(std::size_t roms, const std::vector<LeftOutFile>& reasons) {
    std::string text = roms == 1
                           ? std::string("Not written: the one ROM of the list could not be read.")
                           : "Not written: none of the " + std::to_string(roms) +
                                 " ROMs of the list could be read.";
    const std::size_t named = std::min(reasons.size(), kMaxUnreadRomsNamed);
    for (std::size_t i = 0; i < named; ++i) {
        text += "\n" + LeftOutLine(reasons[i]);
    }
    if (named < reasons.size()) {
        text += "\n... and " + std::to_string(reasons.size() - named) + " more.";
    }
    return text;
}

std::string NotSyncedText(std::string_view path, const std::error_code& error) {
    std::string text = PrintableText(path) +
                       " is written and in place, but its folder could not be synced, so it "
                       "may not survive a crash.";
    if (error) {
        text += "\n(" + Reason(error) + ")";
    }
    return text;
}

namespace {

// The emulator image, or nothing with the message that the build cannot start.
std::unique_ptr<ByteSource> OpenEmulator(const BuildInputs& inputs, BuildResult& result) {
    auto emulator = inputs.openSource(inputs.emulatorPath);
    if (!emulator) {
        result.messages.push_back(Error(CantOpenEmulatorText(inputs.emulatorPath, emulator.error()),
                                        BuildMessageKind::kCannotStart));
        return nullptr;
    }
    return std::move(*emulator);
}

}  // namespace

std::optional<std::int64_t> MeasureFixedParts(const BuildInputs& inputs, BuildResult& result) {
    auto emulator = OpenEmulator(inputs, result);
    if (!emulator) {
        return std::nullopt;
    }
    BuildInputs fixed = inputs;
    fixed.entries.clear();
    Builder builder(fixed, result);
    if (!builder.Plan(std::move(emulator))) {
        if (builder.failure()) {
            result.messages.push_back(*builder.failure());
        }
        return std::nullopt;
    }
    return builder.plannedSize();
}

std::optional<AtomicFile> WriteBuild(const BuildInputs& inputs, BuildResult& result) {
    const auto refuse = [&result, &inputs](const char* why) {
        result.messages.push_back(Error(CantWriteTo(inputs.outputPath) + why));
        return std::nullopt;
    };
    // An image without a single game would replace a good one with nothing worth having.
    const auto rows = static_cast<std::size_t>(
        std::count_if(inputs.entries.begin(), inputs.entries.end(),
                      [](const RomEntry* entry) { return entry != nullptr; }));
    const std::size_t roms = rows + inputs.romsLeftOutBefore;
    if (roms == 0) {
        result.messages.push_back(Error(kNothingToBuildText));
        return std::nullopt;
    }
    if (std::vector<LeftOutFile> reasons; !AnyRomOpens(inputs.entries, reasons)) {
        result.messages.push_back(Error(NoRomReadText(roms, reasons)));
        return std::nullopt;
    }
    auto emulator = OpenEmulator(inputs, result);
    if (!emulator) {
        return std::nullopt;
    }
    if (IsOneOfTheInputs(inputs)) {
        return refuse("\nIt is one of the files the image is built from.");
    }
    if (IsTheSettingsFile(inputs, inputs.outputPath)) {
        return refuse(kIsTheSettingsFile);
    }
    if (!IsReplaceable(inputs.outputPath)) {
        return refuse("\nIt is not a regular file.");
    }

    Builder builder(inputs, result);
    const auto fail = [&result](const std::optional<BuildMessage>& failure) {
        if (failure) {
            result.messages.push_back(*failure);
        }
        return std::nullopt;
    };
    if (!builder.Plan(std::move(emulator))) {
        return fail(builder.failure());
    }
    // Asked before anything is written: a "no" leaves no trace but the warnings so far.
    if (builder.plannedSize() > kCartridgeLimit && inputs.approveOversize &&
        !inputs.approveOversize(builder.plannedSize(), result.messages)) {
        result.declined = true;
        return std::nullopt;
    }

    auto out = AtomicFile::Create(inputs.outputPath);
    if (!out) {
        result.messages.push_back(Error(WriteErrorText(inputs.outputPath, out.error())));
        return std::nullopt;
    }
    // A link in the output's place may lead to the settings file even before it exists.
    if (IsTheSettingsFile(inputs, out->target())) {
        out->Discard();
        return refuse(kIsTheSettingsFile);
    }
    bool written = builder.Write(*out);
    std::optional<BuildMessage> failure = builder.failure();
    // Every ROM vanished between the look above and its turn.
    if (written && result.writtenRows.empty()) {
        written = false;
        failure = Error(NoRomReadText(roms, builder.romsLeftOut()));
    }
    if (!written) {
        out->Discard();
        ClearWritten(result);
        return fail(failure);
    }
    return std::move(*out);
}

void ClearWritten(BuildResult& result) {
    result.writtenRows.clear();
    result.leftOut.clear();
    result.entriesWritten = 0;
    result.bytesWritten = 0;
}

BuildResult RunBuild(const BuildInputs& inputs) {
    BuildResult result;
    auto out = WriteBuild(inputs, result);
    if (!out) {
        return result;
    }
    if (const auto committed = out->Commit(); !committed) {
        const std::error_code& error = committed.error();
        if (!out->renamed()) {
            out->Discard();
            ClearWritten(result);
            result.messages.push_back(Error(WriteErrorText(inputs.outputPath, error)));
            return result;
        }
        result.messages.push_back(Warning(NotSyncedText(inputs.outputPath, error)));
    }
    result.success = true;
    return result;
}

}  // namespace vantrel
