// The ten attribute slots that every screen draws with, in the two colour schemes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace drk {

// Palette slot 0 to palette slot 9, each an attribute byte, loaded once for the colour scheme.
using Palette = std::array<uint16_t, 10>;

// "MONO" loads the monochrome set; anything else the colour set.
Palette LoadPalette(std::string_view colorScheme);

}  // namespace drk
