#include "machine/host/terminal_renderer.h"

#include <string_view>

#include "machine/cp437.h"

namespace drk {
namespace {

struct Rgb {
  int r, g, b;
};

// The VGA text-mode palette, indexed by PC colour number.
constexpr Rgb kVgaPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// ANSI numbers its colours red = 1, blue = 4; the PC blue = 1, red = 4.
int AnsiColour(int pc) {
  return (pc & 0x0A) | ((pc & 1) << 2) | ((pc & 4) >> 2);
}

// Codes 0 to 31, then 127 to 255: the nearest printable ASCII to each glyph.
constexpr std::string_view kAsciiLow = " oo******oo*****><|!PS_|^v><L-^v";
constexpr std::string_view kAsciiHigh =
    "^"
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "###|++++++|+++++"
    "++++-+++++++++=+"
    "+++++++++++#####"
    "aBGpSsutFTOd8pen"
    "=+><||/~o..vn2# ";

void AppendNumber(std::string& out, int n) {
  out += std::to_string(n);
}

void AppendMove(std::string& out, int row, int col) {
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, col + 1);
  out += 'H';
}

}  // namespace

ScreenFrame FrameFromVideo(std::span<const uint8_t> page, const CursorInfo& cursor) {
  ScreenFrame frame;
  for (int i = 0; i < kScreenCells && 2 * i + 1 < static_cast<int>(page.size()); ++i) {
    frame.cells[i] = static_cast<uint16_t>(page[2 * i] | (page[2 * i + 1] << 8));
  }
  frame.cursorRow = cursor.row;
  frame.cursorCol = cursor.col;
  frame.cursorVisible =
      !(cursor.startLine & 0x20) && cursor.row < kScreenRows && cursor.col < kScreenColumns;
  // The overtype cursor is a line or two at the bottom of the cell, the insert cursor taller.
  const int start = cursor.startLine & 0x1F;
  frame.blockCursor = cursor.endLine - start >= 3;
  return frame;
}

std::string ColourEscape(uint8_t attr, bool truecolor) {
  std::string out;
  AppendColourEscape(out, attr, truecolor);
  return out;
}

void AppendColourEscape(std::string& out, uint8_t attr, bool truecolor) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  out += "\x1b[";
  if (truecolor) {
    for (const auto& [prefix, rgb] :
         {std::pair{"38;2;", kVgaPalette[fg]}, std::pair{";48;2;", kVgaPalette[bg]}}) {
      out += prefix;
      AppendNumber(out, rgb.r);
      out += ';';
      AppendNumber(out, rgb.g);
      out += ';';
      AppendNumber(out, rgb.b);
    }
  } else {
    const int ansiFg = AnsiColour(fg);
    AppendNumber(out, ansiFg < 8 ? 30 + ansiFg : 90 + ansiFg - 8);
    out += ';';
    AppendNumber(out, 40 + AnsiColour(bg));
  }
  out += 'm';
}

std::optional<char> DecLineDrawing(uint8_t code) {
  // Single and double lines both become the single lines of the DEC set.
  static constexpr std::string_view kFrames =  // codes B3h to DAh
      "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
  if (code >= 0xB0 && code <= 0xB2) return 'a';  // shades: the checkerboard
  if (code >= 0xB3 && code <= 0xDA) return kFrames[code - 0xB3];
  return std::nullopt;
}

char NearestAscii(uint8_t code) {
  if (code < 0x20) return kAsciiLow[code];
  if (code < 0x7F) return static_cast<char>(code);
  return kAsciiHigh[code - 0x7F];
}

void TerminalRenderer::AppendCell(std::string& out, uint16_t cell) {
  const uint8_t code = cell & 0xFF;
  const uint8_t attr = cell >> 8;
  const int colours = attr & 0x7F;
  if (colours != attr_) {
    AppendColourEscape(out, attr, caps_.truecolor);
    attr_ = colours;
  }
  if (caps_.utf8) {
    AppendUtf8(out, Cp437Glyph(code));
    return;
  }
  const std::optional<char> line = DecLineDrawing(code);
  if (line.has_value() != lineDrawing_) {
    out += line ? "\x1b(0" : "\x1b(B";
    lineDrawing_ = line.has_value();
  }
  out += line ? *line : NearestAscii(code);
}

std::string TerminalRenderer::Update(const ScreenFrame& frame, TerminalSize size) {
  std::string out;
  Update(frame, size, out);
  return out;
}

void TerminalRenderer::Update(const ScreenFrame& frame, TerminalSize size, std::string& out) {
  out.clear();
  if (size != size_) shown_.reset();
  size_ = size;
  if (size.columns < kScreenColumns || size.rows < kScreenRows) {
    if (notice_ && shown_) return;
    notice_ = true;
    shown_ = frame;  // remembered only to mark the notice as shown; repainted after a resize
    out = "\x1b[0m\x1b(B\x1b[?25l\x1b[2J\x1b[H";
    out += std::string_view(kSmallTerminalNotice)
               .substr(0, static_cast<size_t>(std::max(size.columns, 0)));
    attr_ = -1;
    lineDrawing_ = false;
    return;
  }
  const bool full = !shown_ || notice_;
  notice_ = false;
  if (full) {
    out += "\x1b[0m\x1b(B\x1b[2J";
    attr_ = -1;
    lineDrawing_ = false;
  }
  const bool wasVisible = !full && shown_->cursorVisible;
  if (wasVisible && !frame.cursorVisible) out += "\x1b[?25l";
  if (full && !frame.cursorVisible) out += "\x1b[?25l";

  int atRow = -1, atCol = -1;  // where the terminal's cursor is; -1 when not known
  bool drew = false;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenColumns; ++col) {
      const int i = row * kScreenColumns + col;
      if (!full && frame.cells[i] == shown_->cells[i]) continue;
      if (atRow != row || atCol != col) AppendMove(out, row, col);
      AppendCell(out, frame.cells[i]);
      drew = true;
      atRow = row;
      atCol = col + 1 < kScreenColumns ? col + 1 : -1;  // no wrap: the cursor stays put
    }
  }
  if (caps_.cursorShapes && (full || frame.blockCursor != shown_->blockCursor)) {
    out += frame.blockCursor ? "\x1b[2 q" : "\x1b[4 q";
  }
  if (frame.cursorVisible) {
    const bool moved =
        full || frame.cursorRow != shown_->cursorRow || frame.cursorCol != shown_->cursorCol;
    if (drew || moved || !wasVisible) AppendMove(out, frame.cursorRow, frame.cursorCol);
    if (!wasVisible) out += "\x1b[?25h";
  }
  shown_ = frame;
}

}  // namespace drk
