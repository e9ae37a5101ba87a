// The two ways the host's terminal ends a run before the system does; program entry reports
// them.
#pragma once

#include <exception>
#include <stdexcept>

namespace drk {

// Thrown when the viewer needs a terminal and standard input or output is not one, or the
// terminal cannot show a full screen.
class TerminalUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown when the user ends the whole run from the terminal itself: Esc on the notice of a
// terminal too small for the screen, where there is nothing to see and so nothing to confirm.
// The terminal is restored when the machine goes; program entry then ends with exit code 0.
class RunEndedAtTerminal : public std::exception {
 public:
  const char* what() const noexcept override { return "the run was ended at the terminal"; }
};

}  // namespace drk
