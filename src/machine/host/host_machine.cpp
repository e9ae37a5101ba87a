#include "machine/host/host_machine.h"

#include <utility>

namespace drk {
namespace {

// Video memory and a BIOS that answer like a VGA colour adapter in 80 x 25 text mode.
class MemoryVideo : public VideoBios {
 public:
  VideoModeInfo GetVideoMode() override { return {3, 80, 0}; }
  void SetCursorShape(uint8_t start, uint8_t end) override { cursor_.startLine = start, cursor_.endLine = end; }
  void SetCursorPosition(uint8_t, uint8_t row, uint8_t col) override { cursor_.row = row, cursor_.col = col; }
  CursorInfo ReadCursor(uint8_t) override { return cursor_; }
  void ScrollUp(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) override {}
  EgaInfo EgaInformation() override { return {0, 0, 0, 0x09}; }
  DisplayCombination ReadDisplayCombination() override { return {0x1A, 0x08}; }
  uint8_t BiosDataByte(uint16_t offset) override { return offset == kBiosCrtPort ? 0xD4 : offset == kBiosRowsMinusOne ? 24 : 0; }
  uint16_t BiosDataWord(uint16_t offset) override { return offset == kBiosPageLength ? 4096 : 0; }
  std::span<uint8_t> VideoMemory(uint16_t segment) override {
    if (segment < kMonoSegment) return {};
    return std::span<uint8_t>(memory_).subspan((segment - kMonoSegment) * 16u);
  }
  uint8_t ReadPort(uint16_t) override { return 0; }
  void DisableInterrupts() override {}
  void EnableInterrupts() override {}

 private:
  CursorInfo cursor_{6, 7, 0, 0};
  std::array<uint8_t, kVideoRegionSize> memory_{};
};

class NoKeyboard : public KeyboardBios {
 public:
  bool KeyWaiting() override { return false; }
  KeyPair ReadKey() override { throw TerminalUnavailable("no terminal"); }
};

class NoMouse : public MouseDriver {
 public:
  uint16_t VectorSegment() override { return 0; }
  uint16_t Reset() override { return 0; }
  void ShowPointer() override {}
  void HidePointer() override {}
  MouseReport State() override { return {}; }
  void SetTextPointer(uint16_t, uint16_t) override {}
};

}  // namespace

struct HostMachine::Devices {
  MemoryVideo video;
  NoKeyboard keyboard;
  NoMouse mouse;
};

HostMachine::HostMachine(std::string commandTail)
    : dos_(std::move(commandTail)), devices_(std::make_unique<Devices>()) {}
HostMachine::~HostMachine() = default;

VideoBios& HostMachine::video() { return devices_->video; }
KeyboardBios& HostMachine::keyboard() { return devices_->keyboard; }
MouseDriver& HostMachine::mouse() { return devices_->mouse; }

}  // namespace drk
