/*
 * Compares every slot of the colour and monochrome palettes with one table, and checks that the
 * scheme name is matched with its case.
 */
#include "screen/palette.h"

#include <gtest/gtest.h>

namespace drk {
namespace {

TEST(Palette, EverySlotOfBothSchemes) {
  struct Slot {
    uint16_t color;
    uint16_t mono;
    const char* use;
  };
  // The index of a row is the slot number, so the order matters. Each value is a text attribute,
  // background in the upper four bits and foreground in the lower: 0x1F is bright white on blue.
  const Slot slots[10] = {
      {0x13, 0x07, "main screen"},      {0x70, 0x70, "search box, match highlight"},
      {0x4F, 0x7F, "About logo box"},   {0x30, 0x70, "help box"},
      {0x1F, 0x0F, "row 24 messages"},  {0x47, 0x70, "About tag line"},
      {0x17, 0x07, "file window text"}, {0x6E, 0x0F, "exit warning heading"},
      {0x60, 0x07, "exit box"},         {0x06, 0x70, "exit chosen option"},
  };
  const Palette color = LoadPalette("COLOR");
  const Palette mono = LoadPalette("MONO");
  const Palette other = LoadPalette("mono");  // anything but "MONO" is the colour scheme
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(color[i], slots[i].color) << "slot " << i << ", " << slots[i].use;
    EXPECT_EQ(mono[i], slots[i].mono) << "slot " << i << ", " << slots[i].use;
    EXPECT_EQ(other[i], slots[i].color) << "slot " << i;
  }
}

}  // namespace
}  // namespace drk
