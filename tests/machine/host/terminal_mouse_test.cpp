/*
 * Checks how terminal mouse events become button and pointer reports for the 80 x 25 screen. Each
 * case applies all its events to a new MouseTracker, which is told the terminal's size with every
 * event, and then drains the reports into text. One table uses a terminal the size of the screen,
 * the other a larger one where the screen is centred.
 */
#include "machine/host/terminal_mouse.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace drk {
namespace {

using Kind = MouseEvent::Kind;

// The position is a 0-based cell of the terminal, not of the screen; the tracker converts it.
MouseEvent Press(uint8_t button, uint16_t col, uint16_t row) {
  return {Kind::kPress, button, col, row};
}
MouseEvent Release(uint8_t button, uint16_t col, uint16_t row) {
  return {Kind::kRelease, button, col, row};
}
// Here the button argument is the set of buttons held during the move: 0 releases all of them, and
// a held button whose press was never seen counts as pressed.
MouseEvent Motion(uint8_t button, uint16_t col, uint16_t row) {
  return {Kind::kMotion, button, col, row};
}

// What the driver's state calls hand out after `events`: each queued change of the buttons,
// then the live state, as "buttons@col,row" in cells.
std::string Reports(const std::vector<MouseEvent>& events, TerminalSize size = {80, 25}) {
  MouseTracker mouse;
  for (const MouseEvent& event : events) mouse.Apply(event, size);
  std::string text;
  char item[32];
  // changed() is asked before Take(), so after the last queued change the loop runs once more for
  // the live state. A click therefore gives three reports: down, up, and the current state.
  for (bool more = true; more;) {
    more = mouse.changed();
    const MouseReport report = mouse.Take();
    // Reports are in mouse units, so dividing gives back the cell.
    std::snprintf(item, sizeof item, "%s%u@%u,%u", text.empty() ? "" : " ", report.buttons,
                  report.x / kMouseUnitsPerCell, report.y / kMouseUnitsPerCell);
    text += item;
  }
  return text;
}

TEST(MouseTracker, ButtonsArePressedOnTheScreenOnly) {
  // Positions beyond the screen are clamped to its edge, so row 27 reads as 24. A press out there
  // stays unreported even when dragged in, until its release; a queued change keeps the position
  // it happened at.
  const struct {
    const char* name;
    std::vector<MouseEvent> events;
    const char* reports;
  } cases[] = {
      {"click on the bottom row",
       {Press(kLeftButton, 2, 24), Release(kLeftButton, 2, 24)},
       "1@2,24 0@2,24 0@2,24"},
      {"press below the screen", {Press(kLeftButton, 2, 27)}, "0@2,24"},
      {"press right of the screen", {Press(kLeftButton, 85, 10)}, "0@79,10"},
      {"release below the screen ends a press",
       {Press(kLeftButton, 2, 20), Release(kLeftButton, 2, 27)},
       "1@2,20 0@2,24 0@2,24"},
      {"drag from below onto the screen",
       {Press(kLeftButton, 2, 27), Motion(kLeftButton, 2, 24)},
       "0@2,24"},
      {"drag from the screen beyond it",
       {Press(kLeftButton, 2, 20), Motion(kLeftButton, 2, 27)},
       "1@2,20 1@2,24"},
      {"a new press after a release beyond",
       {Press(kLeftButton, 2, 27), Release(kLeftButton, 2, 27), Motion(kLeftButton, 2, 24)},
       "1@2,24 1@2,24"},
      {"press on the screen while another is down beyond",
       {Press(kRightButton, 90, 5), Press(kLeftButton, 3, 5)},
       "1@3,5 1@3,5"},
      {"drag whose press was lost", {Motion(kLeftButton, 5, 5)}, "1@5,5 1@5,5"},
      {"motion without buttons clears all",
       {Press(kLeftButton, 5, 5), Press(kRightButton, 5, 5), Motion(0, 6, 5)},
       "1@5,5 3@5,5 0@6,5 0@6,5"},
      {"pointer stays at the corner", {Motion(0, 99, 29)}, "0@79,24"},
  };
  for (const auto& c : cases) EXPECT_EQ(Reports(c.events), c.reports) << c.name;
}

// On 132 x 50 the screen's top left cell is the terminal's (26, 12), 0-based; every margin is
// beyond the screen, and a press there is no press on it.
TEST(MouseTracker, ACentredScreenTakesPressesInsideItOnly) {
  // The margins are (132 - 80) / 2 = 26 columns and (50 - 25) / 2 = 12 rows, rounded down, so the
  // screen covers columns 26 to 105 and rows 12 to 36. Terminal cell (30, 15) is screen cell (4,
  // 3).
  const struct {
    const char* name;
    std::vector<MouseEvent> events;
    const char* reports;
  } cases[] = {
      {"click on the top left cell",
       {Press(kLeftButton, 26, 12), Release(kLeftButton, 26, 12)},
       "1@0,0 0@0,0 0@0,0"},
      {"click on the bottom right cell", {Press(kLeftButton, 105, 36)}, "1@79,24 1@79,24"},
      {"press in the left margin", {Press(kLeftButton, 25, 20)}, "0@0,8"},
      {"press in the top margin", {Press(kLeftButton, 30, 11)}, "0@4,0"},
      {"press in the right margin", {Press(kLeftButton, 106, 20)}, "0@79,8"},
      {"press in the bottom margin", {Press(kLeftButton, 30, 37)}, "0@4,24"},
      {"drag from the margin onto the screen",
       {Press(kLeftButton, 0, 0), Motion(kLeftButton, 30, 15)},
       "0@4,3"},
  };
  for (const auto& c : cases) EXPECT_EQ(Reports(c.events, {132, 50}), c.reports) << c.name;
}

}  // namespace
}  // namespace drk
