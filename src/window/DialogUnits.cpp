/*
 * Turns dialog units into pixels, multiplying before dividing so that one rounding step settles
 * each result.
 */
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

WindowRect ToPixels(const DialogTemplate& dialog, BaseUnits units) {
    return WindowRect{0, 0, MulDiv(dialog.width, units.x, 4), MulDiv(dialog.height, units.y, 8)};
}

int ScaleReferencePixels(int pixels, BaseUnits units) {
    return MulDiv(pixels, units.x, kReferenceBaseUnits.x);
}

}  // namespace vantrel
