/*
 * Answers the video BIOS calls from plain memory, so that adapter detection and screen output work
 * with no card present. An adapter profile supplies the detection answers, and its controller port
 * also decides the video mode and the segment the screen is read from. Character and attribute
 * bytes lie in one buffer and the character plane in another, one plane entry for every two bytes,
 * so offsets into the two must keep that ratio.
 */
#include "machine/pc/text_video.h"

#include <algorithm>
#include <cstring>

namespace drk {
namespace {

constexpr uint8_t kMonoController = 0xB4;

}  // namespace

// Code 7 has no case of its own: it reaches the default together with unknown codes. An `ega.bl`
// of 10h is what marks a profile as having no EGA.
AdapterProfile AdapterProfileFor(uint16_t code) {
  const DisplayCombination none{0x00, 0x00};
  const EgaInfo noEga{0, 0x10, 0, 0};
  switch (code) {
    case kAdapterMonochrome:
      return {kMonoController, false, none, noEga, false};
    case kAdapterHercules:
      return {kMonoController, true, none, noEga, false};
    case kAdapterCga:
      return {0xD4, false, none, noEga, true};
    case kAdapterEgaMonochrome:
      return {kMonoController, false, none, {1, 0x00, 0, 0x00}, false};
    case kAdapterEgaColour:
      return {0xD4, false, none, {0, 0x00, 0, 0x00}, false};
    case kAdapterVgaMonochrome:
      return {kMonoController, false, {0x1A, 0x07}, noEga, false};
    case kAdapterMcgaMonochrome:
      return {0xD4, false, {0x1A, 0x0B}, noEga, false};
    case kAdapterMcgaColour:
      return {0xD4, false, {0x1A, 0x0C}, noEga, false};
    case kAdapterEgaColourSwitched:
      return {0xD4, false, none, {0, 0x00, 0, 0x06}, false};
    case kAdapterVgaAnalogMonochrome:
      return {0xD4, false, {0x1A, 0x07}, noEga, false};
    default:  // VGA colour, which also answers the EGA call as an EGA with 256 KiB would
      return {0xD4, false, {0x1A, 0x08}, {0, 0x00, 0, 0x09}, false};
  }
}

VideoModeInfo TextVideoBios::GetVideoMode() {
  return {static_cast<uint8_t>(adapter.crtPortLow == kMonoController ? 7 : 3), columns, activePage};
}

void TextVideoBios::SetCursorShape(uint8_t startLine, uint8_t endLine) {
  cursorStart = startLine;
  cursorEnd = endLine;
}

void TextVideoBios::SetCursorPosition(uint8_t page, uint8_t row, uint8_t col) {
  // Each page keeps a row and column pair, so page 7 ends at index 15; higher pages are ignored
  // here and read back as 0, 0.
  if (page >= 8) return;
  cursorPositions[2 * page] = row;
  cursorPositions[2 * page + 1] = col;
}

CursorInfo TextVideoBios::ReadCursor(uint8_t page) {
  CursorInfo info{cursorStart, cursorEnd, 0, 0};
  if (page < 8) {
    info.row = cursorPositions[2 * page];
    info.col = cursorPositions[2 * page + 1];
  }
  return info;
}

// Scrolls the active page: each row of the rectangle takes the row `lines` below it, and the
// rows that nothing moves into are blanked with the fill attribute (all of them for 0).
void TextVideoBios::ScrollUp(uint8_t lines, uint8_t fillAttr, uint8_t top, uint8_t left,
                             uint8_t bottom, uint8_t right) {
  bottom = std::min(bottom, rowsMinusOne);
  right = std::min<uint8_t>(right, static_cast<uint8_t>(columns - 1));
  if (top > bottom || left > right) return;
  // A segment step is 16 bytes: the colour screen starts at 800h * 16 = 8000h, and the active
  // page's offset comes on top.
  const size_t base = (ScreenSegment() - kMonoSegment) * 16u + size_t{activePage} * pageLength;
  const size_t width = 2u * (right - left + 1);
  auto at = [&](int row) { return base + 2 * (size_t(row) * columns + left); };
  // The bottom row has the highest offset, so this one check covers every row; if it fails,
  // nothing is scrolled.
  if (at(bottom) + width > memory_.size()) return;
  const int height = bottom - top + 1;
  // With rows 2 to 10 and `lines` 3, height is 9: rows 2 to 7 take rows 5 to 10, then 8 to 10 are
  // blanked. A shift equal to the height skips the copying loop.
  const int shift = lines == 0 || lines >= height ? height : lines;
  // Going downwards reads each source row before it is overwritten.
  for (int row = top; row + shift <= bottom; ++row) {
    std::memmove(&memory_[at(row)], &memory_[at(row + shift)], width);
    std::copy_n(&plane_[at(row + shift) / 2], width / 2, &plane_[at(row) / 2]);
  }
  for (int row = bottom - shift + 1; row <= bottom; ++row) {
    for (size_t i = 0; i < width; i += 2) {
      memory_[at(row) + i] = ' ';
      memory_[at(row) + i + 1] = fillAttr;
    }
  }
}

uint8_t TextVideoBios::BiosDataByte(uint16_t offset) {
  switch (offset) {
    case kBiosCrtPort:
      return adapter.crtPortLow;
    case kBiosRowsMinusOne:
      return rowsMinusOne;
    case kBiosPageLength:
      return static_cast<uint8_t>(pageLength & 0xFF);
    case kBiosPageLength + 1:
      return static_cast<uint8_t>(pageLength >> 8);
    default:
      return 0;
  }
}

uint16_t TextVideoBios::BiosDataWord(uint16_t offset) {
  // Low byte first: a page length of 1000h is read as 00h and 10h.
  return static_cast<uint16_t>(BiosDataByte(offset) | (BiosDataByte(offset + 1) << 8));
}

std::span<uint8_t> TextVideoBios::VideoMemory(uint16_t segment) {
  if (segment < kMonoSegment) return {};
  const size_t start = (segment - kMonoSegment) * 16u;
  if (start >= memory_.size()) return {};
  return std::span<uint8_t>(memory_).subspan(start);
}

std::span<PlaneCell> TextVideoBios::CharacterPlane(uint16_t segment) {
  if (segment < kMonoSegment) return {};
  // Eight cells to a segment step, half the byte count, which keeps entry i beside bytes 2i and 2i
  // + 1.
  const size_t start = (segment - kMonoSegment) * 8u;
  if (start >= plane_.size()) return {};
  return std::span<PlaneCell>(plane_).subspan(start);
}

uint8_t TextVideoBios::ReadPort(uint16_t port) {
  if (port == kHerculesStatusPort) {
    ++herculesReads_;
    // Odd readings give 80h and even ones 0, so two in a row always differ on a Hercules profile.
    return adapter.herculesStatusChanges && (herculesReads_ & 1) ? 0x80 : 0x00;
  }
  // Other adapters fall through to 0, so a loop waiting for bit 0 to rise would not end on them.
  if (port == kCgaStatusPort && adapter.cgaRetrace) {
    // Two readings in retrace, two out of it, and so on.
    return static_cast<uint8_t>((retraceReads_++ >> 1) & 1);
  }
  return 0;
}

uint16_t TextVideoBios::ScreenSegment() const {
  return adapter.crtPortLow == kMonoController ? kMonoSegment : kColorSegment;
}

// Starts at the segment's first byte whatever the active page, and runs to the end of the memory.
std::span<const uint8_t> TextVideoBios::ScreenPage() const {
  return std::span<const uint8_t>(memory_).subspan((ScreenSegment() - kMonoSegment) * 16u);
}

std::span<const PlaneCell> TextVideoBios::ScreenPlane() const {
  return std::span<const PlaneCell>(plane_).subspan((ScreenSegment() - kMonoSegment) * 8u);
}

}  // namespace drk
