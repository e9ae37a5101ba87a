#include "machine/host/terminal_mouse.h"

#include <algorithm>

#include "machine/host/terminal_renderer.h"

namespace drk {

void MouseTracker::Apply(const MouseEvent& event) {
  // A pointer beyond the 80 x 25 screen (on a larger terminal) stays at its edge, as a driver
  // keeps it inside the screen.
  const int col = std::min<int>(event.col, kScreenColumns - 1);
  const int row = std::min<int>(event.row, kScreenRows - 1);
  live_.x = static_cast<uint16_t>(col * kMouseUnitsPerCell);
  live_.y = static_cast<uint16_t>(row * kMouseUnitsPerCell);
  located_ = true;
  const uint16_t before = live_.buttons;
  switch (event.kind) {
    case MouseEvent::Kind::kPress:
      live_.buttons |= event.button;
      break;
    case MouseEvent::Kind::kRelease:
      live_.buttons = event.button ? live_.buttons & ~event.button : 0;
      break;
    case MouseEvent::Kind::kMotion:
      live_.buttons = event.button ? live_.buttons | event.button : 0;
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
