#include "DialogFixture.h"
#include "image/CartridgeLimit.h"

namespace vantrel::test {
namespace {

class CartridgeLimitTest : public DialogFixture {
  protected:
    // An emulator image that leaves `room` bytes below the limit (sparse: nothing to write).
    void StartWithRoom(std::int64_t room) {
        dir.write("vantrel.gba", "");
        std::filesystem::resize_file(dir.file("vantrel.gba"),
                                     static_cast<std::uintmax_t>(kCartridgeLimit - room));
        Start();
        AddFiles({"a.ngp"});  // 100 bytes and a header: 164
        host.ClearRecords();
        dir.write("NGP.GBA", "earlier image");
        host.ChooseNext({dir.file("NGP.GBA")});
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& file : std::filesystem::directory_iterator(dir.path())) {
            names.push_back(file.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(CartridgeLimitTest, ALargerImageIsWrittenOnlyAfterYes) {
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        StartWithRoom(100);
        const auto before = Files();
        host.AnswerNext(yes);
        dlg->UserClick(kIdSave);

        ASSERT_FALSE(host.messageBoxes().empty());
        const MessageBoxRequest& question = host.messageBoxes().front();
        EXPECT_EQ(question.buttons, MessageBoxButtons::kYesNo);
        EXPECT_EQ(question.icon, MessageBoxIcon::kWarning);
        const std::string size = std::to_string(kCartridgeLimit - 100 + 164);
        EXPECT_NE(question.text.find(size + " bytes"), std::string::npos) << question.text;
        EXPECT_NE(question.text.find("33554432 bytes (32 MiB)"), std::string::npos);
        if (yes) {
            EXPECT_EQ(Messages().back(), "Done!");
            EXPECT_TRUE(dlg->ended());
            EXPECT_EQ(std::filesystem::file_size(dir.file("NGP.GBA")), std::stoull(size));
        } else {
            EXPECT_EQ(host.messageBoxes().size(), 1u) << "nothing but the question";
            EXPECT_FALSE(dlg->ended());
            EXPECT_EQ(ReadFile(dir.file("NGP.GBA")), "earlier image");
            EXPECT_EQ(Files(), before) << "no temporary file left";
            EXPECT_EQ(IniValue("romlist", "count"), "<none>");
        }
        dlg.reset();
        host.ClearRecords();
    }
}

TEST_F(CartridgeLimitTest, AnImageThatFitsIsNotQuestioned) {
    StartWithRoom(164);
    dlg->UserClick(kIdSave);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Done!"});
    EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(dir.file("NGP.GBA"))),
              kCartridgeLimit);
}

}  // namespace
}  // namespace vantrel::test
