/*
 * Parses the command line with CLI11 and runs one of four subcommands, whose result becomes the
 * exit status. Options are bound to locals of RunCli, which parse() fills; those for which "left
 * out" and "given as empty" differ are then turned into optionals for the command. A first word
 * that names no command is caught before CLI11 sees it. Parse errors end as usage errors inside
 * RunCli, and standard exceptions that leave it end as a failure in main.
 */
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/BuildCommand.h"
#include "app/cli/ExitCodes.h"
#include "app/cli/ExtractCommand.h"
#include "app/cli/InspectCommand.h"
#include "app/cli/SplashCommand.h"
#include "image/CartridgeLimit.h"
#include "image/ImageWriter.h"
#include "image/SplashPicture.h"
#include "platform/CommandLine.h"
#include "platform/File.h"
#include "platform/Path.h"

namespace {

// CLI11 fills plain values; these carry "was it given" over to the commands.
template <typename T>
std::optional<T> IfGiven(const CLI::Option* option, const T& value) {
    // The count, not the value, decides: --splash "" yields an optional holding an empty string,
    // while no --splash yields nullopt. A test for an empty value would merge the two, and "none"
    // could no longer be told from "use the default".
    return option->count() > 0 ? std::optional<T>(value) : std::nullopt;
}

}  // namespace

