#pragma once

#include "window/DialogTemplate.h"

namespace vantrel {

// The builder's controls with the names a screen reader gives them where their text
// does not, and the tooltips of the buttons that show only a picture.
DialogTemplate NameBuilderControls(DialogTemplate dialog);

}  // namespace vantrel
