// The Go To Line dialog: asks for a line number in a one-line field of digits, for the shell to
// bring that line to the top of the window.
#pragma once

#include <cstdint>

#include "dialogs/dialog_context.h"

namespace drk {

// Runs the dialog over the file window and returns the line number typed (1 for the first
// line), or 0 when there is none to go to: Esc, the right button, an empty field, 0, or a text
// that is not a whole number. The box stays on the screen; the window must be drawn again.
uint64_t GoToLineDialog(const DialogContext& ui);

}  // namespace drk
