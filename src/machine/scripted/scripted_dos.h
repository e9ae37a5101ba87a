// DOS for the scripted machine: the host's DOS on real files, with standard output captured
// for the test.
#pragma once

#include <string>

#include "machine/posix_dos.h"

namespace drk {

class ScriptedDos : public PosixDos {
 public:
  explicit ScriptedDos(std::string commandTail);

  DosReply Write(uint16_t handle, std::span<const uint8_t> bytes) override;

  std::string output;  // everything written to standard output
};

}  // namespace drk
