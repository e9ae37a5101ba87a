#include "machine/host/terminal_mouse.h"

#include <algorithm>

namespace drk {

void MouseTracker::Apply(const MouseEvent& event, TerminalSize size) {
  // A pointer in the margin around the 80 x 25 screen (on a larger terminal) stays at the
  // screen's edge, as a driver keeps it inside the screen. A press out there is no press on the
  // screen: it would act on the edge cell (a click below the screen would be one on the bottom
  // row), and a drag it starts stays none when it comes onto the screen.
  const int screenCol = ScreenColOf(event.col, size);
  const int screenRow = ScreenRowOf(event.row, size);
  const bool onScreen =
      screenCol >= 0 && screenCol < kScreenColumns && screenRow >= 0 && screenRow < kScreenRows;
  const int col = std::clamp(screenCol, 0, kScreenColumns - 1);
  const int row = std::clamp(screenRow, 0, kScreenRows - 1);
  live_.x = static_cast<uint16_t>(col * kMouseUnitsPerCell);
  live_.y = static_cast<uint16_t>(row * kMouseUnitsPerCell);
  located_ = true;
  const uint16_t before = live_.buttons;
  switch (event.kind) {
    case MouseEvent::Kind::kPress:
      if (onScreen) {
        live_.buttons |= event.button;
      } else {
        offScreen_ |= event.button;
      }
      break;
    case MouseEvent::Kind::kRelease:
      live_.buttons = event.button ? live_.buttons & ~event.button : 0;
      offScreen_ = event.button ? offScreen_ & ~event.button : 0;
      break;
    case MouseEvent::Kind::kMotion:
      if (event.button == 0) {
        live_.buttons = 0;
        offScreen_ = 0;
      } else if (onScreen && (event.button & offScreen_) == 0) {
        live_.buttons |= event.button;
      }
      break;
  }
  if (live_.buttons == before) return;
  if (changes_.size() == kMostChanges) changes_.pop_front();
  changes_.push_back(live_);
}

MouseReport MouseTracker::Take() {
  if (changes_.empty()) return live_;
  const MouseReport next = changes_.front();
  changes_.pop_front();
  return next;
}

}  // namespace drk
