#pragma once

#include "window/DialogHost.h"

struct HWND__;

namespace vantrel {

// A modal message box owned by `owner` that shows the request's text as it is, one line
// per line break, in the system's message font, sized to it and centred on the owner's
// screen: the system's own box wraps lines again at a width of its own choosing, so a
// text laid out for the screen would no longer fit it. Returns IDOK, IDYES or IDNO;
// Escape and the close box answer "No" to a question.
int RunLaidOutMessageBox(HWND__* owner, const MessageBoxRequest& request);

// The system's message font, and what such a box needs beside its text, in pixels.
struct MessageBoxChrome {
    int width = 0;
    int height = 0;
};
MessageBoxChrome LaidOutMessageBoxChrome(int lineHeight, bool icon);

}  // namespace vantrel
