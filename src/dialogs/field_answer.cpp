/*
 * Draws a text dialog's framed box, then runs the line editor over its field repeatedly until a
 * key or click counts as an answer.
 */
#include "dialogs/field_answer.h"

#include "screen/edit_field.h"
#include "screen/window.h"

namespace drk {

void DrawFieldBox(const DialogContext& ui, int top, int left, int bottom, int right, int fieldRow,
                  int fieldCol, int fieldWidth) {
  const int attr = ui.palette[1];
  // Painted before the box, which then covers all of the shadow but its right two columns and
  // bottom row.
  if (!ui.mono) PaintWindow(ui.screen, top + 1, left + 2, bottom + 1, right + 2, kShadowAttr);
  ClearWindow(ui.screen, top, left, bottom, right, attr);
  DrawBox(ui.screen, top, left, bottom, right, 2, attr);
  // The frame lies just outside the field: ten cells from column 41 are framed from column 40 to
  // 51.
  DrawBox(ui.screen, fieldRow - 1, fieldCol - 1, fieldRow + 1, fieldCol + fieldWidth, 1, attr);
}

KeyCode EditUntilAnswer(const DialogContext& ui, std::string& field, int numericOnly, int row,
                        int col) {
  for (;;) {
    int trimmed = 0;
    KeyCode key = 0;
    int clickRow = row;
    int clickCol = col;
    int cursorCol = col;
    ui.input.MouseShow();
    EditField(ui.screen, ui.input, field, trimmed, key, numericOnly, 0, ui.palette[1],
              ui.palette[1], clickRow, clickCol, cursorCol);
    ui.input.MouseHide();
    if (key == kKeyEnter || key == kKeyEsc || key == kLeftClick || key == kRightClick) return key;
  }
}

std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  // Without this return, a blank or empty text would make substr throw, as npos lies past its end.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace drk
