// The line editor: a one-line field of fixed width edited in place on the screen with the
// keyboard and the mouse, until a key or a click that it does not handle itself.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "screen/input.h"
#include "screen/keys.h"
#include "screen/video.h"

namespace drk {

// Insert pushes the cells from the cursor on one to the right; overtype writes over the cursor.
enum class EditMode : uint8_t { kOvertype, kInsert };

// The field as it stands while editing: one character per cell (the width never changes), the
// cursor's cell counted from 0, and the mode. Beside the cells, as the character plane is
// beside video memory, the plane entry of each cell that holds the stand-in: a character code
// page 437 has no byte for, a wide one in two cells, or a letter with combining marks. The
// editor's keys move a wide character's two cells together, and the cursor never rests on its
// right one. An empty plane: no cell holds a character of the plane.
struct FieldState {
  std::string cells;
  int cursor = 0;
  EditMode mode = EditMode::kOvertype;
  std::vector<PlaneCell> plane = {};
};

struct EditOptions {
  bool numericOnly = false;   // only 0 to 9, "-", "+", ".", "E" and "e" can be typed
  bool upperCase = false;     // a to z are typed as A to Z
  std::string_view original;  // the field as it was first drawn, which Alt+R brings back
  std::span<const PlaneCell> originalPlane = {};  // and the plane beside it
};

// What one key did: the field after it, and the key editing ends with when it ends.
struct EditStep {
  FieldState field;
  std::optional<KeyCode> exit;
};

// One key of the editing, on a field of at least one cell. `typed` is the character typed with
// the key when code page 437 has no byte for it (Input::LastTyped).
EditStep EditKey(FieldState field, KeyCode key, const EditOptions& options, char32_t typed = 0);

// Cells from the first up to and including the last one that is not a blank; 0 for a blank
// field.
int TrimmedLength(std::string_view cells);

// Edits `text` in the field that starts at (row, col), with the cursor starting at `cursorCol`
// (a column left of the field counts as its first cell, one right of it as its last), until a
// key or a click it does not handle: a left click inside the field moves the cursor, every
// other click and every key the editor does not act on ends editing with its code in `exitKey`.
// Then `text` receives the field's characters, `trimmedLength` their trimmed length,
// `cursorCol` the cursor's column, and every cell the exit attribute; after a click, `row` and
// `col` receive the clicked cell. The mode starts as the cursor's shape shows it (insert when
// tall, so overtype when hidden) and shows in the shape while editing; the shape is put back at
// the end. A cell of `text` that holds the plane's stand-in keeps the character the screen's
// plane holds beside that cell, and at the end the plane beside the field holds the field's
// characters. An empty text returns at once and writes no argument. `numericOnly` and `upperCase`
// take effect at 1. The field must fit in its row.
void EditField(Screen& screen, Input& input, std::string& text, int& trimmedLength,
               KeyCode& exitKey, int numericOnly, int upperCase, int exitAttr, int editAttr,
               int& row, int& col, int& cursorCol);

}  // namespace drk
