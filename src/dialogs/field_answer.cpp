#include "dialogs/field_answer.h"

#include "screen/edit_field.h"

namespace drk {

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
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace drk
