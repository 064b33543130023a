#pragma once

#include "window/DialogTemplate.h"

namespace vantrel {

// A dialog's base units in pixels: the average character width and the height of
// its font. A dialog unit is a quarter of the first and an eighth of the second.
struct BaseUnits {
    int x = 6;
    int y = 13;
    bool operator==(const BaseUnits&) const = default;
};

// The base units the template's pixel sizes are drawn for (its font at 96 dpi).
inline constexpr BaseUnits kReferenceBaseUnits{6, 13};

// Pixels on screen: a window, or a control within its dialog's client area.
struct WindowRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const WindowRect&) const = default;
};

// A width and height: of a window, or of how much larger than its own size it grew.
struct WindowSize {
    int width = 0, height = 0;
    bool operator==(const WindowSize&) const = default;
};

// a * b / c rounded half away from zero, as the platform's dialog units round.
int MulDiv(int a, int b, int c);

// Each edge is converted on its own, so neighbouring controls stay flush.
WindowRect ToPixels(const ControlTemplate& control, BaseUnits units);
// The control in a client area `growth` pixels larger than its template's: it keeps
// its distance to the edges it is anchored to. The one rule every host places by.
WindowRect ToPixels(const ControlTemplate& control, BaseUnits units, WindowSize growth);
// The client area of a dialog, at its origin.
WindowRect ToPixels(const DialogTemplate& dialog, BaseUnits units);

// A size between dialog units and pixels.
WindowSize ToPixels(WindowSize dialogUnits, BaseUnits units);
WindowSize ToDialogUnits(WindowSize pixels, BaseUnits units);

// A distance given in pixels at the reference units, on a screen with `units`.
int ScaleReferencePixels(int pixels, BaseUnits units);

}  // namespace vantrel
