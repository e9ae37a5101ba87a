// The exit confirmation: asks whether to leave the viewer, by keys or by the mouse.
#pragma once

#include <string_view>

#include "dialogs/dialog_context.h"

namespace drk {

// Draws the question over the upper part of the file window, with its own key line on row 25,
// and waits for the choice. No is chosen at the start; Left and Right move between the two
// options. Returns 1 to leave and 0 to stay. The main key line is back on row 25 when it
// returns; the box stays until the window is drawn again. `title` is the main screen's title.
int ConfirmExit(const DialogContext& ui, std::string_view title);

}  // namespace drk
