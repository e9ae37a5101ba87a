// Keyboard and mouse input: every mouse call harmless without a driver, the driver's units as
// text cells, and the one blocking wait the dialogs use.
#pragma once

#include <cstdint>
#include <optional>

#include "machine/machine.h"
#include "screen/keys.h"
#include "screen/video.h"

namespace drk {

// The pointer's cell (1-based) and the button bits (kLeftButton, ...); all 0 without a driver.
struct MouseState {
  int row = 0;
  int col = 0;
  int buttons = 0;
};

// What a wait for a key or a click gave: the KeyCode, and for a click the clicked cell (1-based;
// both 0 for a key).
struct KeyOrClick {
  KeyCode key = 0;
  int row = 0;
  int col = 0;
};

class Input {
 public:
  Input(Machine& machine, Screen& screen);
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Resets the driver if one is installed: `present` is -1 when one answered, else 0.
  void MouseInit(int16_t& present);
  void MouseShow();
  void MouseHide();
  MouseState GetMouseState();
  // Returns once no button is down; at once when none was down at the last mouse state read.
  void WaitMouseRelease();
  void SetMousePointer(int foreground, int background);
  void UpdateMouseCellSize();
  // Waits for a key or a single-button click. Keys typed before the call are dropped, and a
  // button held at the call counts only once it has been released and pressed again.
  KeyOrClick WaitKeyOrClick();
  // The keyboard BIOS as key codes, for loops that poll the keys and the mouse themselves: is
  // a key waiting (it stays waiting), and the next key (waiting for one when none is). A step
  // of the mouse wheel is taken from the buffer and gives no key: the dialogs ignore the wheel.
  bool KeyWaiting();
  std::optional<KeyCode> ReadKey();
  // The key a KeyWaiting that answered true found, still waiting; nothing for a wheel step.
  std::optional<KeyCode> WaitingKey() const;
  // The character typed with the key ReadKey gave last, when code page 437 has no byte for it
  // (the key is then the plane's stand-in); 0 for every other key.
  char32_t LastTyped() const { return lastTyped_; }

  uint8_t MousePresent() const { return mousePresent_; }
  uint8_t MouseCellHeight() const { return mouseCellHeight_; }

 private:
  // The driver's position as a 1-based cell, with the current cell sizes.
  void ToCell(const MouseReport& report, int& row, int& col) const;

  Machine& machine_;
  Screen& screen_;
  uint8_t mousePresent_ = 0;
  uint8_t mouseCellWidth_ = 8;
  uint8_t mouseCellHeight_ = 8;
  uint16_t buttonsSeen_ = 0;  // the button bits of the last mouse state read
  char32_t lastTyped_ = 0;
};

}  // namespace drk
