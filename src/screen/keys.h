// Key codes: what a key or a click means to the program, as one 16-bit number.
//
// 1 to 255 is the character of a key; an extended key (character 0) is its scan code negated;
// a click of a single mouse button is 1000 and above. The engine's key step, the wait for a key
// or a click and the line editor all read the keyboard BIOS through `KeyCodeFor`.
#pragma once

#include <cstdint>

#include "machine/machine.h"
#include "machine/pc/scan_codes.h"

namespace drk {

using KeyCode = int16_t;

inline constexpr KeyCode kKeyCtrlG = 7;
inline constexpr KeyCode kKeyBackspace = 8;
inline constexpr KeyCode kKeyTab = 9;
inline constexpr KeyCode kKeyEnter = 13;
inline constexpr KeyCode kKeyEsc = 27;

// The KeyCode of an extended key: its scan code negated.
constexpr KeyCode ExtendedKey(uint8_t scan) {
  return static_cast<KeyCode>(-scan);
}

inline constexpr KeyCode kKeyShiftTab = ExtendedKey(kScanTab);
inline constexpr KeyCode kKeyAltR = ExtendedKey(kScanR);
inline constexpr KeyCode kKeyAltC = ExtendedKey(kScanC);
inline constexpr KeyCode kKeyF1 = ExtendedKey(kScanF1);
inline constexpr KeyCode kKeyF3 = ExtendedKey(kScanF3);
inline constexpr KeyCode kKeyF5 = ExtendedKey(kScanF5);
inline constexpr KeyCode kKeyHome = ExtendedKey(kScanHome);
inline constexpr KeyCode kKeyUp = ExtendedKey(kScanUp);
inline constexpr KeyCode kKeyPgUp = ExtendedKey(kScanPgUp);
inline constexpr KeyCode kKeyLeft = ExtendedKey(kScanLeft);
inline constexpr KeyCode kKeyPad5 = ExtendedKey(kScanPad5);
inline constexpr KeyCode kKeyRight = ExtendedKey(kScanRight);
inline constexpr KeyCode kKeyEnd = ExtendedKey(kScanEnd);
inline constexpr KeyCode kKeyDown = ExtendedKey(kScanDown);
inline constexpr KeyCode kKeyPgDn = ExtendedKey(kScanPgDn);
inline constexpr KeyCode kKeyInsert = ExtendedKey(kScanInsert);
inline constexpr KeyCode kKeyDelete = ExtendedKey(kScanDelete);
inline constexpr KeyCode kKeyShiftF3 = ExtendedKey(kScanShiftF3);

// Click codes: the mouse part of a KeyCode.
inline constexpr KeyCode kLeftClick = 1000;
inline constexpr KeyCode kRightClick = 1001;
inline constexpr KeyCode kMiddleClick = 1002;

// A step of the mouse wheel, which comes through the keyboard buffer.
constexpr bool IsWheelStep(KeyPair key) {
  return key.character == 0 && (key.scan == kScanWheelUp || key.scan == kScanWheelDown);
}

// The KeyCode of a keyboard BIOS pair: the character, or for an extended key (character 0)
// the scan code negated. A wheel step is the arrow of its direction, so that the viewer moves
// the window a line by it; the dialogs drop wheel steps before they ask for a key code.
constexpr KeyCode KeyCodeFor(KeyPair key) {
  if (key.character != 0) return key.character;
  if (key.scan == kScanWheelUp) return kKeyUp;
  if (key.scan == kScanWheelDown) return kKeyDown;
  return ExtendedKey(key.scan);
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
