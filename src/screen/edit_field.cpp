#include "screen/edit_field.h"

#include <algorithm>
#include <cstdint>

#include "screen/text_rules.h"

namespace drk {

namespace {

constexpr std::string_view kNumericCharacters = "0123456789-+.Ee";

// The hardware cursor's scan lines for a mode: a monochrome adapter or a Hercules card has a
// cell of 14 lines, every other adapter one of 8.
void ShowMode(VideoBios& bios, EditMode mode, uint16_t adapterCode) {
  const bool fourteenLines = adapterCode == kAdapterMonochrome || adapterCode == kAdapterHercules;
  if (mode == EditMode::kInsert) {
    bios.SetCursorShape(fourteenLines ? 6 : 3, fourteenLines ? 13 : 7);
  } else {
    bios.SetCursorShape(fourteenLines ? 12 : 6, fourteenLines ? 13 : 7);
  }
}

// The field's cells on the active display page.
class FieldCells {
 public:
  FieldCells(Screen& screen, int row, int col, int width)
      : screen_(screen),
        first_{screen.ActivePageSegment(),
               ((int64_t{row} - 1) * screen.Columns() + (int64_t{col} - 1)) * 2},
        width_(width) {}

  void Draw(std::string_view cells, int attr) {
    VideoAddress at = first_;
    for (char c : cells) {
      screen_.VideoWriteWord(at, static_cast<uint16_t>((attr & 0xFF) << 8 | uint8_t(c)));
    }
  }

  std::string Read() {
    std::string cells(static_cast<size_t>(width_), ' ');
    VideoAddress at = first_;
    for (char& c : cells) c = static_cast<char>(screen_.VideoReadWord(at) & 0xFF);
    return cells;
  }

  void Paint(int attr) {
    VideoAddress at = first_;
    for (int i = 0; i < width_; ++i) {
      at.offset += 1;
      screen_.VideoWriteByte(at, static_cast<uint8_t>(attr));
    }
  }

