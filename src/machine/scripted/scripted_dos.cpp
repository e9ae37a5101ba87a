#include "machine/scripted/scripted_dos.h"

#include <utility>

namespace drk {

ScriptedDos::ScriptedDos(std::string commandTail) : PosixDos(std::move(commandTail), -1) {}

DosReply ScriptedDos::Write(uint16_t handle, std::span<const uint8_t> bytes) {
  if (handle != 1) return {true, 6};
  output.append(bytes.begin(), bytes.end());
  return {false, static_cast<uint16_t>(bytes.size())};
}

}  // namespace drk
