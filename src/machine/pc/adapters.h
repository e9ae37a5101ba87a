// The display adapters a PC may have, by the code the system's detection gives each, and how
// the BIOS and the hardware of each answer that detection.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace drk {

inline constexpr uint16_t kAdapterMonochrome = 1;
inline constexpr uint16_t kAdapterHercules = 2;  // monochrome controller, status bit 7 changes
inline constexpr uint16_t kAdapterCga = 3;       // the one that must wait for a retrace
inline constexpr uint16_t kAdapterEgaMonochrome = 4;
inline constexpr uint16_t kAdapterEgaColour = 5;
inline constexpr uint16_t kAdapterVgaMonochrome = 6;  // VGA on the monochrome controller
inline constexpr uint16_t kAdapterVgaColour = 7;
inline constexpr uint16_t kAdapterMcgaMonochrome = 8;  // MCGA with an analog monochrome display
inline constexpr uint16_t kAdapterMcgaColour = 9;  // MCGA, or another answering display combination
inline constexpr uint16_t kAdapterEgaColourSwitched = 10;    // EGA colour, switch bits 1 and 2 set
inline constexpr uint16_t kAdapterVgaAnalogMonochrome = 11;  // on the colour controller

// How the BIOS and the hardware of one adapter kind answer the detection calls.
struct AdapterProfile {
  uint8_t crtPortLow = 0xD4;           // 0040:0063h; B4h is the monochrome controller
  bool herculesStatusChanges = false;  // port 3BAh bit 7 changes between readings
  DisplayCombination displayCombination{0x1A, 0x08};
  EgaInfo ega{0, 0x10, 0, 0};
  bool cgaRetrace = false;  // port 3DAh bit 0 shows a retrace cycle
};

// The profile that makes the detection yield adapter code `code` (1 to 11; any other code gives
// the VGA colour adapter).
AdapterProfile AdapterProfileFor(uint16_t code);

}  // namespace drk
