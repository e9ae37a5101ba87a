// The video BIOS of a PC in text mode, over the 64 KiB of video memory from B000:0000.
//
// Both sides of the machine layer run this one BIOS: it keeps the cursor, scrolls rectangles of
// a page, answers the detection calls and the status ports as its adapter does, and serves the
// BIOS data bytes. A side supplies the memory and sets the BIOS state it describes (the host
// shows page 0 of the colour segment on the terminal; a test sets any adapter and mode).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "machine/machine.h"
#include "machine/pc/adapters.h"

namespace drk {

class TextVideoBios : public VideoBios {
 public:
  // `plane` is the character plane beside `memory`, which scrolls with it.
  TextVideoBios(std::span<uint8_t, kVideoRegionSize> memory,
                std::span<PlaneCell, kPlaneCells> plane, AdapterProfile profile)
      : adapter(profile), memory_(memory), plane_(plane) {}

  VideoModeInfo GetVideoMode() override;
  void SetCursorShape(uint8_t startLine, uint8_t endLine) override;
  void SetCursorPosition(uint8_t page, uint8_t row, uint8_t col) override;
  CursorInfo ReadCursor(uint8_t page) override;
  // Rows and columns beyond the screen are left out.
  void ScrollUp(uint8_t lines, uint8_t fillAttr, uint8_t top, uint8_t left, uint8_t bottom,
                uint8_t right) override;
  EgaInfo EgaInformation() override { return adapter.ega; }
  DisplayCombination ReadDisplayCombination() override { return adapter.displayCombination; }
  uint8_t BiosDataByte(uint16_t offset) override;
  uint16_t BiosDataWord(uint16_t offset) override;
  std::span<uint8_t> VideoMemory(uint16_t segment) override;
  std::span<PlaneCell> CharacterPlane(uint16_t segment) override;
  uint8_t ReadPort(uint16_t port) override;
  void DisableInterrupts() override {}
  void EnableInterrupts() override {}

  // The segment the screen shows: B000h on the monochrome controller, B800h otherwise.
  uint16_t ScreenSegment() const;
  // Page 0 of the screen segment, to the end of video memory, and the plane beside it.
  std::span<const uint8_t> ScreenPage() const;
  std::span<const PlaneCell> ScreenPlane() const;

  // --- the BIOS state
  AdapterProfile adapter;
  uint8_t columns = 80;
  uint8_t activePage = 0;
  uint8_t rowsMinusOne = 24;
  uint16_t pageLength = 4096;
  uint8_t cursorStart = 6;
  uint8_t cursorEnd = 7;
  std::array<uint8_t, 2 * 8> cursorPositions{};  // row, col per page

 private:
  std::span<uint8_t, kVideoRegionSize> memory_;
  std::span<PlaneCell, kPlaneCells> plane_;
  uint32_t herculesReads_ = 0;
  uint32_t retraceReads_ = 0;
};

}  // namespace drk
