#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "window/DialogHost.h"
#include "window/DialogUnits.h"

namespace vantrel {

// A message box's text is at most this share of its screen's width: wider lines are
// hard to read, and the box stays clear of the window beneath.
inline constexpr int kMessageWidthShare = 2;
inline constexpr int kMessageWidthParts = 3;
// Shown in place of the middle of a word (a path) too wide for its box.
inline constexpr char kMessageEllipsis[] = "\xE2\x80\xA6";

// How a host draws a box's text: widths in pixels of its font, and one line's height.
class TextMeasure {
  public:
    virtual int TextWidth(std::string_view text) const = 0;
    virtual int LineHeight() const = 0;

  protected:
    ~TextMeasure() = default;
};

// The room a box's text may take, in pixels.
struct MessageRoom {
    int width = 0;
    int height = 0;
    bool operator==(const MessageRoom&) const = default;
};

// The room beside what a box draws around its text (frame, caption, icon, buttons and
// margins, measured by the host) on a screen with this work area.
MessageRoom RoomForMessage(const WindowRect& workArea, int chromeWidth, int chromeHeight);

// The box's whole text as it is shown, one line per line break: each line wrapped at
// spaces to the room's width, a word wider than that shortened in its middle, and the
// list cut to what fits the room's height (and to `listMost`), then "... and N more".
std::string LayOutMessage(const MessageBoxRequest& request, const TextMeasure& measure,
                          const MessageRoom& room);

// The request as its box shows it: the laid-out text, the list in it.
MessageBoxRequest FitMessage(const MessageBoxRequest& request, const TextMeasure& measure,
                             const MessageRoom& room);

// The text and its whole list, as a box with room for everything shows it.
std::string WholeMessageText(const MessageBoxRequest& request);

}  // namespace vantrel
