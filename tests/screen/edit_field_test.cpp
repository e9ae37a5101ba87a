#include "screen/edit_field.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "machine/cp437.h"
#include "machine/scripted/scripted_machine.h"

namespace drk {
namespace {

constexpr EditMode O = EditMode::kOvertype;
constexpr EditMode I = EditMode::kInsert;

// The key table: a field, a run of keys, and the field after them with the key that ended the
// editing, if one did. `original` is the text as drawn at entry, which Alt+R brings back.
TEST(EditKey, TheKeyTable) {
  struct Case {
    const char* what;
    std::string cells;
    int cursor;
    EditMode mode;
    std::vector<KeyCode> keys;
    std::string cellsAfter;
    int cursorAfter;
    EditMode modeAfter;
    std::optional<KeyCode> exit;
    bool numeric = false;
    bool upper = false;
  };
  const Case cases[] = {
      {"overtype", "abcd", 1, O, {'x'}, "axcd", 2, O, {}},
      {"typing into the last cell ends", "abcd", 3, O, {'x'}, "abcx", 3, O, 'x'},
      {"insert pushes the last out", "abcd", 1, I, {'x', 'y'}, "axyb", 3, I, {}},
      {"insert on the last cell", "abcd", 3, I, {'x'}, "abcx", 3, I, 'x'},
      {"a blank and bytes above 127",
       "abcd",
       0,
       O,
       {' ', 0x82, 255},
       " \x82\xFF"
       "d",
       3,
       O,
       {}},
      {"Backspace on the first cell", "abcd", 0, O, {kKeyBackspace}, "abcd", 0, O, kKeyBackspace},
      {"Backspace", "abcd", 2, O, {kKeyBackspace}, "acd ", 1, O, {}},
      {"Left on the first cell", "abcd", 0, O, {kKeyLeft}, "abcd", 0, O, kKeyLeft},
      {"Left", "abcd", 2, O, {kKeyLeft}, "abcd", 1, O, {}},
      {"Right on the last cell", "abcd", 3, O, {kKeyRight}, "abcd", 3, O, kKeyRight},
      {"Right", "abcd", 2, O, {kKeyRight}, "abcd", 3, O, {}},
      {"Home", "abcd", 3, O, {kKeyHome}, "abcd", 0, O, {}},
      {"End on a partial field", "ab  ", 0, O, {kKeyEnd}, "ab  ", 2, O, {}},
      {"End on a full field", "abcd", 0, O, {kKeyEnd}, "abcd", 3, O, {}},
      {"End on a blank field", "    ", 3, O, {kKeyEnd}, "    ", 0, O, {}},
      {"End after an inner blank", "a c ", 0, O, {kKeyEnd}, "a c ", 3, O, {}},
      {"Delete", "abcd", 1, O, {kKeyDelete}, "acd ", 1, O, {}},
      {"Delete on the last cell", "abcd", 3, O, {kKeyDelete}, "abc ", 3, O, {}},
      {"Insert switches", "abcd", 1, O, {kKeyInsert, 'x'}, "axbc", 2, I, {}},
      {"Insert switches back", "abcd", 1, I, {kKeyInsert, 'x'}, "axcd", 2, O, {}},
      {"Alt+C clears", "abcd", 2, O, {kKeyAltC}, "    ", 0, O, {}},
      {"Alt+C then Alt+R", "abcd", 2, O, {kKeyAltC, kKeyAltR}, "wxyz", 0, O, {}},
      {"Alt+R keeps the cursor", "abcd", 2, O, {kKeyAltR}, "wxyz", 2, O, {}},
      {"Enter", "abcd", 1, O, {kKeyEnter}, "abcd", 1, O, kKeyEnter},
      {"Esc", "abcd", 1, O, {kKeyEsc}, "abcd", 1, O, kKeyEsc},
      {"Tab", "abcd", 1, O, {kKeyTab}, "abcd", 1, O, kKeyTab},
      {"Ctrl+A", "abcd", 1, O, {1}, "abcd", 1, O, 1},
      {"Up", "abcd", 1, O, {kKeyUp}, "abcd", 1, O, kKeyUp},
      {"F1", "abcd", 1, O, {kKeyF1}, "abcd", 1, O, kKeyF1},
      {"no character and no scan code", "abcd", 1, O, {0}, "abcd", 1, O, 0},
      {"numeric: x is ignored", "    ", 0, O, {'x', '5', 'e', '-'}, "5e- ", 3, O, {}, true},
      {"numeric: + . E", "    ", 0, O, {'+', '.', 'E', 'a'}, "+.E ", 3, O, {}, true},
      {"upper case", "    ", 0, O, {'a', '1', 'z'}, "A1Z ", 3, O, {}, false, true},
      {"upper case ends with the code as written",
       "    ",
       3,
       O,
       {'q'},
       "   Q",
       3,
       O,
       'Q',
       false,
       true},
      {"numeric and upper case: e shows as E",
       "    ",
       0,
       O,
       {'e', 'x'},
       "E   ",
       1,
       O,
       {},
       true,
       true},
  };
  for (const Case& c : cases) {
    const EditOptions options{c.numeric, c.upper, "wxyz"};
    EditStep step{{c.cells, c.cursor, c.mode}, std::nullopt};
    for (KeyCode key : c.keys) {
      ASSERT_FALSE(step.exit) << c.what << ": ended before its last key";
      step = EditKey(step.field, key, options);
    }
    EXPECT_EQ(step.field.cells, c.cellsAfter) << c.what;
    EXPECT_EQ(step.field.cursor, c.cursorAfter) << c.what;
    EXPECT_EQ(step.field.mode, c.modeAfter) << c.what;
    EXPECT_EQ(step.exit, c.exit) << c.what;
  }
}

// The editor on the screen, with the keyboard and the mouse of the scripted machine.
class LineEditor : public ::testing::Test {
 protected:
  LineEditor() {
    machine.screen().Fill(' ', 0x07);
    int16_t present = 0;
    input.MouseInit(present);
  }

