// Keyboard and mouse input: every mouse call harmless without a driver, the driver's units as
// text cells, and the one blocking wait the dialogs use.
#pragma once

#include <cstdint>

#include "machine/machine.h"
#include "screen/video.h"

namespace drk {

// Click codes: the mouse part of a KeyCode.
inline constexpr int16_t kLeftClick = 1000;
inline constexpr int16_t kRightClick = 1001;
inline constexpr int16_t kMiddleClick = 1002;

class Input {
 public:
  Input(Machine& machine, Screen& screen);
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Resets the driver if one is installed: `present` is -1 when one answered, else 0.
  void MouseInit(int16_t& present);
  void MouseShow();
  void MouseHide();
  // The pointer's cell (1-based, column first) and the button bits; all 0 without a driver.
  void GetMouseState(int& col, int& row, int& buttons);
  void WaitMouseRelease();
  void SetMousePointer(int foreground, int background);
  void UpdateMouseCellSize();
  // Waits for a key or a single-button click; a click also gives its cell (row first).
  int16_t WaitKeyOrClick(int& row, int& col);

  uint8_t MousePresent() const { return mousePresent_; }
  uint8_t MouseCellWidth() const { return mouseCellWidth_; }
  uint8_t MouseCellHeight() const { return mouseCellHeight_; }

 private:
  // The driver's position as a 1-based cell, with the current cell sizes.
  void ToCell(const MouseReport& report, int& row, int& col) const;

  Machine& machine_;
  Screen& screen_;
  uint8_t mousePresent_ = 0;
  uint8_t mouseCellWidth_ = 8;
  uint8_t mouseCellHeight_ = 8;
};

}  // namespace drk
