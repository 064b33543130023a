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
    const std::filesystem::path output(inputs.outputPath);
    if (!std::filesystem::exists(output, ec) || ec) {
        return false;
    }
    const auto same = [&](const std::string& input) {
        std::error_code equivalentEc;
        return !input.empty() && std::filesystem::equivalent(output, input, equivalentEc) &&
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

// Where the image really goes: the image replaces its target by renaming, which would put
// a plain file in place of a link, so a link is followed to the file it names. Nothing
// when the output exists but is no regular file (a folder, a device, a pipe): renaming
// over it would destroy it rather than write to it.
std::optional<std::string> FileToReplace(const std::string& output) {
    std::error_code ec;
    const auto status = std::filesystem::status(output, ec);
    if (ec || !std::filesystem::exists(status)) {
        return output;
    }
    if (!std::filesystem::is_regular_file(status)) {
        return std::nullopt;
    }
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(output, ec))) {
        return output;
    }
    auto target = std::filesystem::canonical(output, ec);
    return ec ? output : target.string();
}

// One run of the procedure; every Write* returns false on a write error, with errno kept.
class Builder {
  public:
    Builder(const BuildInputs& inputs, BuildResult& result, AtomicFile& out)
        : inputs_(inputs), result_(result), out_(out) {}

    bool Run(FilePtr emulator) {
        if (!AppendPadded(out_.get(), std::move(emulator))) {
            return Failed();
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
            const WriteStatus status =
                WriteEntry(out_.get(), *entry, buffer_,
                           inputs_.crcWhileCopying ? MarkerFrom::kData : MarkerFrom::kEntryCrc);
            if (status == WriteStatus::kWriteFailed || status == WriteStatus::kReadFailed) {
                return Failed();
            }
            if (status == WriteStatus::kWritten) {
                result_.writtenRows.push_back(row);
                ++result_.entriesWritten;
            }
        }
        // A BIOS that was set but had no folder still counts here, as it always has.
        const bool haveBios = (!inputs_.bios1Path.empty() && !result_.bios1Forgotten) ||
                              (!inputs_.bios2Path.empty() && !result_.bios2Forgotten);
        if (inputs_.biosGames && haveBios) {
            if (!WriteEmptyEntry(out_.get())) {
                return Failed();
            }
            ++result_.entriesWritten;
        }
        const auto length = SeekToEnd(out_.get());
        if (!length) {
            return Failed();
        }
        result_.bytesWritten = *length;
        return true;
    }

    int savedErrno() const { return errno_; }

  private:
    bool Failed() {
        errno_ = errno;
        return false;
    }

    bool WriteSplash() {
        FilePtr splash = OpenForReading(inputs_.splashPath);
        if (!splash) {
            result_.messages.push_back(Warning("Can't open splash file."));
            result_.splashForgotten = true;
            return true;
        }
        const bool rawSize = PaddedSize(splash.get()) == kSplashSize;
        if (IsSplashPicture(splash.get())) {
            if (auto converted = ConvertSplashPicture(splash.get())) {
                return WriteAll(out_.get(), converted->data(), converted->size()) || Failed();
            }
            // A raw screen whose first bytes happen to look like a picture is still one.
        }
        if (!rawSize) {
            result_.messages.push_back(Warning("Skipping splash screen.\n(wrong format)"));
            return true;
        }
        return AppendPadded(out_.get(), std::move(splash)) || Failed();
    }

    bool WriteBios(const std::string& path, std::int32_t flags, const char* cantOpen,
                   bool& forgotten) {
        RomEntry bios;
        {
            const FilePtr file = OpenForReading(path);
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
        switch (WriteEntry(out_.get(), bios, buffer_)) {
            case WriteStatus::kWritten:
                ++result_.entriesWritten;
                return true;
            case WriteStatus::kNotOpened:
                return true;
            case WriteStatus::kWriteFailed:
            case WriteStatus::kReadFailed:
                break;
        }
        return Failed();
    }

    const BuildInputs& inputs_;
    BuildResult& result_;
    AtomicFile& out_;
    CopyBuffer buffer_;
    int errno_ = 0;
};

std::string WriteErrorText(const std::string& output, int error) {
    std::string text = CantWriteTo(output);
    if (error != 0) {
        text += "\n(" + std::error_code(error, std::generic_category()).message() + ")";
    }
    return text;
}

}  // namespace

std::string CantWriteTo(std::string_view path) {
    return "Can't write to " + std::string(path) + ".";
}

BuildResult RunBuild(const BuildInputs& inputs) {
    BuildResult result;
    FilePtr emulator = OpenForReading(inputs.emulatorPath);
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
    const auto target = FileToReplace(inputs.outputPath);
    if (!target) {
        result.messages.push_back(
            Error(CantWriteTo(inputs.outputPath) + "\nIt is not a regular file.",
                  MessageCaption::kApplicationName));
        return result;
    }
    auto out = AtomicFile::Create(*target);
    if (!out) {
        result.messages.push_back(
            Error(CantWriteTo(inputs.outputPath), MessageCaption::kApplicationName));
        return result;
    }

    Builder builder(inputs, result, *out);
    bool written = builder.Run(std::move(emulator));
    int error = builder.savedErrno();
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
        error = errno;
    }
    if (!written) {
        out->Discard();
        result.writtenRows.clear();
        result.entriesWritten = 0;
        result.bytesWritten = 0;
        result.messages.push_back(
            Error(WriteErrorText(inputs.outputPath, error), MessageCaption::kApplicationName));
        return result;
    }
    result.success = true;
    return result;
}

}  // namespace vantrel
