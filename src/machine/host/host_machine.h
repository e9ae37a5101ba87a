// The host machine: the machine layer on the user's files and terminal.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "machine/host/terminal_caps.h"
#include "machine/machine.h"
#include "machine/posix/posix_dos.h"
#include "machine/posix/read_ahead_dos.h"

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

class StandardInputCopy;

class HostMachine : public Machine {
 public:
  // `environment` describes the user's terminal; it is only looked at once the viewer needs
  // the terminal.
  HostMachine(std::string commandTail, const TerminalEnvironment& environment);
  ~HostMachine() override;

  // The host's side of a run with a Unix pager's conventions: kGivenFileName leads to the path
  // the command line named (when it named one), byte for byte, and standard input can be read
  // as handle 0, to pass it through.
  void UsePagerConventions(const std::optional<std::string>& givenPath) {
    if (givenPath) dos_.NameGivenFile(*givenPath);
    dos_.LetStandardInputBeRead();
  }

  Dos& dos() override { return readAhead_; }
  VideoBios& video() override;
  KeyboardBios& keyboard() override;
  MouseDriver& mouse() override;

 private:
  PosixDos dos_;
  ReadAheadDos readAhead_{dos_};  // the user's files, small reads served from blocks read ahead
  std::unique_ptr<StandardInputCopy> input_;  // what standard input sends, once a run views it
  struct Devices;
  std::unique_ptr<Devices> devices_;
};

}  // namespace drk
