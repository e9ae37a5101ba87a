// The mouse as the driver reports it, rebuilt from the terminal's mouse events.
#pragma once

#include <cstdint>
#include <deque>

#include "machine/host/terminal_decoder.h"
#include "machine/host/terminal_renderer.h"
#include "machine/machine.h"

namespace drk {

// Driver units per text cell, in both directions, on the 80 x 25 screen.
inline constexpr uint16_t kMouseUnitsPerCell = 8;

// The buttons held and the pointer's cell. Held buttons are rebuilt from the events alone
// (presses set, releases clear, a motion without buttons clears all), since terminals and tmux
// lose events when two buttons are pressed together. A press and its release that come in one
// read are both seen: each change of the buttons is queued, and the driver's state call hands
// the changes out in order before the live state.
class MouseTracker {
 public:
  // An event of a terminal of `size`, whose cells map to the screen's as the renderer places it.
  void Apply(const MouseEvent& event, TerminalSize size = {kScreenColumns, kScreenRows});
  // Function 03h: the oldest change not yet handed out, else the live state.
  MouseReport Take();
  // A change of the buttons is waiting to be handed out.
  bool changed() const { return !changes_.empty(); }
  // The buttons held now.
  uint16_t held() const { return live_.buttons; }
  // The terminal has reported where the pointer is.
  bool located() const { return located_; }
  uint16_t col() const { return live_.x / kMouseUnitsPerCell; }
  uint16_t row() const { return live_.y / kMouseUnitsPerCell; }

 private:
  static constexpr size_t kMostChanges = 32;
  std::deque<MouseReport> changes_;
  MouseReport live_;
  uint8_t offScreen_ = 0;  // buttons pressed beyond the screen, still down
  bool located_ = false;
};

}  // namespace drk
