#include "screen/input.h"

#include <optional>

namespace drk {

namespace {

constexpr uint16_t kButtonBits = kLeftButton | kRightButton | kMiddleButton;

}  // namespace

Input::Input(Machine& machine, Screen& screen) : machine_(machine), screen_(screen) {}

void Input::MouseInit(int16_t& present) {
  MouseDriver& mouse = machine_.mouse();
  uint16_t result = 0;
  // Reset is called only when the vector has a nonzero segment, and only the answer FFFFh counts
  // as a driver.
  if (mouse.VectorSegment() != 0 && mouse.Reset() == 0xFFFF) result = 0xFFFF;
  present = static_cast<int16_t>(result);
  mousePresent_ = static_cast<uint8_t>(result & 0xFF);
}

void Input::MouseShow() {
  if (mousePresent_ != 0) machine_.mouse().ShowPointer();
}

void Input::MouseHide() {
  if (mousePresent_ != 0) machine_.mouse().HidePointer();
}

MouseState Input::GetMouseState() {
  MouseState state;
  if (mousePresent_ == 0) return state;
  UpdateMouseCellSize();
  const MouseReport report = machine_.mouse().State();
  state.buttons = report.buttons & kButtonBits;
  buttonsSeen_ = static_cast<uint16_t>(state.buttons);
  ToCell(report, state.row, state.col);
  return state;
}

// The driver was last seen with no button down: there is nothing to wait for, and asking again
// would cost a turn of the machine's pacing before the caller's screen is complete. A button
// seen down is waited for until no button is down, whichever are pressed or released meanwhile.
void Input::WaitMouseRelease() {
  if (mousePresent_ == 0) return;
  while (buttonsSeen_ != 0) {
    buttonsSeen_ = machine_.mouse().State().buttons & kButtonBits;
  }
}

void Input::SetMousePointer(int foreground, int background) {
  if (mousePresent_ == 0) return;
  // The low bytes (screen FFh, cursor 00h) keep the character under the pointer.
  uint16_t screenMask = 0x00FF;
  uint16_t cursorMask = 0x0000;
  // The driver ANDs the cell with the screen mask, then XORs it with the cursor mask. So -1 keeps
  // the cell's colour, -2 inverts its low three bits, and another value replaces it: foreground 15
  // with background 1 gives 00FFh and 1F00h.
  if (foreground == -1) {
    screenMask |= 0x0F00;
  } else if (foreground == -2) {
    screenMask |= 0x0700;
    cursorMask |= 0x0700;
  } else {
    // Only the foreground nibble: a value above 15 must not reach the background bits.
    cursorMask |= static_cast<uint16_t>((foreground & 0x0F) << 8);
  }
  if (background == -1) {
    screenMask |= 0xF000;
  } else if (background == -2) {
    screenMask |= 0x7000;
    cursorMask |= 0x7000;
  } else {
    cursorMask |= static_cast<uint16_t>((background & 0x07) << 12);
  }
  machine_.mouse().SetTextPointer(screenMask, cursorMask);
}

void Input::UpdateMouseCellSize() {
  if (screen_.VideoAdapterCode() == 0) screen_.DetectVideoAdapter();
  mouseCellWidth_ = screen_.Columns() == 80 ? 8 : 16;
  // The DOS version is asked last, and only when the video conditions already hold.
  const bool tallText = screen_.VideoSegment() != kMonoSegment &&
                        screen_.VideoAdapterCode() >= kAdapterEgaMonochrome &&
                        screen_.bios().BiosDataByte(kBiosRowsMinusOne) > 42 &&
                        machine_.dos().MajorVersion() >= 10;
  mouseCellHeight_ = tallText ? 7 : 8;
}

// A wheel step is no key to a wait for a key or click: a dialog has nothing to scroll, and the
// arrows it would otherwise be (No in the exit question, closing the help) are not what the
// user turned the wheel for.
KeyOrClick Input::WaitKeyOrClick() {
  KeyboardBios& keyboard = machine_.keyboard();
  while (keyboard.KeyWaiting()) keyboard.ReadKey();
  UpdateMouseCellSize();
  if (mousePresent_ == 0) {
    for (;;) {
      if (std::optional<KeyCode> key = ReadKey()) return {*key};
    }
  }

  MouseDriver& mouse = machine_.mouse();
  while (mouse.State().buttons != 0) {
  }
  buttonsSeen_ = 0;
  for (;;) {
    if (keyboard.KeyWaiting()) {
      if (std::optional<KeyCode> key = ReadKey()) return {*key};
      continue;
    }
    const MouseReport report = mouse.State();
    buttonsSeen_ = report.buttons & kButtonBits;
    KeyOrClick click;
    click.key = ClickCodeFor(report.buttons);
    if (click.key == 0) continue;  // no button, or several together
    ToCell(report, click.row, click.col);
    return click;
  }
}

bool Input::KeyWaiting() {
  return machine_.keyboard().KeyWaiting();
}

std::optional<KeyCode> Input::WaitingKey() const {
  const KeyPair pair = machine_.keyboard().WaitingKey();
  if (IsWheelStep(pair)) return std::nullopt;
  return KeyCodeFor(pair);
}

std::optional<KeyCode> Input::ReadKey() {
  const KeyPair pair = machine_.keyboard().ReadKey();
  lastTyped_ = pair.typed;
  if (IsWheelStep(pair)) return std::nullopt;
  return KeyCodeFor(pair);
}

void Input::ToCell(const MouseReport& report, int& row, int& col) const {
  // Integer division: with cells 8 units wide, x 0 to 7 is column 1 and x 632 is column 80.
  col = report.x / mouseCellWidth_ + 1;
  row = report.y / mouseCellHeight_ + 1;
}

}  // namespace drk