static int RunCli(int argc, char** argv) {
    // A write past the file size limit must fail and be reported, not kill us.
    vantrel::IgnoreFileSizeSignal();
    // Comes before the parser, because help texts and parse errors are already printed during the
    // parse.
    vantrel::UseUtf8Console();

    CLI::App app("Builds and checks compilation images for the Vantrel emulator.", "vantrel-cli");
    // Asking for the version makes parse() throw, so it leaves through the ParseError handler
    // below, with success.
    app.set_version_flag("--version", VANTREL_VERSION);
    // Exactly one command per run. The dispatch at the end relies on this: it takes inspect when
    // none of the other three was parsed.
    app.require_subcommand(1);
    // CLI11 takes "/x" for an option on Windows; there it is a path (//server/share/x.ngp,
    // or a Linux path under Wine). Subcommands inherit this.
    app.allow_windows_style_options(false);

    // CLI11 keeps references to these variables and writes to them in parse(), so they must
    // outlive it. Options that need "was it given" go through the plain locals below and are
    // copied after the parse. Others, such as --sort or --split-size, are bound straight to the
    // struct, where an option left out keeps the initial value.
    vantrel::cli::BuildOptions build;
    std::string emulator;
    std::string splash;
    std::string bios1;
    std::string bios2;
    std::string ini;
    bool biosGames = false;
    CLI::App* buildCommand =
        app.add_subcommand("build", "Write a compilation image, as the dialog's Save does");
    buildCommand->footer(
        "Writes the emulator image, the splash screen, the BIOS entries, one entry per ROM\n"
        "in list order and, with --bios-games and a BIOS, the empty entry. Titles and\n"
        "options are the defaults the dialog gives a newly added file, or with --ini what\n"
        "its games section remembers. ROMs that do not open are left out with a warning;\n"
        "without a ROM that opens, nothing is written.\n"
        "With --split, NAME-1.GBA, NAME-2.GBA, ... from -o NAME.GBA, each with the emulator,\n"
        "splash and BIOS entries and as many games as fit, in list order; all of them or\n"
        "none are written.\n"
        "Options given here win over the settings file; relative paths in it are taken\n"
        "from its folder.\n"
        "Exit status: 0 written (warnings included), 1 not written, 2 usage error.");
    // Labels the value FILE in the help and returns the option, so that further calls can be
    // chained to it.
    const auto file = [](CLI::Option* option) { return option->type_name("FILE"); };
    // default_str() only changes the help text and stores nothing in build.output. The default
    // that is really used must be kept in step with it.
    file(buildCommand->add_option("-o,--output", build.output, "The image to write"))
        ->default_str(vantrel::kDefaultImageName);
    const auto* emulatorOption =
        file(buildCommand->add_option("--emulator", emulator,
                                      std::string("The emulator image (default: ") +
                                          vantrel::kEmulatorFileName + " beside the output)"));
    const auto* splashOption = file(
        buildCommand->add_option("--splash", splash,
                                 "Splash screen: a " + std::to_string(vantrel::kSplashSize) +
                                     "-byte raw picture, or a PNG, BMP or JPEG (\"\" for none)"));
    const auto* bios1Option =
        file(buildCommand->add_option("--sms-bios", bios1, "SMS BIOS (\"\" for none)"));
    const auto* bios2Option =
        file(buildCommand->add_option("--gg-bios", bios2, "GG BIOS (\"\" for none)"));
    // The "!" makes the second name store false. Either name raises the count, so IfGiven() later
    // gives true for --bios-games, false for --no-bios-games and nullopt for neither.
    const auto* biosGamesOption =
        buildCommand->add_flag("--bios-games,!--no-bios-games", biosGames,
                               "Add the empty entry after the games, when a BIOS is set");
    buildCommand->add_flag("--sort", build.sort, "Sort the list by title, as the dialog does");
    // A file that does not exist fails the parse and so ends as a usage error, before the command
    // runs. The validator is copied before its description is blanked, which keeps its label out
    // of this help without changing the shared ExistingFile.
    const auto* iniOption =
        file(buildCommand->add_option(
                 "--ini", ini,
                 "Read a settings file as the dialog does at start-up: "
                 "splash, BIOS files, \"BIOS games\" and, when remembered, "
                 "the list and its games (placed before the ROMs given here). Never "
                 "written."))
            ->check(CLI::Validator(CLI::ExistingFile).description(""));
    buildCommand->add_flag("--split", build.split,
                           "Write NAME-1.GBA, NAME-2.GBA, ...: as many games as fit a cartridge "
                           "in each, in list order");
    // Both bounds are allowed; 0 or a size above kCartridgeLimit fails the parse. Range() takes
    // its bounds as one type, hence the typed 1.
    buildCommand
        ->add_option("--split-size", build.splitSize,
                     "With --split, the bytes of one cartridge (default 32 MiB)")
        ->type_name("BYTES")
        ->check(CLI::Range(std::int64_t{1}, vantrel::kCartridgeLimit));
    buildCommand->add_flag("--dry-run", build.dryRun,
                           "Write nothing; print what each image would hold");
    // Positional and not required, since the games can also come from the list in the --ini file.
    file(buildCommand->add_option("roms", build.roms, "ROM files, in list order"));

    vantrel::cli::InspectOptions inspect;
    std::string inspectEmulator;
    CLI::App* inspectCommand = app.add_subcommand(
        "inspect", "List the entries of a compilation image and check its structure");
    inspectCommand->footer(vantrel::cli::InspectRules());
    file(inspectCommand->add_option("image", inspect.image, "The compilation image"))->required();
    const auto* inspectEmulatorOption = file(inspectCommand->add_option(
        "--emulator", inspectEmulator, "The emulator image it was built with"));
    std::string splashPng;
    const auto* splashPngOption = file(inspectCommand->add_option(
        "--splash-png", splashPng, "Save the image's splash screen as a PNG picture"));

    vantrel::cli::SplashOptions splashPicture;
    CLI::App* splashCommand = app.add_subcommand(
        "splash",
        "Make a raw splash screen from a PNG, BMP or JPEG picture, as a build does, or see it");
    // Built from the constants, so the help texts below follow a change of the screen's size.
    const std::string screen =
        std::to_string(vantrel::kSplashWidth) + "x" + std::to_string(vantrel::kSplashHeight);
    splashCommand->footer(
        "The picture is scaled to fit " + screen +
        " with its aspect kept, centred on black, and\n"
        "its colours are rounded to 15 bits with ordered dithering. A " +
        screen +
        " picture whose\n"
        "colours all have 15-bit values is taken unchanged. --splash and the settings file\n"
        "take pictures too; this writes the " +
        std::to_string(vantrel::kSplashSize) +
        "-byte raw file they make of one. A raw file of that\n"
        "size is taken as it is, so --preview shows either kind.\n"
        "Exit status: 0 written, 1 not written, 2 usage error.");
    file(splashCommand->add_option("picture", splashPicture.picture,
                                   "The picture, or a raw splash screen"))
        ->required();
    // This path and the preview's are bound directly, without IfGiven(): RunSplashCommand reads an
    // empty string as "not asked for", so "" and an option left out mean the same.
    file(splashCommand->add_option("-o,--output", splashPicture.output, "The raw file to write"));
    file(splashCommand->add_option(
        "--preview", splashPicture.preview,
        "Write the screen as the console shows it, a " + screen + " PNG picture"));

    vantrel::cli::ExtractOptions extract;
    std::string extractDir;
    std::string extractEmulator;
    CLI::App* extractCommand = app.add_subcommand(
        "extract", "Write the files of a compilation image back into a folder, with an NGP.ini");
    extractCommand->footer(vantrel::cli::kExtractRules);
    file(extractCommand->add_option("images", extract.images,
                                    "The compilation image, or the images of one split build"))
        ->required();
    // The parser does not know the default folder; an option left out reaches the command as
    // nullopt.
    const auto* extractDirOption =
        extractCommand
            ->add_option("-d,--dir", extractDir,
                         "The folder to write into (default: one named after the image)")
            ->type_name("DIR");
    const auto* extractEmulatorOption = file(extractCommand->add_option(
        "--emulator", extractEmulator, "The emulator image it was built with"));
    extractCommand->add_flag("--force", extract.force, "Replace files that are already there");

    std::vector<std::string> arguments = vantrel::CommandLineArguments(argc, argv);
    // parse() on a vector expects the arguments without the program's name. The test covers a list
    // without even that, where erasing begin() would be undefined.
    if (!arguments.empty()) {
        arguments.erase(arguments.begin());
    }
    // A word that names no command is the likeliest slip; CLI11 would only ask for one.
    const auto commands = app.get_subcommands({});
    // A leading dash is let through, so that --help and --version still reach CLI11. Names are
    // compared with CLI11's own check_name(), so both agree on what a command is. For "vantrel-cli
    // game.ngp" neither test holds, and the message names game.ngp, followed by "build, inspect,
    // splash, extract", the order in which they were added.
    const bool known = !arguments.empty() &&
                       (arguments.front().starts_with('-') ||
                        std::any_of(commands.begin(), commands.end(), [&](const CLI::App* command) {
                            return command->check_name(arguments.front());
                        }));
    if (!known) {
        std::cerr << (arguments.empty() ? std::string("A command is required.")
                                        : "Unknown command: " + arguments.front())
                  << "\nThe commands are: ";
        for (std::size_t i = 0; i < commands.size(); ++i) {
            std::cerr << (i == 0 ? "" : ", ") << commands[i]->get_name();
        }
        std::cerr << ".\nRun with --help for more information.\n";
        return vantrel::cli::kExitUsage;
    }
    try {
        // CLI11 takes the arguments last first.
        std::reverse(arguments.begin(), arguments.end());
        app.parse(arguments);
    } catch (const CLI::ExtrasError&) {
        // CLI11 lists what was left over last first; list it as it was given. Its message
        // reverses the list it is handed.
        std::vector<std::string> extras = app.remaining(true);
        std::reverse(extras.begin(), extras.end());
        // exit() is called for the message it prints; its own code is dropped for ours.
        // ExtrasError is a ParseError too, so this handler has to stand before the general one.
        app.exit(CLI::ExtrasError(extras));
        return vantrel::cli::kExitUsage;
    } catch (const CLI::ParseError& e) {
        // Help and version end here too, with 0.
        return app.exit(e) == 0 ? vantrel::cli::kExitOk : vantrel::cli::kExitUsage;
    }

    // The optionals can be filled only now, as the counts and the locals get their values in
    // parse(). A new option of this kind needs its line here as well, or the command will not see
    // it.
    if (buildCommand->parsed()) {
        build.emulator = IfGiven(emulatorOption, emulator);
        build.splash = IfGiven(splashOption, splash);
        build.bios1 = IfGiven(bios1Option, bios1);
        build.bios2 = IfGiven(bios2Option, bios2);
        build.biosGames = IfGiven(biosGamesOption, biosGames);
        build.ini = IfGiven(iniOption, ini);
        return vantrel::cli::RunBuildCommand(build, std::cout, std::cerr);
    }
    if (extractCommand->parsed()) {
        extract.dir = IfGiven(extractDirOption, extractDir);
        extract.emulator = IfGiven(extractEmulatorOption, extractEmulator);
        return vantrel::cli::RunExtractCommand(extract, std::cout, std::cerr);
    }
    // Nothing to carry over: the parse has filled this struct directly.
    if (splashCommand->parsed()) {
        return vantrel::cli::RunSplashCommand(splashPicture, std::cout, std::cerr);
    }
    // Only inspect is left, since the parse fails unless exactly one command was given.
    inspect.emulator = IfGiven(inspectEmulatorOption, inspectEmulator);
    inspect.splashPng = IfGiven(splashPngOption, splashPng);
    return vantrel::cli::RunInspectCommand(inspect, std::cout, std::cerr);
}

// Parse errors do not get here, as RunCli handles them itself. A mistake in the option setup does:
// CLI11 throws when, for example, two options of one command share a name, and each run would then
// end with that message.
int main(int argc, char** argv) {
    // Out of memory, or a fault in a library, ends the run with a message, not an abort.
    try {
        return RunCli(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "vantrel-cli: " << e.what() << "\n";
        return vantrel::cli::kExitFailed;
    }
}
