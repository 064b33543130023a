// The one rule message boxes are laid out by, with text that is one pixel a byte wide.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/MessageLayout.h"

namespace vantrel {
namespace {

class BytesWide final : public TextMeasure {
  public:
    int TextWidth(std::string_view text) const override { return static_cast<int>(text.size()); }
    int LineHeight() const override { return 10; }
};

std::string Lay(const MessageBoxRequest& request, int width, int height) {
    return LayOutMessage(request, BytesWide(), MessageRoom{width, height});
}

TEST(MessageLayout, LinesWrapAtSpacesAndOnlyALoneWordTooWideLosesItsMiddle) {
    struct Case {
        const char* what;
        std::string text;
        int width;
        std::string shown;
    };
    const Case cases[] = {
        {"fits", "Done!", 20, "Done!"},
        {"wraps at spaces", "one two three four", 9, "one two\nthree\nfour"},
        {"keeps its own breaks", "one\ntwo three", 20, "one\ntwo three"},
        {"a path loses its middle", "Can't open /a/very/long/path/to/Game.ngp.", 16,
         "Can't open\n/a/very\xE2\x80\xA6"
         "e.ngp."},
        // The ellipsis is three bytes wide here; a letter is never cut in two.
        {"whole letters", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 9,
         "\xC3\xA9\xC3\xA9\xE2\x80\xA6\xC3\xA9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Lay(MessageBoxRequest{c.text, ""}, c.width, 1000), c.shown) << c.what;
    }
}

TEST(MessageLayout, AListTallerThanTheRoomShowsWhatFitsThenHowManyMore) {
    MessageBoxRequest box{"Done!", ""};
    for (int i = 0; i < 50; ++i) {
        box.list.push_back("file " + std::to_string(i));
    }
    // Five lines of room: the text, three files and the count.
    EXPECT_EQ(Lay(box, 40, 50), "Done!\nfile 0\nfile 1\nfile 2\n... and 47 more");
    // Wrapped items count all their lines.
    box.list[0] = "a long file name";
    EXPECT_EQ(Lay(box, 8, 50), "Done!\na long\nfile\nname\n... and 49 more");
    // The box's own limit holds on a tall screen too.
    box.list[0] = "file 0";
    box.listMost = 2;
    EXPECT_EQ(Lay(box, 40, 1000), "Done!\nfile 0\nfile 1\n... and 48 more");
    EXPECT_EQ(WholeMessageText(box), "Done!\nfile 0\nfile 1\n... and 48 more");
    // A whole list that fits needs no count.
    box.list.resize(2);
    EXPECT_EQ(Lay(box, 40, 30), "Done!\nfile 0\nfile 1");
}

TEST(MessageLayout, TheRoomIsTwoThirdsOfTheScreenLessTheBoxesOwnParts) {
    EXPECT_EQ(RoomForMessage(WindowRect{0, 0, 1200, 800}, 100, 150), (MessageRoom{700, 650}));
    EXPECT_EQ(RoomForMessage(WindowRect{0, 0, 90, 60}, 100, 150), (MessageRoom{1, 1}));
}

}  // namespace
}  // namespace vantrel
