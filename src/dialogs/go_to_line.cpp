#include "dialogs/go_to_line.h"

#include <string>
#include <string_view>

#include "dialogs/field_answer.h"
#include "screen/main_layout.h"

namespace drk {

namespace {

// The box, rows 4 to 8 and columns 25 to 54 in a double line, the search box's style: the label
// on row 6 and the field of ten digits in a single-line frame beside it. Ten digits hold every
// line number the counter can show.
constexpr int kTop = 4, kLeft = 25, kBottom = 8, kRight = 54;
constexpr int kFieldRow = 6;
constexpr int kFieldCol = 41;
constexpr size_t kFieldWidth = 10;
constexpr int kLabelCol = 28;

constexpr std::string_view kPrompt = "Enter A Line Number Or Press Escape To Cancel...";
constexpr std::string_view kLabel = "Go To Line:";

void DrawGoToLineBox(const DialogContext& ui) {
  DrawFieldBox(ui, kTop, kLeft, kBottom, kRight, kFieldRow, kFieldCol,
               static_cast<int>(kFieldWidth));
  ui.screen.PrintAt(kLabel, kFieldRow, kLabelCol, ui.palette[1]);
}

// The number the field holds, blanks around it ignored; 0 unless it is digits alone. The
// numeric mode also lets in signs, points and exponents, which name no line.
uint64_t LineNumberOf(std::string_view field) {
  uint64_t line = 0;
  for (const char c : TrimBlanks(field)) {
    if (c < '0' || c > '9') return 0;
    line = line * 10 + static_cast<uint64_t>(c - '0');
  }
  return line;
}

}  // namespace

uint64_t GoToLineDialog(const DialogContext& ui) {
  ui.input.WaitMouseRelease();
  ui.input.MouseHide();
  ui.screen.PrintAt(kPrompt, kMessageRow, 1, ui.palette[4]);
  DrawGoToLineBox(ui);
  std::string field(kFieldWidth, ' ');
  // In the line editor's numeric mode: digits and the signs of a number alone.
  const KeyCode key = EditUntilAnswer(ui, field, 1, kFieldRow, kFieldCol);
  const uint64_t line = key == kKeyEsc || key == kRightClick ? 0 : LineNumberOf(field);
  ui.input.WaitMouseRelease();
  ui.screen.PrintAt(std::string(kPrompt.size(), ' '), kMessageRow, 1, ui.palette[4]);
  ui.input.MouseShow();
  return line;
}

}  // namespace drk
