// The help screen: the keys that move through the file and, with a mouse, where to press it.
#pragma once

#include <string_view>

#include "dialogs/dialog_context.h"

namespace drk {

// Draws the list of navigation keys over the upper part of the file window, with the mouse
// diagram below it unless `mouseStatus` is "NO" (no mouse driver answered at start-up), and
// waits for any key or click. Returns once the buttons are released, so the click that closed
// it reaches nobody else. The box stays until the window is drawn again.
void ShowHelp(const DialogContext& ui, std::string_view mouseStatus);

}  // namespace drk
