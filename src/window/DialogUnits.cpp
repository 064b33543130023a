#include "window/DialogUnits.h"

namespace vantrel {

int MulDiv(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    // The half takes the product's sign: 5 * 6 / 4 gives 32 / 4 = 8, and -5 gives -8. This needs a
    // positive c.
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

WindowRect ToPixels(const ControlTemplate& control, BaseUnits units) {
    const int left = MulDiv(control.x, units.x, 4);
    const int top = MulDiv(control.y, units.y, 8);
    // With x and width both 5 and units.x 6, the edges are 8 and 15, so the width is 7.
    const int right = MulDiv(control.x + control.width, units.x, 4);
    const int bottom = MulDiv(control.y + control.height, units.y, 8);
    return WindowRect{left, top, right - left, bottom - top};
}

WindowRect ToPixels(const ControlTemplate& control, BaseUnits units, WindowSize growth) {
    WindowRect place = ToPixels(control, units);
    const auto follow = [&](int& start, int& length, int grown, std::uint32_t first,
                            std::uint32_t second) {
        if ((control.anchor & second) == 0) {
            return;
        }
        if ((control.anchor & first) != 0) {
            length += grown;
        } else {
            start += grown;
        }
    };
    follow(place.left, place.width, growth.width, kAnchorLeft, kAnchorRight);
    follow(place.top, place.height, growth.height, kAnchorTop, kAnchorBottom);
    return place;
}

WindowRect ToPixels(const DialogTemplate& dialog, BaseUnits units) {
    return WindowRect{0, 0, MulDiv(dialog.width, units.x, 4), MulDiv(dialog.height, units.y, 8)};
}

WindowSize ToPixels(WindowSize dialogUnits, BaseUnits units) {
    return WindowSize{MulDiv(dialogUnits.width, units.x, 4),
                      MulDiv(dialogUnits.height, units.y, 8)};
}

WindowSize ToDialogUnits(WindowSize pixels, BaseUnits units) {
    return WindowSize{MulDiv(pixels.width, 4, units.x), MulDiv(pixels.height, 8, units.y)};
}

int ScaleReferencePixels(int pixels, BaseUnits units) {
    return MulDiv(pixels, units.x, kReferenceBaseUnits.x);
}

}  // namespace vantrel
