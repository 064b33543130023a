#include "image/BuildProcedure.h"

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "image/CartridgeLimit.h"
#include "image/ImageWriter.h"
#include "image/SplashPicture.h"
#include "platform/DirectFile.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/SystemError.h"
#include "platform/Utf8.h"
#include "romlist/RomEntry.h"

namespace vantrel {

namespace {

BuildMessage Warning(std::string text) {
    return {std::move(text), MessageCaption::kOhNo, MessageIcon::kWarning};
}

BuildMessage Error(std::string text, MessageCaption caption) {
    return {std::move(text), caption, MessageIcon::kError};
}

// Replacing an input with the image would destroy it, so compare as files: a link to an
// input is the input. A path that does not exist yet cannot be one of them.
bool IsOneOfTheInputs(const BuildInputs& inputs) {
    std::error_code ec;
    const std::filesystem::path output = PathFromUtf8(inputs.outputPath);
    if (!std::filesystem::exists(output, ec) || ec) {
        return false;
    }
    const auto same = [&](const std::string& input) {
        std::error_code equivalentEc;
        return !input.empty() &&
               std::filesystem::equivalent(output, PathFromUtf8(input), equivalentEc) &&
               !equivalentEc;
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

// Renaming over something that is no regular file (a folder, a device, a pipe) would
// destroy it rather than write to it. A link is fine: the file it names is replaced.
bool IsReplaceable(const std::string& output) {
    std::error_code ec;
    const auto status = std::filesystem::status(PathFromUtf8(output), ec);
    return ec || !std::filesystem::exists(status) || std::filesystem::is_regular_file(status);
}

std::string Reason(int error) {
    return ErrorReason(error);
}

std::string WriteErrorText(const std::string& output, int error) {
    std::string text = CantWriteTo(output);
    if (error != 0) {
        text += "\n(" + Reason(error) + ")";
    }
    return text;
}

std::string ReadErrorText(const std::string& input, const std::string& reason) {
    return "Can't read " + input + ".\n(" + reason + ")";
}

constexpr char kLengthChanged[] = "its length changed while it was copied";

// One run of the procedure. Each step returns false once the build cannot go on, with the
// message that says why in failure().
class Builder {
  public:
    Builder(const BuildInputs& inputs, BuildResult& result, AtomicFile& out)
        : inputs_(inputs), result_(result), out_(out) {}

    bool Run(FilePtr emulator) {
        const auto length = SeekToEnd(emulator.get());
        if (!length) {
            return ReadFailed(inputs_.emulatorPath, errno);
        }
        if (!CopyMeasured(std::move(emulator), *length, inputs_.emulatorPath)) {
            return false;
        }
        if (!inputs_.splashPath.empty() && !WriteSplash()) {
            return false;
        }
        const bool bios1 =
            inputs_.bios1Path.empty() ||
            WriteBios(inputs_.bios1Path, 0, "Can't open SMS BIOS.", result_.bios1Forgotten);
        if (!bios1) {
            return false;
        }
        const bool bios2 =
            inputs_.bios2Path.empty() || WriteBios(inputs_.bios2Path, kBios2Flags,
                                                   "Can't open GG BIOS.", result_.bios2Forgotten);
        if (!bios2) {
            return false;
        }
        for (std::size_t row = 0; row < inputs_.entries.size(); ++row) {
            const RomEntry* entry = inputs_.entries[row];
            if (!entry) {
                continue;
            }
            bool written = false;
            const MarkerFrom marker =
                inputs_.crcWhileCopying ? MarkerFrom::kData : MarkerFrom::kEntryCrc;
            if (!AddEntry(*entry, entry->ShownPath(), written, marker)) {
                return false;
            }
            if (written) {
                result_.writtenRows.push_back(row);
            }
        }
        // A BIOS that was set but had no folder still counts here, as it always has.
        const bool haveBios = (!inputs_.bios1Path.empty() && !result_.bios1Forgotten) ||
                              (!inputs_.bios2Path.empty() && !result_.bios2Forgotten);
        if (inputs_.biosGames && haveBios) {
            if (!WriteEmptyEntry(out_.get())) {
                return WriteFailed(errno);
            }
            ++result_.entriesWritten;
        }
        const auto end = SeekToEnd(out_.get());
        if (!end) {
            return WriteFailed(errno);
        }
        result_.bytesWritten = *end;
        return true;
    }

    const std::optional<BuildMessage>& failure() const { return failure_; }

  private:
    bool Fail(std::string text) {
        failure_ = Error(std::move(text), MessageCaption::kApplicationName);
        return false;
    }
    bool WriteFailed(int error) { return Fail(WriteErrorText(inputs_.outputPath, error)); }
    bool ReadFailed(const std::string& path, int error) {
        return Fail(ReadErrorText(path, Reason(error)));
    }

    // A block without a header of its own: exactly the length it was measured at, or the
    // blocks after it would no longer be where the layout puts them.
    bool CopyMeasured(FilePtr file, std::int64_t length, const std::string& path) {
        const Copied copied = AppendPadded(out_.get(), std::move(file), length);
        switch (copied.status) {
            case WriteStatus::kReadFailed:
                return ReadFailed(path, copied.error);
            case WriteStatus::kWriteFailed:
                return WriteFailed(copied.error);
            case WriteStatus::kWritten:
            case WriteStatus::kNotOpened:
                break;
        }
        return copied.bytes == RoundUp4(length) || Fail(ReadErrorText(path, kLengthChanged));
    }

    // One header-and-data entry; a file that no longer opens is left out and noted.
    bool AddEntry(const RomEntry& entry, const std::string& path, bool& written,
                  MarkerFrom marker) {
        std::string problem;
        const WriteStatus status = WriteEntry(out_.get(), entry, buffer_, marker, &problem);
        const int error = errno;
        switch (status) {
            case WriteStatus::kWritten:
                written = true;
                ++result_.entriesWritten;
                return true;
            case WriteStatus::kNotOpened:
                result_.leftOut.push_back(path);
                return true;
            case WriteStatus::kReadFailed:
                return problem.empty() ? ReadFailed(path, error)
                                       : Fail(ReadErrorText(path, problem));
            case WriteStatus::kWriteFailed:
                break;
        }
        return WriteFailed(error);
    }

    bool WriteSplash() {
        FilePtr splash = inputs_.openFile(inputs_.splashPath);
        if (!splash) {
            result_.messages.push_back(Warning("Can't open splash file."));
            result_.splashForgotten = true;
            return true;
        }
        const auto length = SeekToEnd(splash.get());
        // A raw screen is copied as it is, whatever its first bytes look like.
        if (length && RoundUp4(*length) == kSplashSize) {
            return CopyMeasured(std::move(splash), *length, inputs_.splashPath);
        }
        if (!IsSplashPicture(splash.get())) {
            if (std::ferror(splash.get()) != 0) {
                return ReadFailed(inputs_.splashPath, EIO);
            }
            result_.messages.push_back(Warning("Skipping splash screen.\n(wrong format)"));
            return true;
        }
        const SplashConversion converted = ConvertSplashPicture(splash.get());
        // A read error is no format's fault, and half a picture may still decode.
        if (converted.fault == PictureFault::kReadFailed || std::ferror(splash.get()) != 0) {
            return ReadFailed(inputs_.splashPath, converted.error != 0 ? converted.error : EIO);
        }
        if (!converted.pixels) {
            result_.messages.push_back(
                Warning("Skipping splash screen.\n(" + converted.reason + ")"));
            return true;
        }
        return WriteAll(out_.get(), converted.pixels->data(), converted.pixels->size()) ||
               WriteFailed(errno);
    }

    bool WriteBios(const std::string& path, std::int32_t flags, const char* cantOpen,
                   bool& forgotten) {
        RomEntry bios;
        {
            const FilePtr file = inputs_.openFile(path);
            if (!file) {
                result_.messages.push_back(Warning(cantOpen));
                forgotten = true;
                return true;
            }
            // Too large for an entry: WriteEntry measures again and leaves it out.
            bios.size = PaddedSize(file.get()).value_or(0) + kEntryHeaderSize;
        }
        auto split = SplitAtLastSeparator(path);
        if (!split) {
            return true;
        }
        bios.directory = std::make_shared<const std::string>(std::move(split->folder));
        bios.fileName = std::move(split->name);
        bios.flags = flags;
        bool written = false;
        return AddEntry(bios, path, written, MarkerFrom::kEntryCrc);
    }

    const BuildInputs& inputs_;
    BuildResult& result_;
    AtomicFile& out_;
    CopyBuffer buffer_;
    std::optional<BuildMessage> failure_;
};

}  // namespace

std::string CantWriteTo(std::string_view path) {
    return "Can't write to " + std::string(path) + ".";
}

BuildResult RunBuild(const BuildInputs& inputs) {
    BuildResult result;
    FilePtr emulator = inputs.openFile(inputs.emulatorPath);
    if (!emulator) {
        result.messages.push_back(
            Error("Can't open " + inputs.emulatorPath, MessageCaption::kOhNo));
        return result;
    }
    if (IsOneOfTheInputs(inputs)) {
        result.messages.push_back(Error(
            CantWriteTo(inputs.outputPath) + "\nIt is one of the files the image is built from.",
            MessageCaption::kApplicationName));
        return result;
    }
    if (!IsReplaceable(inputs.outputPath)) {
        result.messages.push_back(
            Error(CantWriteTo(inputs.outputPath) + "\nIt is not a regular file.",
                  MessageCaption::kApplicationName));
        return result;
    }
    auto out = AtomicFile::Create(inputs.outputPath);
    if (!out) {
        result.messages.push_back(
            Error(CantWriteTo(inputs.outputPath), MessageCaption::kApplicationName));
        return result;
    }

    Builder builder(inputs, result, *out);
    bool written = builder.Run(std::move(emulator));
    std::optional<BuildMessage> failure = builder.failure();
    if (written && result.bytesWritten > kCartridgeLimit && inputs.approveOversize &&
        !inputs.approveOversize(result.bytesWritten)) {
        out->Discard();
        BuildResult declined;
        declined.declined = true;
        return declined;
    }
    if (written) {
        errno = 0;
        written = out->Commit();
        if (!written) {
            failure =
                Error(WriteErrorText(inputs.outputPath, errno), MessageCaption::kApplicationName);
        }
    }
    if (!written) {
        out->Discard();
        result.writtenRows.clear();
        result.leftOut.clear();
        result.entriesWritten = 0;
        result.bytesWritten = 0;
        if (failure) {
            result.messages.push_back(std::move(*failure));
        }
        return result;
    }
    result.success = true;
    return result;
}

}  // namespace vantrel
