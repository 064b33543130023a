#pragma once

#include "window/DepthScope.h"
#include "window/Dialog.h"

namespace vantrel {

// What stands between a host's widgets and its dialog. Input reaches the dialog only
// when it came from the user, not from the host drawing the model, and while the
// dialog still takes input; work the dialog posts waits until the outermost forwarded
// event is done, even when a modal loop inside that event delivered it first.
struct InputGate {
    // Above zero while the host draws the model, so nothing drawn echoes back as input.
    int applying = 0;
    // Above zero while a forwarded event runs.
    int forwarding = 0;
    // Posted work arrived during an event; it runs when the event is done.
    bool postedPending = false;

    // Runs `action` on `dialog` if input may reach it; then `postedWork` if it waited.
    template <typename Action, typename PostedWork>
    void Forward(Dialog* dialog, Action&& action, PostedWork&& postedWork) {
        if (applying > 0 || !dialog || dialog->ended()) {
            return;
        }
        {
            DepthScope scope(forwarding);
            action(*dialog);
        }
        if (forwarding == 0 && postedPending) {
            postedPending = false;
            postedWork();
        }
    }
};

}  // namespace vantrel
