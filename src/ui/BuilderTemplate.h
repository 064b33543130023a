#pragma once

#include "window/DialogTemplate.h"

namespace vantrel {

// Controls left of this x (dialog units) form the list column, the rest the
// column that "More >>" shows.
inline constexpr int kRightColumnX = 157;

// The main dialog: the ROM list on the left, the current game's options right.
DialogTemplate MakeBuilderTemplate();

}  // namespace vantrel
