// Fuzz target: the first bytes choose a field (its row, column, width and text), where the
// cursor starts, the options and the mode; the rest is a run of keys and clicks. EditKey alone
// must keep the field's width and its cursor inside it on every key. EditField on the scripted
// machine must end (or wait for input the script no longer holds) with a text of the field's
// width, a cursor inside the field and every cell outside the field as it was; when the run
// holds no clicks, it must hand back what EditKey gives for the same keys. Characters that only
// the plane holds (wide ones, combining marks) are typed too: a wide character's two cells must
// stay together, and the cursor never rests on its right one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "machine/scripted/scripted_machine.h"
#include "machine/unicode.h"
#include "screen/edit_field.h"
#include "screen/input.h"
#include "screen/keys.h"
#include "screen/text_rules.h"
#include "screen/video.h"

namespace {

// A broken promise: says which one, and ends the run as a finding.
[[noreturn]] void Fail(const char* promise, int line) {
  std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, line, promise);
  std::abort();
}
#define CHECK(promise) ((promise) ? void() : Fail(#promise, __LINE__))

// The keys the editor acts on, and a few it ends with.
constexpr drk::KeyCode kKeys[] = {
    drk::kKeyBackspace,
    drk::kKeyLeft,
    drk::kKeyRight,
    drk::kKeyHome,
    drk::kKeyEnd,
    drk::kKeyDelete,
    drk::kKeyInsert,
    drk::kKeyAltC,
    drk::kKeyAltR,
    drk::kKeyEnter,
    drk::kKeyEsc,
    drk::kKeyTab,
    drk::kKeyF3,
    drk::kKeyUp,
    0,
    -1,  // an extended key with scan code 1, which no table names
};

// Characters typed beside the stand-in: narrow, wide, a combining mark, an emoji.
constexpr char32_t kPlaneCharacters[] = {U'д', U'日', U'本', 0x0301, 0x1F600, U'Σ', U'ς', U'ア'};

// One step of the run: a key, or a mouse report (buttons at a cell).
struct Event {
  std::optional<drk::KeyCode> key;
  char32_t typed = 0;
  uint16_t buttons = 0;
  int row = 1;
  int col = 1;
};

