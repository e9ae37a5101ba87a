#include "screen/edit_field.h"

#include <algorithm>
#include <cstdint>

#include "machine/cp437.h"
#include "machine/unicode.h"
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

// The field's cells on the active display page, and their plane entries beside them.
class FieldCells {
 public:
  FieldCells(Screen& screen, int row, int col, int width)
      : screen_(screen),
        first_{screen.ActivePageSegment(),
               ((int64_t{row} - 1) * screen.Columns() + (int64_t{col} - 1)) * 2},
        width_(width) {}

  void Draw(const FieldState& field, int attr) {
    VideoAddress at = first_;
    for (char c : field.cells) {
      screen_.VideoWriteWord(at, static_cast<uint16_t>((attr & 0xFF) << 8 | uint8_t(c)));
    }
    const std::span<PlaneCell> plane = screen_.PlaneCellsAt(first_, width_);
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = EntryOf(field, i);
  }

  std::string Read() {
    std::string cells(static_cast<size_t>(width_), ' ');
    VideoAddress at = first_;
    for (char& c : cells) c = static_cast<char>(screen_.VideoReadWord(at) & 0xFF);
    return cells;
  }

  // The entries beside the cells that hold the stand-in in `cells`; empty when none does.
  std::vector<PlaneCell> ReadPlane(std::string_view cells) {
    std::vector<PlaneCell> entries;
    const std::span<PlaneCell> plane = screen_.PlaneCellsAt(first_, width_);
    for (size_t i = 0; i < plane.size() && i < cells.size(); ++i) {
      if (static_cast<uint8_t>(cells[i]) != kPlaneStandIn || plane[i].base == 0) continue;
      entries.resize(cells.size());
      entries[i] = plane[i];
    }
    return entries;
  }

  // Whether the screen shows `field` as it is.
  bool Shows(const FieldState& field) {
    if (Read() != field.cells) return false;
    const std::span<PlaneCell> plane = screen_.PlaneCellsAt(first_, width_);
    for (size_t i = 0; i < plane.size(); ++i) {
      if (plane[i] != EntryOf(field, i)) return false;
    }
    return true;
  }

  void Paint(int attr) {
    VideoAddress at = first_;
    for (int i = 0; i < width_; ++i) {
      at.offset += 1;
      screen_.VideoWriteByte(at, static_cast<uint8_t>(attr));
    }
  }

 private:
  static PlaneCell EntryOf(const FieldState& field, size_t i) {
    return i < field.plane.size() ? field.plane[i] : PlaneCell{};
  }

  Screen& screen_;
  const VideoAddress first_;
  const int width_;
};

// The plane's part of the field: which cells hold a character of the plane, and the two cells
// of a wide one.
bool IsRightHalf(const FieldState& f, int i) {
  return i > 0 && i < static_cast<int>(f.plane.size()) &&
         static_cast<uint8_t>(f.cells[static_cast<size_t>(i)]) == kPlaneStandIn &&
         f.plane[static_cast<size_t>(i)].base == kPlaneWideTail;
}
bool IsLeftHalf(const FieldState& f, int i) {
  return IsRightHalf(f, i + 1);
}
// A wide character whose right half has gone (pushed out at the end).
bool IsCutWide(const FieldState& f, int i) {
  if (i < 0 || i >= static_cast<int>(f.plane.size())) return false;
  const char32_t base = f.plane[static_cast<size_t>(i)].base;
  return static_cast<uint8_t>(f.cells[static_cast<size_t>(i)]) == kPlaneStandIn && base != 0 &&
         base != kPlaneWideTail && CellWidth(base) == 2 && !IsLeftHalf(f, i);
}

void Blank(FieldState& f, int i) {
  f.cells[static_cast<size_t>(i)] = ' ';
  if (!f.plane.empty()) f.plane[static_cast<size_t>(i)] = {};
}

// Cells [at, at + count) are about to be written over: a wide character with one of its
// halves there loses the other too.
void Claim(FieldState& f, int at, int count) {
  if (IsRightHalf(f, at)) Blank(f, at - 1);
  if (IsRightHalf(f, at + count)) Blank(f, at + count);
}

// Moves the cells from `from` on one to the right; the last cell's character is lost.
void PushRight(FieldState& f, int from) {
  std::move_backward(f.cells.begin() + from, f.cells.end() - 1, f.cells.end());
  if (!f.plane.empty()) {
    std::move_backward(f.plane.begin() + from, f.plane.end() - 1, f.plane.end());
  }
  const int last = static_cast<int>(f.cells.size()) - 1;
  if (IsCutWide(f, last)) Blank(f, last);
}

// Moves the cells after `at` one to the left; a blank comes in at the end.
void PullLeft(FieldState& f, int at) {
  std::move(f.cells.begin() + at + 1, f.cells.end(), f.cells.begin() + at);
  f.cells.back() = ' ';
  if (!f.plane.empty()) {
    std::move(f.plane.begin() + at + 1, f.plane.end(), f.plane.begin() + at);
    f.plane.back() = {};
  }
}

// The cells the character at `at` takes: two for a wide one.
int CellsAt(const FieldState& f, int at) {
  return IsLeftHalf(f, at) ? 2 : 1;
}

// A combining mark joins the character before the cursor, which then shows from the plane.
EditStep JoinMark(FieldState field, char32_t mark) {
  int at = field.cursor - 1;
  if (IsRightHalf(field, at)) --at;
  if (at < 0) return {field, std::nullopt};
  field.plane.resize(field.cells.size());
  PlaneCell& cell = field.plane[static_cast<size_t>(at)];
  if (cell.base == 0) {
    cell.base = Cp437Glyph(static_cast<uint8_t>(field.cells[static_cast<size_t>(at)]));
    field.cells[static_cast<size_t>(at)] = static_cast<char>(kPlaneStandIn);
  }
  for (char32_t& slot : cell.marks) {
    if (slot == 0) {
      slot = mark;
      break;
    }
  }
  return {field, std::nullopt};
}

