/*
 * Picks one of two fixed attribute sets by an exact, case-sensitive match, so "mono" gets the
 * colour set.
 */
#include "screen/palette.h"

namespace drk {
namespace {

constexpr Palette kColorPalette = {0x13, 0x70, 0x4F, 0x30, 0x1F, 0x47, 0x17, 0x6E, 0x60, 0x06};
constexpr Palette kMonoPalette = {0x07, 0x70, 0x7F, 0x70, 0x0F, 0x70, 0x07, 0x0F, 0x07, 0x70};

}  // namespace

Palette LoadPalette(std::string_view colorScheme) {
  return colorScheme == "MONO" ? kMonoPalette : kColorPalette;
}

}  // namespace drk