  // Edits `text` in a field at row 6, column 32; the script queues the input. False when the
  // script ran out while the editor still waited.
  bool Edit(const std::function<void()>& script, int startCol = 32, int numeric = 0,
            int upper = 0) {
    script();
    row = 6;
    col = 32;
    cursorCol = startCol;
    try {
      EditField(screen, input, text, trimmed, exitKey, numeric, upper, 0x1E, 0x70, row, col,
                cursorCol);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }
  void Type(std::string_view keys) {
    for (char c : keys) machine.LaterKey(static_cast<uint8_t>(c));
  }

  ScriptedMachine machine;
  Screen screen{machine.video()};
  Input input{machine, screen};
  std::string text = "ab      ";
  int trimmed = -1;
  KeyCode exitKey = -1;
  int row = 6;
  int col = 32;
  int cursorCol = 32;
};

TEST_F(LineEditor, EditsInPlaceAndHandsBackWhatTheFieldShows) {
  machine.screen().cursorStart = 0x26;  // hidden, as the viewer keeps it: overtype
  machine.screen().cursorEnd = 7;
  const int pointer = machine.pointer().pointerLevel;
  ASSERT_FALSE(Edit([&] { Type("x"); }, 34));
  EXPECT_EQ(machine.screen().Text(6, 32, 8), "abx     ");
  EXPECT_EQ(machine.screen().Attr(6, 39), 0x70);  // the edit attribute while editing
  EXPECT_EQ(machine.screen().Attr(6, 40), 0x07);  // nothing beyond the field
  EXPECT_EQ(machine.screen().cursorStart, 6);     // the overtype shape, shown
  EXPECT_EQ(machine.screen().cursorEnd, 7);
  EXPECT_EQ(machine.screen().cursorPositions[0], 5);   // row 6
  EXPECT_EQ(machine.screen().cursorPositions[1], 34);  // the cell after the x

  machine.screen().cursorStart = 0x26;
  ASSERT_TRUE(Edit(
      [&] {
        Type("x");
        machine.LaterKey(kKeyEnter);
      },
      34));
  EXPECT_EQ(text, "abx     ");
  EXPECT_EQ(trimmed, 3);
  EXPECT_EQ(exitKey, kKeyEnter);
  EXPECT_EQ(cursorCol, 35);
  EXPECT_EQ(row, 6);
  EXPECT_EQ(col, 32);
  EXPECT_EQ(machine.screen().Attr(6, 32), 0x1E);  // every cell in the exit attribute
  EXPECT_EQ(machine.screen().Attr(6, 39), 0x1E);
  EXPECT_EQ(machine.screen().cursorStart, 0x26);       // the shape as it was
  EXPECT_EQ(machine.pointer().pointerLevel, pointer);  // hidden at entry, shown at the end
}

TEST_F(LineEditor, CursorStartsInsideTheFieldAndShowsTheMode) {
  const struct {
    int adapter;
    uint8_t start, end;  // the shape at entry
    int startCol;
    uint8_t editStart, editEnd;
    int cell;
  } cases[] = {
      {7, 6, 7, 10, 6, 7, 0},      // overtype; a column left of the field: the first cell
      {7, 3, 7, 90, 3, 7, 7},      // insert (4 lines or more); right of it: the last cell
      {7, 0x26, 7, 33, 6, 7, 1},   // hidden: overtype
      {1, 11, 12, 32, 12, 13, 0},  // a monochrome adapter: 14 lines to the cell
      {2, 6, 13, 32, 6, 13, 0},    // a Hercules card, insert
  };
  for (const auto& c : cases) {
    ScriptedMachine m;
    m.screen().adapter = AdapterProfileFor(c.adapter);
    m.screen().cursorStart = c.start;
    m.screen().cursorEnd = c.end;
    Screen s(m.video());
    Input in(m, s);
    int16_t present = 0;
    in.MouseInit(present);
    int r = 6, k = 32, cursor = c.startCol, length = 0;
    KeyCode key = 0;
    std::string field(8, ' ');
    EXPECT_THROW(EditField(s, in, field, length, key, 0, 0, 7, 0x70, r, k, cursor),
                 ScriptExhausted);
    EXPECT_EQ(m.screen().cursorStart, c.editStart) << c.adapter << " " << int(c.start);
    EXPECT_EQ(m.screen().cursorEnd, c.editEnd) << c.adapter << " " << int(c.start);
    EXPECT_EQ(m.screen().cursorPositions[1], 31 + c.cell) << c.adapter << " " << int(c.start);
  }
}

TEST_F(LineEditor, TheMouseMovesTheCursorOrEndsTheEditing) {
  // A left click inside the field moves the cursor there; holding it on that cell does nothing
  // more; two buttons together do nothing at all.
  ASSERT_TRUE(Edit([&] {
    machine.LaterMouse(kLeftButton, 6, 36);
    machine.LaterMouse(kLeftButton, 6, 36);
    machine.LaterMouse(kLeftButton | kRightButton, 6, 10);
    machine.LaterMouse(0, 6, 10);
    Type("Q");
    machine.LaterKey(kKeyEsc);
  }));
  EXPECT_EQ(text, "ab  Q   ");
  EXPECT_EQ(exitKey, kKeyEsc);
  EXPECT_EQ(cursorCol, 37);

  const struct {
    const char* what;
    uint16_t buttons;
    int row, col;
    KeyCode code;
  } ends[] = {
      {"left, on the field's row left of it", kLeftButton, 6, 31, kLeftClick},
      {"left, on the field's row right of it", kLeftButton, 6, 40, kLeftClick},
      {"left, above the field", kLeftButton, 5, 33, kLeftClick},
      {"right, inside the field", kRightButton, 6, 33, kRightClick},
      {"middle, anywhere", kMiddleButton, 20, 70, kMiddleClick},
  };
  for (const auto& c : ends) {
    ASSERT_TRUE(Edit([&] { machine.LaterMouse(c.buttons, c.row, c.col); }, 33)) << c.what;
    EXPECT_EQ(exitKey, c.code) << c.what;
    EXPECT_EQ(row, c.row) << c.what;
    EXPECT_EQ(col, c.col) << c.what;
    EXPECT_EQ(cursorCol, 33) << c.what;  // the cursor's column in the field, not the click's
    EXPECT_EQ(text, "ab  Q   ") << c.what;
  }
}

// The wheel has nothing to scroll in the field: its steps neither move the cursor nor end the
// editing, as Up and Down would.
TEST_F(LineEditor, WheelStepsChangeNothing) {
  ASSERT_TRUE(Edit(
      [&] {
        machine.LaterKeyPair({0, kScanWheelDown});
        machine.LaterKeyPair({0, kScanWheelUp});
        Type("Q");
        machine.LaterKey(kKeyEnter);
      },
      33));
  EXPECT_EQ(text, "aQ      ");
  EXPECT_EQ(exitKey, kKeyEnter);
  EXPECT_EQ(cursorCol, 34);
}

TEST_F(LineEditor, KeyboardAloneWithoutAMouseDriver) {
  machine.pointer().installed = false;
  int16_t present = 0;
  input.MouseInit(present);
  machine.LaterMouse(kLeftButton, 6, 40);  // no driver: never seen
  ASSERT_TRUE(Edit(
      [&] {
        Type("12x");
        machine.LaterKey(kKeyEnd);
        machine.LaterKey(kKeyBackspace);
        machine.LaterKey(kKeyEnter);
      },
      32, 1, 0));
  EXPECT_EQ(text, "1       ");  // numeric only: the x was ignored, Backspace took the 2
  EXPECT_EQ(trimmed, 1);
  EXPECT_EQ(exitKey, kKeyEnter);
  EXPECT_EQ(machine.pointer().shows, 0);
}

TEST_F(LineEditor, AnEmptyTextReturnsAtOnceAndWritesNothing) {
  text.clear();
  machine.LaterKey('x');
  const uint8_t start = machine.screen().cursorStart;
  ASSERT_TRUE(Edit([] {}));
  EXPECT_EQ(trimmed, -1);
  EXPECT_EQ(exitKey, -1);
  EXPECT_EQ(cursorCol, 32);
  EXPECT_FALSE(machine.ScriptDone());  // nothing was read
  EXPECT_EQ(machine.screen().cursorStart, start);
}

TEST_F(LineEditor, UpperCaseShowsTheTextFoldedAndAltRBringsItBack) {
  text = "mixed Up";
  ASSERT_TRUE(Edit(
      [&] {
        machine.LaterKey(kKeyAltC);
        Type("zz");
        machine.LaterKey(kKeyAltR);
        machine.LaterKey(kKeyTab);
      },
      32, 0, 1));
  EXPECT_EQ(text, "MIXED UP");
  EXPECT_EQ(exitKey, kKeyTab);
  EXPECT_EQ(cursorCol, 34);
}

}  // namespace
}  // namespace drk

namespace drk {
namespace {

// A key as the keyboard gives it: a character of code page 437 or another key, or a character
// that only the plane holds.
struct TypedKey {
  KeyCode key;
  char32_t typed = 0;
};
TypedKey Plane(char32_t c) {
  return {kPlaneStandIn, c};
}

// The characters a field shows, one each ("." a blank cell), with "|" before the cursor's cell.
std::string Shown(const FieldState& f) {
  std::string out;
  for (size_t i = 0; i < f.cells.size(); ++i) {
    if (static_cast<int>(i) == f.cursor) out += '|';
    const PlaneCell entry = i < f.plane.size() ? f.plane[i] : PlaneCell{};
    if (static_cast<uint8_t>(f.cells[i]) != kPlaneStandIn || entry.base == 0) {
      out += f.cells[i] == ' ' ? '.' : f.cells[i];
    } else if (entry.base != kPlaneWideTail) {
      AppendUtf8(out, entry.base);
      for (char32_t mark : entry.marks) {
        if (mark != 0) AppendUtf8(out, mark);
      }
    }
  }
  return out;
}

// The editor's keys on characters of the plane: each case types its keys into a field of six
// blanks and shows the field after them.
TEST(EditKey, CharactersOfThePlaneMoveWithTheText) {
  const TypedKey left{kKeyLeft}, right{kKeyRight}, home{kKeyHome}, end{kKeyEnd}, bs{kKeyBackspace},
      del{kKeyDelete}, ins{kKeyInsert}, altR{kKeyAltR}, altC{kKeyAltC};
  const struct {
    const char* what;
    std::vector<TypedKey> keys;
    std::string shown;
  } cases[] = {
      {"typed", {Plane(U'д'), {'a'}, Plane(U'日')}, "дa日|.."},
      {"a wide one takes two cells", {Plane(U'日'), Plane(U'本')}, "日本|.."},
      {"Left and Right step over both halves",
       {Plane(U'日'), Plane(U'本'), left, left, right},
       "日|本.."},
      {"Backspace takes both halves", {{'a'}, Plane(U'日'), {'b'}, left, bs}, "a|b...."},
      {"Delete takes both halves", {Plane(U'日'), {'b'}, home, del}, "|b....."},
      {"insert pushes them right", {{'a'}, {'b'}, home, ins, Plane(U'日')}, "日|ab.."},
      {"a wide one pushed half out at the end goes",
       {{'a'}, {'b'}, {'c'}, {'d'}, Plane(U'日'), home, ins, {'x'}},
       "x|abcd."},
      {"typing over half of a wide one blanks its other half",
       {Plane(U'日'), Plane(U'本'), home, right, {'x'}},
       "日x|..."},
      {"a combining mark joins the character before it",
       {{'e'}, Plane(0x301), Plane(U'д')},
       "e\u0301д|...."},
      {"End stops before the blanks", {Plane(U'日'), {'z'}, home, end}, "日z|..."},
      {"Alt+C clears", {Plane(U'日'), altC}, "|......"},
      {"Alt+R brings back what was drawn", {Plane(U'日'), altR}, "..|...."},
      {"no room for a wide one in the last cell",
       {{'a'}, {'b'}, {'c'}, {'d'}, {'e'}, Plane(U'日')},
       "abcde|."},
  };
  for (const auto& c : cases) {
    const EditOptions options{false, false, "      "};
    EditStep step{{"      ", 0, EditMode::kOvertype}, std::nullopt};
    for (const TypedKey& k : c.keys) step = EditKey(step.field, k.key, options, k.typed);
    EXPECT_EQ(Shown(step.field), c.shown) << c.what;
  }
}

}  // namespace
}  // namespace drk
