// Terminal output: the 80 x 25 text screen, turned into the bytes that make a terminal show it.
//
// The renderer is pure: a frame (the cells of video memory page 0 and the hardware cursor) and
// the terminal's size go in, one string of output comes out, holding only what changed since
// the last frame. Every cell shows as its code page 437 glyph, or, while it holds the stand-in,
// as the character its plane entry names; no byte of a cell and no code point of the plane
// ever reaches the terminal as a control.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "machine/host/terminal_caps.h"
#include "machine/machine.h"

namespace drk {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCells = kScreenColumns * kScreenRows;

struct TerminalSize {
  int columns = 0;
  int rows = 0;
  bool operator==(const TerminalSize&) const = default;
};

// Where the screen goes on a terminal. A terminal of 80 x 25 shows the screen's rows one to one;
// a larger one (a maximised window) shows the screen in its middle, centred in rows and in
// columns (an odd margin leaves the extra row or column below and to the right), with the
// margin in the terminal's own default colours. One of exactly 24 rows (the default of most
// terminals, and of a tmux pane under its status line) leaves out screen row 22, the single
// line under the main screen's frame, where no dialog draws either, and shows rows 23 to 25 on
// its rows 22 to 24. A smaller terminal shows a notice instead.
bool ShowsScreen(TerminalSize size);
bool LeavesOutRow22(TerminalSize size);
// The terminal cell (0-based) of the screen's top left cell.
int TerminalRowOfTop(TerminalSize size);
int TerminalColOfLeft(TerminalSize size);
// The terminal row (0-based) of screen row `row` (0-based); none for the row left out.
std::optional<int> TerminalRowOf(int row, TerminalSize size);
// The screen row and column (0-based) of a terminal row and column (0-based): where mouse
// reports point. A cell in the margin lies off the screen: before its first row or column
// (negative) or after its last.
int ScreenRowOf(int row, TerminalSize size);
int ScreenColOf(int col, TerminalSize size);

// The notice a terminal too small for the screen shows until it is resized: what size is
// needed and that Esc leaves, wrapped at word boundaries to the terminal's width and cut to
// its height.
std::vector<std::string> SmallTerminalNotice(TerminalSize size);

struct ScreenFrame {
  std::array<uint16_t, kScreenCells> cells{};  // character in the low byte, attribute high
  // The plane entries of the cells that hold the stand-in; empty for every other cell.
  std::array<PlaneCell, kScreenCells> plane{};
  bool cursorVisible = false;
  bool blockCursor = false;  // a tall cursor (insert mode) rather than an underline
  uint8_t cursorRow = 0;     // 0-based
  uint8_t cursorCol = 0;

  bool operator==(const ScreenFrame&) const = default;
};

// The frame of page 0 of colour video memory (4000 bytes or more) and the BIOS cursor. Bit 5
// of the start line hides the cursor, and so does a position off the screen.
ScreenFrame FrameFromVideo(std::span<const uint8_t> page, const CursorInfo& cursor);
// The same with the character plane beside the page.
ScreenFrame FrameFromVideo(std::span<const uint8_t> page, std::span<const PlaneCell> plane,
                           const CursorInfo& cursor);

// The escape that selects the colours of `attr`: foreground bits 0 to 3, background bits 4 to
// 6 (bit 7, blink, is not shown).
std::string ColourEscape(uint8_t attr, bool truecolor);
void AppendColourEscape(std::string& out, uint8_t attr, bool truecolor);

// The character of the DEC line-drawing set that stands for a frame or shade glyph, if any.
std::optional<char> DecLineDrawing(uint8_t code);
// The printable ASCII character nearest to the glyph of `code`.
char NearestAscii(uint8_t code);

class TerminalRenderer {
 public:
  explicit TerminalRenderer(TerminalCaps caps) : caps_(caps) {}

  // The bytes that bring the terminal from what it shows to `frame`; empty when nothing
  // changed. A new size, or an Invalidate before, repaints everything (or the notice).
  std::string Update(const ScreenFrame& frame, TerminalSize size);
  // The same bytes into `out`, which is cleared first: a caller that keeps one string for
  // every frame allocates nothing once it has grown to a full screen.
  void Update(const ScreenFrame& frame, TerminalSize size, std::string& out);
  // Forget what the terminal shows (it was cleared or may have been disturbed).
  void Invalidate() { shown_.reset(); }

 private:
  void AppendColours(std::string& out, uint16_t cell);
  void AppendCell(std::string& out, uint16_t cell);
  // A cell that holds the stand-in, with its plane entry; `cells` is 2 for a wide character
  // whose right cell holds its tail. False when what was sent may leave the terminal's cursor
  // elsewhere than after the cells, as a terminal that disagrees on a width does.
  bool AppendPlaneCell(std::string& out, uint16_t cell, const PlaneCell& entry, int cells);
  void DrawRow(const ScreenFrame& frame, bool full, int row, int onTerminal, std::string& out,
               int& atRow, int& atCol, bool& drew);

  TerminalCaps caps_;
  std::optional<ScreenFrame> shown_;
  TerminalSize size_;
  bool notice_ = false;
  int attr_ = -1;             // the colours the terminal draws in now; -1 unknown
  int left_ = 0;              // the terminal column of the screen's left edge
  bool lineDrawing_ = false;  // the DEC line-drawing set is selected
};

}  // namespace drk
