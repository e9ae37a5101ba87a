// The PC keyboard's scan codes, named once: the keyboard BIOS hands them out in AH, the key codes
// of the system are made from them, and both sides of the machine layer build their key pairs
// from them.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace drk {

inline constexpr uint8_t kScanEsc = 0x01;
inline constexpr uint8_t kScanBackspace = 0x0E;
inline constexpr uint8_t kScanTab = 0x0F;  // also Shift+Tab, with character 0
inline constexpr uint8_t kScanR = 0x13;    // Alt+R, with character 0
inline constexpr uint8_t kScanEnter = 0x1C;
inline constexpr uint8_t kScanC = 0x2E;   // Alt+C, with character 0
inline constexpr uint8_t kScanF1 = 0x3B;  // F1 to F10 follow one another
inline constexpr uint8_t kScanF3 = 0x3D;
inline constexpr uint8_t kScanF5 = 0x3F;
inline constexpr uint8_t kScanHome = 0x47;
inline constexpr uint8_t kScanUp = 0x48;
inline constexpr uint8_t kScanPgUp = 0x49;
inline constexpr uint8_t kScanLeft = 0x4B;
inline constexpr uint8_t kScanPad5 = 0x4C;
inline constexpr uint8_t kScanRight = 0x4D;
inline constexpr uint8_t kScanEnd = 0x4F;
inline constexpr uint8_t kScanDown = 0x50;
inline constexpr uint8_t kScanPgDn = 0x51;
inline constexpr uint8_t kScanInsert = 0x52;
inline constexpr uint8_t kScanDelete = 0x53;
inline constexpr uint8_t kScanShiftF1 = 0x54;  // Shift, Ctrl and Alt with F1 to F10
inline constexpr uint8_t kScanShiftF3 = 0x56;
inline constexpr uint8_t kScanCtrlF1 = 0x5E;
inline constexpr uint8_t kScanAltF1 = 0x68;
inline constexpr uint8_t kScanAlt1 = 0x78;  // Alt with 1 to 9, then 0
inline constexpr uint8_t kScanAlt0 = 0x81;
inline constexpr uint8_t kScanF11 = 0x85;
inline constexpr uint8_t kScanF12 = 0x86;
// A step of the mouse wheel, one line up or down, put into the keyboard buffer with character
// 0 where the driver has a wheel. No key of a PC keyboard has these codes, so that the viewer
// can move by them and a dialog, which has nothing to scroll, can tell them from the arrows.
inline constexpr uint8_t kScanWheelUp = 0xF8;
inline constexpr uint8_t kScanWheelDown = 0xF9;

// The scan code of a letter's key on a US keyboard (either case); Alt with a letter gives
// character 0 and this code.
uint8_t LetterScan(uint8_t letter);

// The pair the keyboard BIOS gives for an ASCII character typed (00h to 7Fh): a printable
// character with its key's scan code, a control character as the PC gives Enter, Tab,
// Backspace, Esc and the Ctrl keys (7Fh is Ctrl+Backspace). A character above 7Fh comes with
// scan code 0. The character is always `c`.
KeyPair CharacterKey(uint8_t c);

}  // namespace drk
