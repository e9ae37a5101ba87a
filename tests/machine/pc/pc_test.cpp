// The PC both sides of the machine layer run: the text-video BIOS's scroll, the mouse driver's
// pointer state and the bounded keyboard buffer.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "machine/pc/key_buffer.h"
#include "machine/pc/mouse_driver.h"
#include "machine/pc/scan_codes.h"
#include "machine/pc/text_video.h"

namespace drk {
namespace {

// A scroll of columns 2 to 5 on a screen of five rows, which hold "A...", "B...", ... before it.
struct ScrollCase {
  uint8_t lines, top, bottom;
  const char* rows;  // the five rows afterwards, '.' for a blank
};

TEST(TextVideoBios, ScrollUpMovesRowsUpAndBlanksWhatNothingMovesInto) {
  const ScrollCase cases[] = {
      {0, 0, 4, "....."},    // 0 blanks the whole rectangle
      {1, 0, 4, "BCDE."},    // one line up
      {2, 1, 3, "AD..E"},    // inside the rectangle only
      {9, 0, 2, "...DE"},    // more lines than the height blanks it
      {1, 3, 200, "ABCE."},  // a bottom beyond the screen stops at the last row
  };
  for (const ScrollCase& c : cases) {
    std::array<uint8_t, kVideoRegionSize> memory{};
    std::vector<PlaneCell> planeCells(kPlaneCells);
    TextVideoBios bios(memory, std::span<PlaneCell, kPlaneCells>(planeCells.data(), kPlaneCells),
                       AdapterProfileFor(kAdapterVgaColour));
    bios.rowsMinusOne = 4;
    std::span<uint8_t> page = bios.VideoMemory(kColorSegment);
    std::span<PlaneCell> plane = bios.CharacterPlane(kColorSegment);
    for (int row = 0; row < 5; ++row) {
      for (int col = 0; col < 80; ++col) {
        page[2 * (row * 80 + col)] = static_cast<uint8_t>('A' + row);
        page[2 * (row * 80 + col) + 1] = 0x1F;
        plane[row * 80 + col].base = static_cast<char32_t>('a' + row);
      }
    }
    bios.ScrollUp(c.lines, 0x70, c.top, 2, c.bottom, 5);
    std::string rows;
    for (int row = 0; row < 5; ++row) {
      const uint8_t inside = page[2 * (row * 80 + 3)];
      rows += inside == ' ' ? '.' : static_cast<char>(inside);
      if (inside == ' ') {
        EXPECT_EQ(page[2 * (row * 80 + 3) + 1], 0x70);
      } else {  // the plane moves with the cells
        EXPECT_EQ(plane[row * 80 + 3].base, static_cast<char32_t>(inside - 'A' + 'a'));
      }
      EXPECT_EQ(page[2 * (row * 80 + 1)], 'A' + row) << "left of the rectangle";
      EXPECT_EQ(page[2 * (row * 80 + 6)], 'A' + row) << "right of the rectangle";
    }
    EXPECT_EQ(rows, c.rows) << int{c.lines} << " lines, rows " << int{c.top} << " to "
                            << int{c.bottom};
  }
}

class Driver : public PointerMouseDriver {
 public:
  MouseReport State() override { return {}; }
  bool installed = true;

 private:
  bool Installed() override { return installed; }
};

TEST(PointerMouseDriver, ResetHidesThePointerAndPutsTheDefaultMasksBack) {
  Driver driver;
  EXPECT_FALSE(driver.PointerVisible());  // a driver starts with the pointer hidden once
  driver.ShowPointer();
  driver.ShowPointer();
  EXPECT_TRUE(driver.PointerVisible());
  EXPECT_EQ(driver.pointerLevel, 0);  // the counter rises to 0 at most
  driver.SetTextPointer(0xFFFF, 0x0000);
  EXPECT_EQ(driver.Reset(), 0xFFFF);
  EXPECT_FALSE(driver.PointerVisible());
  EXPECT_EQ(driver.UnderPointer(0x1F41), 0x6041);  // the default: inverted colours

  Driver absent;
  absent.installed = false;
  absent.ShowPointer();
  EXPECT_EQ(absent.VectorSegment(), 0);
  EXPECT_EQ(absent.Reset(), 0);
  EXPECT_EQ(absent.pointerLevel, 0);  // without a driver a reset changes nothing
}

TEST(KeyBuffer, KeysBeyondItsCapacityAreLostAndTheRestComeInOrder) {
  KeyBuffer buffer;
  for (size_t i = 0; i < KeyBuffer::kCapacity; ++i) {
    EXPECT_TRUE(buffer.Put(CharacterKey(static_cast<uint8_t>('a' + i % 26))));
  }
  EXPECT_FALSE(buffer.Put(CharacterKey('!')));
  EXPECT_EQ(buffer.size(), KeyBuffer::kCapacity);
  EXPECT_EQ(buffer.Take().character, 'a');
  EXPECT_EQ(buffer.Take().character, 'b');
}

TEST(ScanCodes, CharactersComeWithTheirKeysScanCodes) {
  struct Case {
    uint8_t character;
    KeyPair pair;
  };
  const Case cases[] = {
      {'a', {'a', 0x1E}},
      {'A', {'A', 0x1E}},
      {'1', {'1', 0x02}},
      {'\r', {0x0D, kScanEnter}},
      {0x08, {0x08, kScanBackspace}},
      {0x7F, {0x7F, kScanBackspace}},
      {0x09, {0x09, kScanTab}},
      {0x1B, {0x1B, kScanEsc}},
      {0x03, {0x03, kScanC}},  // Ctrl+C
      {0x84, {0x84, 0}},
  };
  for (const Case& c : cases) {
    const KeyPair pair = CharacterKey(c.character);
    EXPECT_EQ(pair.character, c.pair.character) << int{c.character};
    EXPECT_EQ(pair.scan, c.pair.scan) << int{c.character};
  }
}

}  // namespace
}  // namespace drk
