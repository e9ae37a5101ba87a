// The mouse driver's text pointer, the part of the driver both sides of the machine layer run:
// its show/hide counter and its screen and cursor masks. A side supplies whether a driver is
// installed and the state call (buttons and position), which is where input arrives.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace drk {

class PointerMouseDriver : public MouseDriver {
 public:
  // The masks a driver starts with and returns to on a reset: the cell under the pointer shows
  // in inverted colours.
  static constexpr uint16_t kDefaultScreenMask = 0x77FF;
  static constexpr uint16_t kDefaultCursorMask = 0x7700;

  uint16_t VectorSegment() override { return Installed() ? 0xC800 : 0; }
  // Hides the pointer (counter -1) and puts the default masks back.
  uint16_t Reset() override;
  // The counter rises to 0 at most; the pointer shows while it is 0.
  void ShowPointer() override {
    if (pointerLevel < 0) ++pointerLevel;
  }
  void HidePointer() override { --pointerLevel; }
  void SetTextPointer(uint16_t screen, uint16_t cursor) override {
    screenMask = screen;
    cursorMask = cursor;
  }

  // The counter allows the pointer to show.
  bool PointerVisible() const { return pointerLevel == 0; }
  // How a cell (character in the low byte, attribute in the high) shows under the pointer.
  uint16_t UnderPointer(uint16_t cell) const {
    return static_cast<uint16_t>((cell & screenMask) ^ cursorMask);
  }

  // --- the driver's state
  int pointerLevel = -1;  // a driver starts with the pointer hidden once
  uint16_t screenMask = kDefaultScreenMask;
  uint16_t cursorMask = kDefaultCursorMask;

 protected:
  // A driver answers int 33h; without one, the vector's segment is 0 and a reset answers 0.
  virtual bool Installed() = 0;
};

inline uint16_t PointerMouseDriver::Reset() {
  if (!Installed()) return 0;
  pointerLevel = -1;
  screenMask = kDefaultScreenMask;
  cursorMask = kDefaultCursorMask;
  return 0xFFFF;
}

}  // namespace drk
