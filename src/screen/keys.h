// Key codes: what a key or a click means to the program, as one 16-bit number.
//
// 1 to 255 is the character of a key; an extended key (character 0) is its scan code negated;
// a click of a single mouse button is 1000 and above. The engine's key step, the wait for a key
// or a click and the line editor all read the keyboard BIOS through `KeyCodeFor`.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace drk {

using KeyCode = int16_t;

inline constexpr KeyCode kKeyCtrlG = 7;
inline constexpr KeyCode kKeyBackspace = 8;
inline constexpr KeyCode kKeyTab = 9;
inline constexpr KeyCode kKeyEnter = 13;
inline constexpr KeyCode kKeyEsc = 27;

inline constexpr KeyCode kKeyShiftTab = -15;
inline constexpr KeyCode kKeyAltR = -19;
inline constexpr KeyCode kKeyAltC = -46;
inline constexpr KeyCode kKeyF1 = -59;
inline constexpr KeyCode kKeyF3 = -61;
inline constexpr KeyCode kKeyF5 = -63;
inline constexpr KeyCode kKeyHome = -71;
inline constexpr KeyCode kKeyUp = -72;
inline constexpr KeyCode kKeyPgUp = -73;
inline constexpr KeyCode kKeyGreyMinus = -74;
inline constexpr KeyCode kKeyLeft = -75;
inline constexpr KeyCode kKeyPad5 = -76;
inline constexpr KeyCode kKeyRight = -77;
inline constexpr KeyCode kKeyGreyPlus = -78;
inline constexpr KeyCode kKeyEnd = -79;
inline constexpr KeyCode kKeyDown = -80;
inline constexpr KeyCode kKeyPgDn = -81;
inline constexpr KeyCode kKeyInsert = -82;
inline constexpr KeyCode kKeyDelete = -83;
inline constexpr KeyCode kKeyShiftF3 = -86;

// Click codes: the mouse part of a KeyCode.
inline constexpr KeyCode kLeftClick = 1000;
inline constexpr KeyCode kRightClick = 1001;
inline constexpr KeyCode kMiddleClick = 1002;

// The KeyCode of a keyboard BIOS pair: the character, or for an extended key (character 0)
// the scan code negated.
constexpr KeyCode KeyCodeFor(KeyPair key) {
  if (key.character != 0) return key.character;
  return static_cast<KeyCode>(-key.scan);
}

// The click code of the button bits of a mouse state: a single button's click, or 0 for no
// button or several together.
constexpr KeyCode ClickCodeFor(int buttons) {
  switch (buttons) {
    case kLeftButton:
      return kLeftClick;
    case kRightButton:
      return kRightClick;
    case kMiddleButton:
      return kMiddleClick;
    default:
      return 0;
  }
}

}  // namespace drk
