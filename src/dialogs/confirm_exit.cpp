#include "dialogs/confirm_exit.h"

#include <optional>
#include <string>

#include "screen/keys.h"
#include "screen/main_layout.h"
#include "screen/text_rules.h"
#include "screen/window.h"

namespace drk {
namespace {

// The box, rows 4 to 14 and columns 10 to 70, with its shadow in the colour scheme.
constexpr int kTop = 4, kLeft = 10, kBottom = 14, kRight = 70;

// The two options on row 10 and the cells a left click chooses them by.
constexpr int kOptionRow = 10;
constexpr std::string_view kOptions = " Y - Yes           N - No ";
constexpr std::string_view kYes = " Y - Yes ";
constexpr std::string_view kNo = " N - No ";
constexpr int kYesCol = 26, kYesLastCol = 34;
constexpr int kNoCol = 44, kNoLastCol = 51;
static_assert(kYesLastCol - kYesCol + 1 == kYes.size() && kNoLastCol - kNoCol + 1 == kNo.size());

// The question keeps the title only while it is at most this long.
constexpr size_t kLongestQuestion = 42;

// The dialog's key line: Esc cancels, and Enter, drawn as its arrow from column 68, continues.
std::string DialogKeyLine() {
  std::string line = "Esc-Cancel" + std::string(57, ' ');
  line += "\x11\xC4\xC4\xD9 Continue";
  return line;
}

std::string Question(std::string_view title) {
  std::string question = "Do You Want To Exit " + std::string(title) + "?";
  if (question.size() > kLongestQuestion) question = "Do You Want To Exit ?";
  return question;
}

void PrintCentred(const DialogContext& ui, std::string_view text, int row, int attr) {
  ui.screen.PrintAt(text, row, HalfToEven(80 - static_cast<int>(text.size())), attr);
}

bool Within(const KeyOrClick& in, int row, int firstCol, int lastCol) {
  return in.row == row && in.col >= firstCol && in.col <= lastCol;
}

// The rules of the choice, the first that applies: an answer, or nothing when the choice
// moves (to Yes for Left or Right while No is chosen, to No for anything else).
std::optional<int> Answer(const KeyOrClick& in, bool& yesChosen) {
  const KeyCode key = in.key;
  const bool left = key == kLeftClick;
  if (key == kRightClick || key == kKeyEsc) return 0;
  if (key == 'Y' || key == 'y') return 1;
  if (key == 'N' || key == 'n') return 0;
  if (left && Within(in, kOptionRow, kYesCol, kYesLastCol)) return 1;
  if (left && Within(in, kOptionRow, kNoCol, kNoLastCol)) return 0;
  if (left && OnLabel(kExitLabel, in.row, in.col)) return 0;
  if ((key == kKeyLeft || key == kKeyRight) && !yesChosen) {
    yesChosen = true;
    return std::nullopt;
  }
  if (left || key == kKeyEnter) return yesChosen ? 1 : 0;
  yesChosen = false;
  return std::nullopt;
}

}  // namespace

int ConfirmExit(const DialogContext& ui, std::string_view title) {
  Screen& screen = ui.screen;
  Input& input = ui.input;
  const Palette& palette = ui.palette;

  input.MouseHide();
  screen.PrintAt(DialogKeyLine(), kKeyLineRow, 1, palette[0]);
  if (!ui.mono)
    PaintShadow(screen, input, kTop + 1, kLeft + 2, kBottom + 1, kRight + 2, kShadowAttr);
  ClearWindow(screen, kTop, kLeft, kBottom, kRight, palette[8]);
  if (ui.mono) DrawBox(screen, kTop, kLeft, kBottom, kRight, 2, palette[8]);
  PrintCentred(ui, "! Warning !", 6, palette[7]);
  PrintCentred(ui, Question(title), 8, palette[8]);
  PrintCentred(ui, "(Press [Esc] To Cancel)", 12, palette[8]);

  bool yesChosen = false;
  std::optional<int> answer;
  while (!answer) {
    // From the second pass on the pointer is still shown; a second show leaves the driver's
    // count as it is.
    screen.PrintAt(kOptions, kOptionRow, kYesCol, palette[8]);
    if (yesChosen) {
      screen.PrintAt(kYes, kOptionRow, kYesCol, palette[9]);
    } else {
      screen.PrintAt(kNo, kOptionRow, kNoCol, palette[9]);
    }
    input.MouseShow();
    answer = Answer(input.WaitKeyOrClick(), yesChosen);
  }

  input.WaitMouseRelease();
  input.MouseHide();
  screen.PrintAt(MainKeyLine(), kKeyLineRow, 1, palette[0]);
  input.MouseShow();
  return *answer;
}

}  // namespace drk
