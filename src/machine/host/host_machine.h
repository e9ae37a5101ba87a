// The host machine: the machine layer on the user's files and terminal.
#pragma once

#include <array>
#include <memory>
#include <stdexcept>
#include <string>

#include "machine/host/posix_dos.h"
#include "machine/machine.h"

namespace drk {

// Thrown when the viewer needs a terminal and standard input or output is not one.
class TerminalUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class StandardInputCopy;

class HostMachine : public Machine {
 public:
  explicit HostMachine(std::string commandTail);
  ~HostMachine() override;

  Dos& dos() override { return dos_; }
  VideoBios& video() override;
  KeyboardBios& keyboard() override;
  MouseDriver& mouse() override;

 private:
  PosixDos dos_;
  std::unique_ptr<StandardInputCopy> input_;  // what standard input sends, once a run views it
  struct Devices;
  std::unique_ptr<Devices> devices_;
};

}  // namespace drk
