/*
 * Takes an image through a full circle: build it from loose files, extract it into the test
 * folder, open the dialog on the extracted settings and save again. The second image must equal
 * the first byte for byte, so a title, option or length lost at any stage shows up at the end. The
 * original files live in a separate temporary folder, so the dialog works from the extracted
 * copies.
 */
#include <deque>

#include "DialogFixture.h"
#include "image/BuildProcedure.h"
#include "image/Extraction.h"
#include "image/ImageWriter.h"
#include "romlist/RememberedSettings.h"
#include "settings/Settings.h"

namespace vantrel::test {
namespace {

class ExtractedFolderTest : public DialogFixture {};

TEST_F(ExtractedFolderTest, TheWindowShowsTheListAndBuildsTheSameImage) {
    struct Game {
        const char* title;
        std::int32_t flags;
        std::int32_t follow;
    };
    // Titles that cannot serve as file names unchanged: quotes and outer spaces, a non-ASCII
    // letter, and a device name reserved on Windows. The second game has a follow value without
    // the follow flag, which must survive too.
    const Game games[] = {{" \"Space\" Race ", kFlagPalTiming | kFlagFollowMem, 300},
                          {"Caf\xC3\xA9", kFlagSms2, -5},
                          {"CON", kFlagGameGear | kFlagSpeedHack, 0}};
    const TempDir sources;
    BuildInputs inputs;
    inputs.outputPath = sources.file("in.gba");
    // The odd lengths, 1001 here, 999 for the BIOS and 201 for one game, would expose a byte added
    // or lost when the parts are cut out.
    inputs.emulatorPath = sources.write("vantrel.gba", 1001, 'E');
    std::string splash(kSplashSize, '\0');
    for (std::size_t i = 0; i < splash.size(); ++i) {
        // The mask keeps the top bit of each byte clear: i = 25 gives 125, and i = 26 gives 130 &
        // 127 = 2.
        splash[i] = static_cast<char>((i * 5) & 0x7F);  // 15-bit pixels, not one colour
    }
    inputs.splashPath = sources.write("splash.raw", splash);
    inputs.bios2Path = sources.write("gg.bin", 999, 'G');
    inputs.biosGames = true;
    // The build inputs hold pointers to these entries. A deque keeps them valid as it grows at the
    // end, which a vector would not.
    std::deque<RomEntry> entries;
    const RememberedSettings none;
    const auto folder = std::make_shared<const std::string>(sources.str());
    for (std::size_t i = 0; i < std::size(games); ++i) {
        const std::string name = "rom" + std::to_string(i) + ".ngp";
        sources.write(name, std::string(200 + i, static_cast<char>('a' + i)));
        auto entry = CreateRomEntry(folder, name, none);
        ASSERT_TRUE(entry);
        entry->title = games[i].title;
        entry->flags = games[i].flags;
        entry->followValue = games[i].follow;
        entries.push_back(std::move(*entry));
        inputs.entries.push_back(&entries.back());
    }
    ASSERT_TRUE(RunBuild(inputs).success);

    auto image = ImageReader::Open(inputs.outputPath);
    ASSERT_TRUE(image);
    PlanResult planned = PlanExtraction(*image, std::nullopt);
    ASSERT_TRUE(planned.plan);
    ExtractionOptions options;
    options.settingsName = std::string(kSettingsFileName);
    const auto settingsText = [](const ListedSettings& extracted,
                                 const std::optional<std::string>& existing) {
        // With no settings file in the target folder there is no existing text, and the new one is
        // built from an empty string.
        return SettingsTextFor(extracted, existing.value_or(""));
    };
    const ExtractionResult result =
        WriteExtraction(*image, *planned.plan, dir.str(), options, settingsText);
    // The streamed part is evaluated only on failure, so front() is not called on the empty error
    // list of a complete extraction.
    ASSERT_TRUE(result.complete()) << result.errors.front();
    ASSERT_TRUE(result.settingsWritten);

    // The test writes no settings itself, so what the window shows comes from the extraction
    // alone.
    Start();
    ASSERT_EQ(Rows(), (std::vector<std::string>{" \"Space\" Race ", "Caf\xC3\xA9", "CON"}));
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(dlg->EntryAt(row)->flags, games[row].flags) << row;
        EXPECT_EQ(dlg->EntryAt(row)->followValue, games[row].follow) << row;
    }
    EXPECT_TRUE(Checked(kIdSplash));
    EXPECT_FALSE(Checked(kIdBios1));
    EXPECT_TRUE(Checked(kIdBios2));
    EXPECT_TRUE(Checked(kIdBiosGames));

    host.ChooseNext({dir.file("again/NGP.GBA")});
    std::filesystem::create_directory(dir.file("again"));
    // The emulator image is looked for beside the output, so the new folder needs its own copy
    // before the click.
    std::filesystem::copy_file(dir.file("vantrel.gba"), dir.file("again/vantrel.gba"));
    dlg->UserClick(kIdSave);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Done!"});
    // Comparing inside EXPECT_TRUE keeps the binary content of both images out of a failure
    // message.
    EXPECT_TRUE(ReadFile(dir.file("again/NGP.GBA")) == ReadFile(inputs.outputPath));
    EXPECT_EQ(IniValue("romlist", "0"), JoinPath(".", "_Space_ Race.ngp"))
        << "the folder stays movable";
}

}  // namespace
}  // namespace vantrel::test
