// The one-line field of a dialog that asks for a text, edited until the user answers.
#pragma once

#include <string>
#include <string_view>

#include "dialogs/dialog_context.h"
#include "screen/keys.h"

namespace drk {

// A box that asks for a text: its shadow (in the colour scheme), the box in a double line
// from (top, left) to (bottom, right), and the field of `fieldWidth` cells from (fieldRow,
// fieldCol) on in a single-line frame of its own, all in palette slot 1.
void DrawFieldBox(const DialogContext& ui, int top, int left, int bottom, int right, int fieldRow,
                  int fieldCol, int fieldWidth);

// Edits `field` at (row, col) in palette slot 1 until Enter, Esc or a left or right click, which
// it returns. Every other exit key (Up, Tab, the middle button, a character typed into the last
// cell, ...) edits on with the cursor back on the field's first cell. `numericOnly` is the line
// editor's numeric mode (1: digits and the signs of a number alone).
KeyCode EditUntilAnswer(const DialogContext& ui, std::string& field, int numericOnly, int row,
                        int col);

// The text without the blanks before and after it.
std::string_view TrimBlanks(std::string_view text);

}  // namespace drk
