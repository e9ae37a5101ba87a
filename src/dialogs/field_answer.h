// The one-line field of a dialog that asks for a text, edited until the user answers.
#pragma once

#include <string>
#include <string_view>

#include "dialogs/dialog_context.h"
#include "screen/keys.h"

namespace drk {

// Edits `field` at (row, col) in palette slot 1 until Enter, Esc or a left or right click, which
// it returns. Every other exit key (Up, Tab, the middle button, a character typed into the last
// cell, ...) edits on with the cursor back on the field's first cell. `numericOnly` is the line
// editor's numeric mode (1: digits and the signs of a number alone).
KeyCode EditUntilAnswer(const DialogContext& ui, std::string& field, int numericOnly, int row,
                        int col);

// The text without the blanks before and after it.
std::string_view TrimBlanks(std::string_view text);

}  // namespace drk
