#include "dialogs/search_dialog.h"

#include "screen/edit_field.h"
#include "screen/main_layout.h"
#include "screen/window.h"
#include "search/find_in_file.h"
#include "search/utf8_pattern.h"

namespace drk {

namespace {

// The box, rows 4 to 8 and columns 10 to 70 in a double line, with its shadow in the colour
// scheme.
constexpr int kTop = 4, kLeft = 10, kBottom = 8, kRight = 70;

// The input field: row 6, columns 32 to 68, inside its own single-line frame in the box.
constexpr int kFieldRow = 6;
constexpr int kFieldCol = 32;
constexpr size_t kFieldWidth = 37;
constexpr int kFieldFrameTop = kFieldRow - 1, kFieldFrameBottom = kFieldRow + 1;
constexpr int kFieldFrameLeft = kFieldCol - 1;
constexpr int kFieldFrameRight = kFieldCol + static_cast<int>(kFieldWidth);
constexpr int kLabelCol = 11;

constexpr std::string_view kPrompt = "Enter Your Search Spec Or Press Escape To Cancel...";
constexpr std::string_view kLabel = " Enter Search Spec: ";
constexpr std::string_view kNoMatchPrompt =
    "Press Any Key To Continue...                         ";  // covers the prompt
constexpr std::string_view kNoMatchLabel = "    No Match Found: ";
constexpr std::string_view kDiskError =
    "Error - Disk Error, Invalid Path, Drive, Or Filename! Press Any Key...";

void DrawSearchBox(const DialogContext& ui) {
  const int attr = ui.palette[1];
  if (!ui.mono) PaintWindow(ui.screen, kTop + 1, kLeft + 2, kBottom + 1, kRight + 2, kShadowAttr);
  ClearWindow(ui.screen, kTop, kLeft, kBottom, kRight, attr);
  DrawBox(ui.screen, kTop, kLeft, kBottom, kRight, 2, attr);
  DrawBox(ui.screen, kFieldFrameTop, kFieldFrameLeft, kFieldFrameBottom, kFieldFrameRight, 1, attr);
}

std::string TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// Edits the field until Enter, Esc or a left or right click, which it returns. Every other exit
// key (Up, Tab, the middle button, a character typed into the last cell, ...) edits on with the
// cursor back on the field's first cell.
KeyCode EditSearchSpec(const DialogContext& ui, std::string& field) {
  for (;;) {
    int trimmed = 0;
    KeyCode key = 0;
    int row = kFieldRow;
    int col = kFieldCol;
    int cursorCol = kFieldCol;
    ui.input.MouseShow();
    EditField(ui.screen, ui.input, field, trimmed, key, 0, 0, ui.palette[1], ui.palette[1], row,
              col, cursorCol);
    ui.input.MouseHide();
    if (key == kKeyEnter || key == kKeyEsc || key == kLeftClick || key == kRightClick) return key;
  }
}

// A UTF-8 text file is searched for the field's characters, a PC file for their bytes. A
// character that code page 437 has no byte for cannot be in a PC file: nothing is found.
int64_t Find(DosFiles& files, std::string_view fileName, SearchState& search, int64_t start) {
  const std::u32string characters = Utf8Characters(search.SearchPattern);
  if (search.Encoding == TextEncoding::kUtf8) {
    return FindInUtf8File(files, fileName, characters, start, search.SearchBufferSize,
                          search.LinesPassed);
  }
  const std::optional<std::string> bytes = Cp437Bytes(characters);
  if (!bytes) return 0;
  return FindInFile(files, fileName, *bytes, start, search.SearchBufferSize, search.LinesPassed);
}

// The plane entries beside the field's cells, for the editor to take up with them.
void PutFieldPlane(const DialogContext& ui, const std::vector<PlaneCell>& plane) {
  const std::span<PlaneCell> entries =
      ui.screen.PlaneCellsAt(ui.screen.CellAddress(kFieldRow, kFieldCol), kFieldWidth);
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i] = i < plane.size() ? plane[i] : PlaneCell{};
  }
}

void ShowNoMatch(const DialogContext& ui, SearchState& search) {
  ui.screen.PrintAt(kNoMatchPrompt, kMessageRow, 1, ui.palette[4]);
  DrawSearchBox(ui);
  ui.screen.PrintAt(kNoMatchLabel, kFieldRow, kLabelCol, ui.palette[1]);
  ui.screen.PrintTextAt(search.SearchPattern, kFieldRow, kFieldCol, ui.palette[1]);
  ui.input.MouseShow();
  ui.input.WaitKeyOrClick();
  ui.input.MouseHide();
  search.LastFoundOffset = 0;
  search.SearchSpec.clear();
}

void ShowDiskError(const DialogContext& ui) {
  ui.screen.PrintAt(kDiskError, kMessageRow, 1, ui.palette[4]);
  ui.input.WaitKeyOrClick();  // the pointer stays hidden
  ui.screen.PrintAt(std::string(79, ' '), kMessageRow, 1, ui.palette[0]);
}

void CloseSearch(const DialogContext& ui) {
  ui.input.WaitMouseRelease();
  ui.screen.PrintAt(std::string(60, ' '), kMessageRow, 1, ui.palette[4]);
  ui.input.MouseShow();
}

}  // namespace

bool SearchDialog(const DialogContext& ui, DosFiles& files, std::string_view fileName,
                  SearchState& search) {
  ui.input.WaitMouseRelease();
  ui.input.MouseHide();
  ui.screen.PrintAt(kPrompt, kMessageRow, 1, ui.palette[4]);
  DrawSearchBox(ui);
  ui.screen.PrintAt(kLabel, kFieldRow, kLabelCol, ui.palette[1]);

  // The field holds characters as the screen does: its cells, and the plane beside them.
  const TextCells spec = CellsOfText(search.SearchSpec);
  std::string field = spec.bytes;
  field.resize(kFieldWidth, ' ');
  PutFieldPlane(ui, spec.plane);
  const KeyCode key = EditSearchSpec(ui, field);
  if (key == kKeyEsc || key == kRightClick || TrimmedLength(field) == 0) {
    CloseSearch(ui);
    return true;
  }

  search.SearchPattern =
      TrimBlanks(ui.screen.ReadScreenCharacters(kFieldRow, kFieldCol, kFieldWidth).text);
  // The same text again (byte for byte, so a change of case is a new text) goes on after the
  // last match, and once more from the start when nothing follows it.
  int64_t start = search.SearchPattern == search.SearchSpec ? search.LastFoundOffset + 1 : 1;
  search.SearchSpec = search.SearchPattern;
  int64_t found = Find(files, fileName, search, start);
  if (found == 0 && start > 1) {
    start = 1;
    found = Find(files, fileName, search, start);
  }
  search.FoundOffset = search.LastFoundOffset = found;

  if (found == 0) ShowNoMatch(ui, search);
  if (found < 0) ShowDiskError(ui);
  CloseSearch(ui);
  return found <= 0;
}

}  // namespace drk
