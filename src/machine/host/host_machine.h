// The host machine: the machine layer on the user's files and terminal.
#pragma once

#include <array>
#include <memory>
#include <stdexcept>
#include <string>

#include "machine/host/posix_dos.h"
#include "machine/host/read_ahead_dos.h"
#include "machine/machine.h"

namespace drk {

// Thrown when the viewer needs a terminal and standard input or output is not one.
class TerminalUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HostMachine : public Machine {
 public:
  explicit HostMachine(std::string commandTail);
  ~HostMachine() override;

  Dos& dos() override { return readAhead_; }
  VideoBios& video() override;
  KeyboardBios& keyboard() override;
  MouseDriver& mouse() override;

 private:
  PosixDos dos_;
  ReadAheadDos readAhead_{dos_};  // the user's files, small reads served from blocks read ahead
  struct Devices;
  std::unique_ptr<Devices> devices_;
};

}  // namespace drk
