// The PC's sixteen text colours: how the VGA's text mode shows each one, and the order in which
// terminals and the programs that write for them number the same colours.
#pragma once

#include <array>

namespace drk {

struct Rgb {
  int r, g, b;
};

// The VGA text-mode palette, indexed by PC colour number (0 black, 1 blue, ... 15 white).
inline constexpr std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// ANSI numbers its colours red = 1, blue = 4; the PC blue = 1, red = 4. The exchange of bits 0
// and 2 turns either number into the other, the bright bit (3) kept.
constexpr int AnsiColour(int pc) {
  return (pc & 0x0A) | ((pc & 1) << 2) | ((pc & 4) >> 2);
}
constexpr int PcColourOfAnsi(int ansi) {
  return AnsiColour(ansi);
}

}  // namespace drk
