#pragma once

#include <QIcon>

#include "window/Controls.h"

namespace vantrel {

// Our own pictures, from the resources compiled into the host. Null for kNone.
QIcon MakeIcon(IconId id);
// What a push button shows: the 16 x 16 corner of the icon that carries the drawing,
// scaled to `pixels` and to the screens' device pixel ratios.
QIcon ButtonIcon(IconId id, int pixels);

}  // namespace vantrel
