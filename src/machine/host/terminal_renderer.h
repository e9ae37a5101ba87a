// Terminal output: the 80 x 25 text screen, turned into the bytes that make a terminal show it.
//
// The renderer is pure: a frame (the cells of video memory page 0 and the hardware cursor) and
// the terminal's size go in, one string of output comes out, holding only what changed since
// the last frame. Every cell shows as its code page 437 glyph; no byte of a cell ever reaches
// the terminal as a control byte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "machine/machine.h"

namespace drk {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCells = kScreenColumns * kScreenRows;

// What the terminal can do, as its environment announces it.
struct TerminalCaps {
  bool truecolor = false;    // 24-bit colour escapes; else the 16 ANSI colours
  bool utf8 = true;          // glyphs as UTF-8; else DEC line drawing and nearest ASCII
  bool cursorShapes = true;  // the cursor shape escape (DECSCUSR) is understood
};

struct TerminalSize {
  int columns = 0;
  int rows = 0;
  bool operator==(const TerminalSize&) const = default;
};

struct ScreenFrame {
  std::array<uint16_t, kScreenCells> cells{};  // character in the low byte, attribute high
  bool cursorVisible = false;
  bool blockCursor = false;  // a tall cursor (insert mode) rather than an underline
  uint8_t cursorRow = 0;     // 0-based
  uint8_t cursorCol = 0;

  bool operator==(const ScreenFrame&) const = default;
};

// The frame of page 0 of colour video memory (4000 bytes or more) and the BIOS cursor. Bit 5
// of the start line hides the cursor, and so does a position off the screen.
ScreenFrame FrameFromVideo(std::span<const uint8_t> page, const CursorInfo& cursor);

// The escape that selects the colours of `attr`: foreground bits 0 to 3, background bits 4 to
// 6 (bit 7, blink, is not shown).
std::string ColourEscape(uint8_t attr, bool truecolor);
void AppendColourEscape(std::string& out, uint8_t attr, bool truecolor);

// The character of the DEC line-drawing set that stands for a frame or shade glyph, if any.
std::optional<char> DecLineDrawing(uint8_t code);
// The printable ASCII character nearest to the glyph of `code`.
char NearestAscii(uint8_t code);

// What a terminal too small for the screen shows until it is resized.
inline constexpr char kSmallTerminalNotice[] = "DRK needs a terminal of 80 x 25 or larger.";

class TerminalRenderer {
 public:
  explicit TerminalRenderer(TerminalCaps caps) : caps_(caps) {}

  // The bytes that bring the terminal from what it shows to `frame`; empty when nothing
  // changed. A new size, or an Invalidate before, repaints everything.
  std::string Update(const ScreenFrame& frame, TerminalSize size);
  // The same bytes into `out`, which is cleared first: a caller that keeps one string for
  // every frame allocates nothing once it has grown to a full screen.
  void Update(const ScreenFrame& frame, TerminalSize size, std::string& out);
  // Forget what the terminal shows (it was cleared or may have been disturbed).
  void Invalidate() { shown_.reset(); }

 private:
  void AppendCell(std::string& out, uint16_t cell);

  TerminalCaps caps_;
  std::optional<ScreenFrame> shown_;
  TerminalSize size_;
  bool notice_ = false;
  int attr_ = -1;             // the colours the terminal draws in now; -1 unknown
  bool lineDrawing_ = false;  // the DEC line-drawing set is selected
};

}  // namespace drk