 private:
  Screen& screen_;
  const VideoAddress first_;
  const int width_;
};

// Moves the cells from `from` on one to the right; the last cell's character is lost.
void PushRight(std::string& cells, int from) {
  std::move_backward(cells.begin() + from, cells.end() - 1, cells.end());
}

// Moves the cells after `at` one to the left; a blank comes in at the end.
void PullLeft(std::string& cells, int at) {
  std::move(cells.begin() + at + 1, cells.end(), cells.begin() + at);
  cells.back() = ' ';
}

EditStep TypeCharacter(FieldState field, uint8_t typed, const EditOptions& options) {
  const auto ch = static_cast<char>(typed);
  if (options.numericOnly && kNumericCharacters.find(ch) == std::string_view::npos) {
    return {field, std::nullopt};
  }
  const char shown = options.upperCase ? UpperCaseLetter(ch) : ch;
  if (field.mode == EditMode::kInsert) PushRight(field.cells, field.cursor);
  field.cells[static_cast<size_t>(field.cursor)] = shown;
  if (field.cursor == static_cast<int>(field.cells.size()) - 1) {
    return {field, static_cast<KeyCode>(static_cast<uint8_t>(shown))};
  }
  ++field.cursor;
  return {field, std::nullopt};
}

}  // namespace

int TrimmedLength(std::string_view cells) {
  const size_t last = cells.find_last_not_of(' ');
  return last == std::string_view::npos ? 0 : static_cast<int>(last + 1);
}

EditStep EditKey(FieldState field, KeyCode key, const EditOptions& options) {
  const int lastCell = static_cast<int>(field.cells.size()) - 1;
  if (key >= 32 && key <= 255) return TypeCharacter(field, static_cast<uint8_t>(key), options);
  switch (key) {
    case kKeyBackspace:
      if (field.cursor == 0) return {field, key};
      --field.cursor;
      PullLeft(field.cells, field.cursor);
      return {field, std::nullopt};
    case kKeyLeft:
      if (field.cursor == 0) return {field, key};
      --field.cursor;
      return {field, std::nullopt};
    case kKeyRight:
      if (field.cursor == lastCell) return {field, key};
      ++field.cursor;
      return {field, std::nullopt};
    case kKeyHome:
      field.cursor = 0;
      return {field, std::nullopt};
    case kKeyEnd:
      field.cursor = std::min(TrimmedLength(field.cells), lastCell);
      return {field, std::nullopt};
    case kKeyDelete:
      PullLeft(field.cells, field.cursor);
      return {field, std::nullopt};
    case kKeyInsert:
      field.mode = field.mode == EditMode::kInsert ? EditMode::kOvertype : EditMode::kInsert;
      return {field, std::nullopt};
    case kKeyAltC:
      field.cells.assign(field.cells.size(), ' ');
      field.cursor = 0;
      return {field, std::nullopt};
    case kKeyAltR:
      field.cells = std::string(options.original);
      return {field, std::nullopt};
    default:  // the other control characters and the other extended keys
      return {field, key};
  }
}

namespace {

// One wait for input in the editing loop: a key, or a click that ends the editing (with its
// cell), or neither when a left click inside the field has moved the cursor there. The pointer
// shows while the wait polls, and is hidden again when it returns.
struct FieldInput {
  std::optional<KeyCode> key;
  std::optional<KeyOrClick> click;
};

FieldInput WaitForInput(Input& input, int row, int col, FieldState& field) {
  if (input.MousePresent() == 0) return {input.ReadKey(), std::nullopt};
  const int width = static_cast<int>(field.cells.size());
  input.MouseShow();
  for (;;) {
    if (input.KeyWaiting()) {
      input.MouseHide();
      return {input.ReadKey(), std::nullopt};
    }
    const MouseState mouse = input.GetMouseState();
    const KeyCode click = ClickCodeFor(mouse.buttons);
    if (click == 0) continue;
    const bool inField = mouse.row == row && mouse.col >= col && mouse.col < col + width;
    if (click == kLeftClick && inField) {
      // Holding the button and moving along the field drags the cursor with it.
      if (mouse.col - col == field.cursor) continue;
      input.MouseHide();
      field.cursor = mouse.col - col;
      return {};
    }
    input.MouseHide();
    return {std::nullopt, KeyOrClick{click, mouse.row, mouse.col}};
  }
}

}  // namespace

void EditField(Screen& screen, Input& input, std::string& text, int& trimmedLength,
               KeyCode& exitKey, int numericOnly, int upperCase, int exitAttr, int editAttr,
               int& row, int& col, int& cursorCol) {
  input.MouseHide();
  input.UpdateMouseCellSize();
  VideoBios& bios = screen.bios();
  const CursorInfo kept = bios.ReadCursor(bios.GetVideoMode().activePage);
  if (text.empty()) {
    input.MouseShow();
    bios.SetCursorShape(kept.startLine, kept.endLine);
    return;
  }

  const int width = static_cast<int>(text.size());
  const EditMode startMode =
      kept.endLine - kept.startLine >= 4 ? EditMode::kInsert : EditMode::kOvertype;
  FieldState field{(upperCase & 0xFF) == 1 ? UpperCase(text) : text,
                   std::clamp(cursorCol - col, 0, width - 1), startMode};
  const std::string original = field.cells;
  const EditOptions options{(numericOnly & 0xFF) == 1, (upperCase & 0xFF) == 1, original};
  FieldCells cells(screen, row, col, width);
  cells.Draw(field.cells, editAttr);

  std::optional<KeyOrClick> end;
  while (!end) {
    ShowMode(bios, field.mode, screen.VideoAdapterCode());
    screen.SetCursorPosition(row, col + field.cursor);
    const FieldInput in = WaitForInput(input, row, col, field);
    end = in.click;
    if (!in.key) continue;
    EditStep step = EditKey(std::move(field), *in.key, options);
    if (step.field.cells != cells.Read()) cells.Draw(step.field.cells, editAttr);
    field = std::move(step.field);
    if (step.exit) end = KeyOrClick{*step.exit};
  }

  cursorCol = col + field.cursor;
  exitKey = end->key;
  text = cells.Read();
  trimmedLength = TrimmedLength(text);
  cells.Paint(exitAttr);
  input.MouseShow();
  bios.SetCursorShape(kept.startLine, kept.endLine);
  if (end->key >= kLeftClick) {
    row = end->row;
    col = end->col;
  }
}

}  // namespace drk
