#include "dialogs/show_help.h"

#include <string>

#include "screen/main_layout.h"
#include "screen/window.h"

namespace drk {
namespace {

constexpr int kTop = 4, kLeft = 10, kRight = 70;
// The box ends after the Tab line without a mouse, after the mouse diagram with one.
constexpr int kBottomWithoutMouse = 13, kBottomWithMouse = 19;

constexpr std::string_view kPrompt = "Press Any Key To Continue...";

struct HelpLine {
  int row;
  int col;
  std::string_view text;
};

// The keys; characters 24 to 27 are the four arrows.
constexpr HelpLine kKeyLines[] = {
    {5, 28, "Available Navigation Keys"},
    {7, 19, "[Page Up]   [Page Down]    [Home]   [End]"},
    {9, 18, "Up [\x18]    Down [\x19]     Right [\x1A]    Left [\x1B]"},
    {11, 21, "Right [Tab]      Left [Shift] + [Tab]"},
};

// The mouse diagram: the frame of the file window as a box (columns 24 to 55), and the way a
// press of the left button on each side and corner of it moves the view.
void DrawMouseDiagram(Screen& screen, int attr) {
  const auto edge = [](char left, char right) {
    return std::string(6, ' ') + left + std::string(30, '\xCD') + right;
  };
  screen.PrintAt("Up & Left            Up            Up & Right", 13, 18, attr);
  screen.PrintAt(edge('\xC9', '\xBB'), 14, 18, attr);
  screen.PrintAt("Left  \xBA   Press Left  Mouse Button   \xBA  Right", 15, 18, attr);
  screen.PrintAt(edge('\xC8', '\xBC'), 16, 18, attr);
  screen.PrintAt("Down & Left         Down         Down & Right", 17, 18, attr);
}

}  // namespace

void ShowHelp(const DialogContext& ui, std::string_view mouseStatus) {
  Screen& screen = ui.screen;
  Input& input = ui.input;
  const int attr = ui.palette[3];
  const bool mouse = mouseStatus != "NO";
  const int bottom = mouse ? kBottomWithMouse : kBottomWithoutMouse;

  input.MouseHide();
  screen.PrintAt(kPrompt, kMessageRow, 1, ui.palette[4]);
  if (!ui.mono)
    PaintShadow(screen, input, kTop + 1, kLeft + 2, bottom + 1, kRight + 2, kShadowAttr);
  ClearWindow(screen, kTop, kLeft, bottom, kRight, attr);
  for (const HelpLine& line : kKeyLines) screen.PrintAt(line.text, line.row, line.col, attr);
  if (mouse) DrawMouseDiagram(screen, attr);

  input.MouseShow();
  input.WaitKeyOrClick();  // any key or click closes the screen
  input.MouseHide();
  screen.PrintAt(std::string(30, ' '), kMessageRow, 1, ui.palette[4]);
  input.MouseShow();
  input.WaitMouseRelease();
}

}  // namespace drk