EditStep TypeCharacter(FieldState field, uint8_t typed, char32_t character,
                       const EditOptions& options) {
  const auto ch = static_cast<char>(typed);
  if (options.numericOnly &&
      (character != 0 || kNumericCharacters.find(ch) == std::string_view::npos)) {
    return {field, std::nullopt};
  }
  if (character != 0 && CellKindOf(character) == CellKind::kMark) {
    return JoinMark(std::move(field), character);
  }
  const int width = character != 0 && CellWidth(character) == 2 ? 2 : 1;
  const int lastCell = static_cast<int>(field.cells.size()) - 1;
  if (field.cursor + width - 1 > lastCell) return {field, std::nullopt};  // no room for both
  const char shown = options.upperCase ? UpperCaseLetter(ch) : ch;
  if (field.mode == EditMode::kInsert) {
    for (int i = 0; i < width; ++i) PushRight(field, field.cursor);
  } else {
    Claim(field, field.cursor, width);
  }
  const auto at = static_cast<size_t>(field.cursor);
  field.cells[at] = shown;
  if (character != 0) {
    field.plane.resize(field.cells.size());
    field.plane[at] = {character, {}};
    if (width == 2) {
      field.cells[at + 1] = static_cast<char>(kPlaneStandIn);
      field.plane[at + 1] = {kPlaneWideTail, {}};
    }
  } else if (!field.plane.empty()) {
    field.plane[at] = {};
  }
  if (field.cursor + width - 1 == lastCell) {
    return {field, static_cast<KeyCode>(static_cast<uint8_t>(shown))};
  }
  field.cursor += width;
  return {field, std::nullopt};
}

}  // namespace

int TrimmedLength(std::string_view cells) {
  const size_t last = cells.find_last_not_of(' ');
  return last == std::string_view::npos ? 0 : static_cast<int>(last + 1);
}

EditStep EditKey(FieldState field, KeyCode key, const EditOptions& options, char32_t typed) {
  const int lastCell = static_cast<int>(field.cells.size()) - 1;
  if (key >= 32 && key <= 255) {
    const bool standIn = key == kPlaneStandIn && typed != 0;
    return TypeCharacter(std::move(field), static_cast<uint8_t>(key), standIn ? typed : 0, options);
  }
  switch (key) {
    case kKeyBackspace: {
      if (field.cursor == 0) return {field, key};
      const int cells = IsRightHalf(field, field.cursor - 1) ? 2 : 1;
      field.cursor -= cells;
      for (int i = 0; i < cells; ++i) PullLeft(field, field.cursor);
      return {field, std::nullopt};
    }
    case kKeyLeft:
      if (field.cursor == 0) return {field, key};
      field.cursor -= IsRightHalf(field, field.cursor - 1) ? 2 : 1;
      return {field, std::nullopt};
    case kKeyRight:
      if (field.cursor + CellsAt(field, field.cursor) - 1 >= lastCell) return {field, key};
      field.cursor += CellsAt(field, field.cursor);
      return {field, std::nullopt};
    case kKeyHome:
      field.cursor = 0;
      return {field, std::nullopt};
    case kKeyEnd:
      field.cursor = std::min(TrimmedLength(field.cells), lastCell);
      if (IsRightHalf(field, field.cursor)) --field.cursor;
      return {field, std::nullopt};
    case kKeyDelete: {
      const int cells = CellsAt(field, field.cursor);
      for (int i = 0; i < cells; ++i) PullLeft(field, field.cursor);
      return {field, std::nullopt};
    }
    case kKeyInsert:
      field.mode = field.mode == EditMode::kInsert ? EditMode::kOvertype : EditMode::kInsert;
      return {field, std::nullopt};
    case kKeyAltC:
      field.cells.assign(field.cells.size(), ' ');
      field.plane.clear();
      field.cursor = 0;
      return {field, std::nullopt};
    case kKeyAltR:
      field.cells = std::string(options.original);
      field.plane.assign(options.originalPlane.begin(), options.originalPlane.end());
      if (IsRightHalf(field, field.cursor)) --field.cursor;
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
  // A wheel step reads as no key, and the loop waits again.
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
      int cell = mouse.col - col;
      if (IsRightHalf(field, cell)) --cell;  // the right half of a wide character: its left
      if (cell == field.cursor) continue;
      input.MouseHide();
      field.cursor = cell;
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
  FieldCells cells(screen, row, col, width);
  field.plane = cells.ReadPlane(field.cells);
  if (IsRightHalf(field, field.cursor)) --field.cursor;
  const std::string original = field.cells;
  const std::vector<PlaneCell> originalPlane = field.plane;
  const EditOptions options{(numericOnly & 0xFF) == 1, (upperCase & 0xFF) == 1, original,
                            originalPlane};
  cells.Draw(field, editAttr);

  std::optional<KeyOrClick> end;
  while (!end) {
    ShowMode(bios, field.mode, screen.VideoAdapterCode());
    screen.SetCursorPosition(row, col + field.cursor);
    const FieldInput in = WaitForInput(input, row, col, field);
    end = in.click;
    if (!in.key) continue;
    EditStep step = EditKey(std::move(field), *in.key, options, input.LastTyped());
    if (!cells.Shows(step.field)) cells.Draw(step.field, editAttr);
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
