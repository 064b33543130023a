#include "app/cli/BuildCommand.h"

#include <limits>
#include <string>

#include "app/cli/ExitCodes.h"
#include "compilation/Compilation.h"
#include "image/BuildProcedure.h"
#include "image/CartridgeLimit.h"
#include "image/CartridgeSplit.h"
#include "platform/Path.h"
#include "platform/Utf8.h"
#include "settings/Settings.h"

namespace vantrel::cli {

namespace {

// Files named on the command line are made absolute, as a file chooser would hand them
// over; an empty value stays empty and means "none".
std::string FromCommandLine(const std::string& path) {
    return path.empty() ? std::string() : FullPathName(path);
}

// What a build said and the files it left out, one line each.
void ReportBuild(const std::vector<BuildMessage>& messages, const std::vector<LeftOutFile>& leftOut,
                 std::ostream& err) {
    for (const BuildMessage& message : messages) {
        err << message.text << '\n';
    }
    // Files that opened when listed but not when their entry was due.
    for (const LeftOutFile& file : leftOut) {
        err << "Left out " << LeftOutLine(file) << ".\n";
    }
}

// Lines on standard error for what an addition left out; names from folders, archives and
// the settings file are escaped, so they cannot drive the terminal.
// Returns how many ROMs the outcome left out.
std::size_t Report(const AddOutcome& outcome, std::ostream& err) {
    for (const std::string& problem : outcome.problems) {
        err << PrintableText(problem) << '\n';
    }
    for (const std::string& name : outcome.notFound) {
        err << kNotFoundText << ' ' << PrintableText(name) << '\n';
    }
    return outcome.romsLeftOut;
}

// The whole list fits one image unless split: then it is planned, and written unless dry.
int RunSplitCommand(const BuildOptions& options, const BuildInputs& inputs, std::ostream& out,
                    std::ostream& err) {
    const std::int64_t size =
        options.split ? options.splitSize : std::numeric_limits<std::int64_t>::max();
    SplitResult result = RunSplitBuild(inputs, size, options.dryRun);
    ReportBuild(result.messages, result.leftOut, err);
    if (!result.success) {
        return kExitFailed;
    }
    if (!options.split && !result.parts.empty()) {
        result.parts.front().path = options.output;
    }
    for (WrittenPart& part : result.parts) {
        part.path = PrintableText(part.path);
        out << (options.dryRun ? "Would write " : "") << PartLine(part);
        if (options.dryRun) {
            out << " (" << FillText(part.bytes, options.split ? size : kCartridgeLimit) << ")";
        }
        out << '\n';
    }
    if (options.dryRun && options.split) {
        out << result.parts.size() << (result.parts.size() == 1 ? " cartridge\n" : " cartridges\n");
    }
    return kExitOk;
}

}  // namespace

int RunBuildCommand(const BuildOptions& options, std::ostream& out, std::ostream& err) {
    // Rows are never remembered from here: with no game remembered, each ROM's CRC is
    // summed as it is copied rather than read twice.
    Compilation list(CurrentDirectory());
    list.SumCrcWhileCopying();
    // ROMs named or remembered that gave no row: they count among the list's.
    std::size_t leftOut = 0;

    if (options.ini) {
        // Read as the dialog reads it at start-up, once; never written from here.
        // An input like every other: never the output.
        Settings settings(*options.ini);
        if (!settings.Read()) {
            err << "Can't read " << PrintableText(*options.ini) << ".\n("
                << PrintableText(settings.readError()) << ")\n";
            return kExitFailed;
        }
        for (const std::string& line : settings.ValuesCutAtNul()) {
            err << "Warning: " << PrintableText(*options.ini) << ": " << line << '\n';
        }
        // Relative paths in it are relative to its folder, wherever it is read from.
        const AddOutcome restored = list.Restore(settings);
        leftOut += Report(restored, err);
        // The list the user asked for is gone: an image without it would be no success.
        if (restored.rowsAdded == 0 && (!restored.notFound.empty() || !restored.problems.empty())) {
            err << "Not written: every ROM of the remembered list in "
                << PrintableText(*options.ini) << " was left out.\n";
            return kExitFailed;
        }
    }
    CompilationOptions& parts = list.options();
    if (options.splash) {
        parts.splashPath = FromCommandLine(*options.splash);
    }
    if (options.bios1) {
        parts.bios1Path = FromCommandLine(*options.bios1);
    }
    if (options.bios2) {
        parts.bios2Path = FromCommandLine(*options.bios2);
    }
    if (options.biosGames) {
        parts.biosGames = *options.biosGames;
    }

    std::string emulatorPath;
    if (options.emulator) {
        emulatorPath = *options.emulator;
    } else {
        const auto output = SplitAtLastSeparator(FullPathName(options.output));
        emulatorPath = output ? JoinPath(output->folder, kEmulatorFileName) : kEmulatorFileName;
    }

    leftOut += Report(list.AddPaths(options.roms), err);
    if (options.sort) {
        list.SortByTitle();
    }

    PreparedBuild build = list.PrepareBuild(options.output, emulatorPath);
    build.inputs().romsLeftOutBefore = leftOut;
    if (options.split || options.dryRun) {
        return RunSplitCommand(options, build.inputs(), out, err);
    }
    const BuildResult result = RunBuild(build.inputs());
    ReportBuild(result.messages, result.leftOut, err);
    if (!result.success) {
        return kExitFailed;
    }
    if (result.bytesWritten > kCartridgeLimit) {
        err << "Warning: " << OversizeText(result.bytesWritten) << '\n';
    }
    out << "Wrote " << PrintableText(options.output) << ": " << result.entriesWritten
        << (result.entriesWritten == 1 ? " entry, " : " entries, ") << result.bytesWritten
        << " bytes\n";
    return kExitOk;
}

}  // namespace vantrel::cli
