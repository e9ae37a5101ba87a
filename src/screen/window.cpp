#include "screen/window.h"

#include <array>
#include <cstdint>

namespace drk {

namespace {

// The six frame characters of a box style, in code page 437.
struct BoxChars {
  uint8_t horizontal;
  uint8_t vertical;
  uint8_t topLeft;
  uint8_t topRight;
  uint8_t bottomLeft;
  uint8_t bottomRight;
};

constexpr std::array<BoxChars, 4> kBoxStyles = {{
    {0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9},  // 1 single
    {0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC},  // 2 double
    {0xCD, 0xB3, 0xD5, 0xB8, 0xD4, 0xBE},  // 3 double horizontal, single vertical
    {0xC4, 0xBA, 0xD6, 0xB7, 0xD3, 0xBD},  // 4 single horizontal, double vertical
}};

BoxChars BoxCharsFor(int boxStyle) {
  const uint8_t style = static_cast<uint8_t>(boxStyle);
  if (style >= 1 && style <= 4) return kBoxStyles[style - 1];
  return {style, style, style, style, style, style};
}

// A rectangle walked cell by cell on one display page, with the column count the BIOS
// reported when the operation began.
class Cells {
 public:
  Cells(uint16_t segment, int columns) : segment_(segment), columns_(columns) {}

  VideoAddress At(int row, int col) const {
    return {segment_, ((int64_t{row} - 1) * columns_ + (int64_t{col} - 1)) * 2};
  }

 private:
  uint16_t segment_;
  int64_t columns_;
};

Cells PageZero(Screen& screen) {
  if (screen.VideoSegment() == 0) screen.DetectVideoAdapter();
  return {screen.VideoSegment(), screen.Columns()};
}

// Writes one cell: character and attribute, or the character alone for attribute 255. The
// address ends on the next cell either way.
void PutCell(Screen& screen, VideoAddress& at, uint8_t character, uint8_t attr) {
  if (attr == 255) {
    screen.VideoWriteByte(at, character);
    at.offset += 1;
  } else {
    screen.VideoWriteWord(at, static_cast<uint16_t>(attr << 8 | character));
  }
}

// Stores `attr` into the attribute byte of every cell of the rectangle.
void PaintCells(Screen& screen, const Cells& cells, int topRow, int leftCol, int bottomRow,
                int rightCol, uint8_t attr) {
  for (int row = topRow; row <= bottomRow; ++row) {
    VideoAddress at = cells.At(row, leftCol);
    for (int col = leftCol; col <= rightCol; ++col) {
      at.offset += 1;
      screen.VideoWriteByte(at, attr);
    }
  }
}

}  // namespace

// A rectangle whose far edge lies before its near edge is empty: every operation here leaves the
// screen as it was, where 8-bit cell counts would wrap round and write far beyond it.
void ClearWindow(Screen& screen, int topRow, int leftCol, int bottomRow, int rightCol, int attr) {
  const Cells cells = PageZero(screen);
  const uint8_t attribute = static_cast<uint8_t>(attr);
  for (int row = topRow; row <= bottomRow; ++row) {
    VideoAddress at = cells.At(row, leftCol);
    for (int col = leftCol; col <= rightCol; ++col) PutCell(screen, at, ' ', attribute);
  }
}

// A frame narrower or shorter than three cells is drawn as the steps give it, the far corners
// landing on the near ones.
void DrawBox(Screen& screen, int topRow, int leftCol, int bottomRow, int rightCol, int boxStyle,
             int attr) {
  const Cells cells = PageZero(screen);
  if (bottomRow < topRow || rightCol < leftCol) return;
  const BoxChars box = BoxCharsFor(boxStyle);
  const uint8_t attribute = static_cast<uint8_t>(attr);

  auto edgeRow = [&](int row, uint8_t left, uint8_t right) {
    VideoAddress at = cells.At(row, leftCol);
    PutCell(screen, at, left, attribute);
    for (int col = leftCol + 1; col < rightCol; ++col) {
      PutCell(screen, at, box.horizontal, attribute);
    }
    at = cells.At(row, rightCol);
    PutCell(screen, at, right, attribute);
  };

  edgeRow(topRow, box.topLeft, box.topRight);
  for (int row = topRow + 1; row < bottomRow; ++row) {
    VideoAddress at = cells.At(row, leftCol);
    PutCell(screen, at, box.vertical, attribute);
    at = cells.At(row, rightCol);
    PutCell(screen, at, box.vertical, attribute);
  }
  edgeRow(bottomRow, box.bottomLeft, box.bottomRight);
}

void PaintWindow(Screen& screen, int topRow, int leftCol, int bottomRow, int rightCol, int attr) {
  PaintCells(screen, PageZero(screen), topRow, leftCol, bottomRow, rightCol,
             static_cast<uint8_t>(attr));
}

void PaintShadow(Screen& screen, Input& input, int topRow, int leftCol, int bottomRow, int rightCol,
                 int attr) {
  const uint16_t segment = screen.ActivePageSegment();
  const Cells cells(segment, screen.Columns());
  input.MouseHide();
  PaintCells(screen, cells, topRow, leftCol, bottomRow, rightCol, static_cast<uint8_t>(attr));
  input.MouseShow();
}

}  // namespace drk