// Every right half of a wide character follows its left half, every left half has its right
// one, and the cursor is on neither a right half nor past the field.
void CheckPairs(const drk::FieldState& f) {
  using namespace drk;
  auto entry = [&](size_t i) { return i < f.plane.size() ? f.plane[i] : PlaneCell{}; };
  auto standIn = [&](size_t i) { return static_cast<uint8_t>(f.cells[i]) == kPlaneStandIn; };
  for (size_t i = 0; i < f.cells.size(); ++i) {
    const bool tail = standIn(i) && entry(i).base == kPlaneWideTail;
    const bool head = standIn(i) && entry(i).base != 0 && entry(i).base != kPlaneWideTail &&
                      CellWidth(entry(i).base) == 2;
    if (tail) CHECK(i > 0 && standIn(i - 1) && CellWidth(entry(i - 1).base) == 2);
    if (head)
      CHECK(i + 1 < f.cells.size() && standIn(i + 1) && entry(i + 1).base == kPlaneWideTail);
    if (tail) CHECK(static_cast<size_t>(f.cursor) != i);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace drk;
  if (size < 5) return 0;
  const int width = 1 + data[0] % 80;
  const int row = 1 + data[1] % 25;
  const int col = 1 + data[2] % (81 - width);
  const int cursorCol = col - 2 + data[3] % (width + 4);  // a cell or two either side, too
  const uint8_t flags = data[4];
  const int numeric = (flags & 3) == 3 ? 1 : 0;
  const int upper = flags & 4 ? 1 : 0;
  const bool insert = (flags & 8) != 0;
  size_t at = 5;
  std::string text;
  while (static_cast<int>(text.size()) < width) {
    text += at < size && data[at] >= 32 ? static_cast<char>(data[at]) : ' ';
    ++at;
  }

  std::vector<Event> events;
  bool clicks = false;
  while (at < size && events.size() < 200) {
    const uint8_t op = data[at++];
    Event event;
    if (op >= 0xE8 && op < 0xF0) {
      event.key = kPlaneStandIn;
      event.typed = kPlaneCharacters[op - 0xE8];
    } else if (op < 0xF0) {
      event.key = op >= 32 ? KeyCode{op} : kKeys[op % std::size(kKeys)];
      // 0 is not a key a keyboard gives; it stands for Alt+R there.
      if (*event.key == 0) event.key = kKeyAltR;
    } else {
      clicks = true;
      event.buttons = op & 7;
      const uint8_t where = at < size ? data[at++] : 0;
      // Mostly on the field's row, now and then anywhere on the screen.
      event.row = where & 0x80 ? 1 + where % 25 : row;
      event.col = col - 1 + where % (width + 2);
      if (event.col < 1) event.col = 1;
      if (event.col > 80) event.col = 80;
    }
    events.push_back(event);
  }

  // EditKey alone, on every key, ended or not.
  // The field shows its text in capitals from the start when it takes capitals only.
  const std::string shown = upper == 1 ? UpperCase(text) : text;
  const EditOptions options{numeric == 1, upper == 1, shown};
  FieldState field{shown, std::clamp(cursorCol - col, 0, width - 1),
                   insert ? EditMode::kInsert : EditMode::kOvertype};
  std::optional<KeyCode> modelExit;
  FieldState modelField;
  for (const Event& event : events) {
    if (!event.key) continue;
    EditStep step = EditKey(field, *event.key, options, event.typed);
    CHECK(static_cast<int>(step.field.cells.size()) == width);
    CHECK(step.field.cursor >= 0 && step.field.cursor < width);
    CheckPairs(step.field);
    if (step.exit && !modelExit) {
      modelExit = step.exit;
      modelField = step.field;
    }
    field = std::move(step.field);
  }

  // EditField on the scripted machine, with the events as the script.
  ScriptedMachine machine;
  machine.idleTurnLimit = 200;  // a field waits for input by polling; keep the end quick
  machine.screen().cursorStart = insert ? 3 : 6;
  machine.screen().cursorEnd = 7;
  machine.screen().Fill('.', 0x07);
  Screen screen(machine.video());
  Input input(machine, screen);
  int16_t present = 0;
  input.MouseInit(present);
  std::vector<std::string> before;
  for (int r = 1; r <= 25; ++r) before.push_back(machine.screen().Text(r, 1, 80));
  for (const Event& event : events) {
    if (event.key) {
      machine.LaterKeyPair(event.typed != 0 ? KeyPair{kPlaneStandIn, 0, event.typed}
                                            : KeyPairFor(*event.key));
    } else {
      machine.LaterMouse(event.buttons, event.row, event.col);
    }
  }
  std::string edited = text;
  int trimmed = -1;
  KeyCode exitKey = 0;
  int rowAfter = row;
  int colAfter = col;
  int cursorAfter = cursorCol;
  bool ended = true;
  try {
    EditField(screen, input, edited, trimmed, exitKey, numeric, upper, 0x1E, 0x70, rowAfter,
              colAfter, cursorAfter);
  } catch (const ScriptExhausted&) {
    ended = false;
  }
  input.MouseHide();  // the pointer's cell shows as it is
  for (int r = 1; r <= 25; ++r) {
    const std::string now = machine.screen().Text(r, 1, 80);
    for (int c = 1; c <= 80; ++c) {
      if (r == row && c >= col && c < col + width) continue;
      CHECK(now[static_cast<size_t>(c - 1)] == before[static_cast<size_t>(r - 1)][c - 1]);
    }
  }
  if (!ended) {
    CHECK(modelExit == std::nullopt || clicks);
    return 0;
  }
  CHECK(static_cast<int>(edited.size()) == width);
  CHECK(trimmed == TrimmedLength(edited));
  CHECK(cursorAfter >= col && cursorAfter < col + width);
  CHECK(machine.screen().Text(row, col, width) == edited);
  // The plane beside the field on the screen keeps the wide characters whole, too.
  FieldState shownField{edited, cursorAfter - col, EditMode::kOvertype};
  for (int c = 0; c < width; ++c) {
    shownField.plane.push_back(
        machine.screen().plane[machine.screen().CellOffset(row, col + c) / 2]);
  }
  CheckPairs(shownField);
  for (int c = col; c < col + width; ++c) CHECK(machine.screen().Attr(row, c) == 0x1E);
  if (exitKey >= kLeftClick) {
    CHECK(clicks);
    CHECK(rowAfter >= 1 && rowAfter <= 25 && colAfter >= 1 && colAfter <= 80);
  } else {
    CHECK(rowAfter == row && colAfter == col);
  }
  if (!clicks) {
    CHECK(modelExit.has_value());
    CHECK(exitKey == *modelExit);
    CHECK(edited == modelField.cells);
    CHECK(cursorAfter == col + modelField.cursor);
  }
  return 0;
}
