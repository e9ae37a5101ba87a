#include "machine/host/terminal_renderer.h"

#include <algorithm>
#include <string_view>

#include "machine/cp437.h"
#include "machine/pc_colours.h"
#include "machine/unicode.h"

namespace drk {
namespace {

// Codes 0 to 31, then 127 to 255: the nearest printable ASCII to each glyph.
constexpr std::string_view kAsciiLow = " oo******oo*****><|!PS_|^v><L-^v";
// The first string is code 7Fh alone, so each later one starts at a multiple of 16, from 80h on.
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

// Takes 0-based terminal coordinates, so a screen row goes through TerminalRowOf first; the escape
// counts from 1.
void AppendMove(std::string& out, int row, int col) {
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, col + 1);
  out += 'H';
}

// The hardware cursor shows where the frame says, unless its row is left out.
bool CursorShown(const ScreenFrame& frame, TerminalSize size) {
  return frame.cursorVisible && TerminalRowOf(frame.cursorRow, size).has_value();
}

}  // namespace

bool ShowsScreen(TerminalSize size) {
  return size.columns >= kScreenColumns && size.rows >= kScreenRows - 1;
}

bool LeavesOutRow22(TerminalSize size) {
  return ShowsScreen(size) && size.rows == kScreenRows - 1;
}

constexpr int kRowLeftOut = 21;  // screen row 22, 0-based

int TerminalRowOfTop(TerminalSize size) {
  return std::max(size.rows - kScreenRows, 0) / 2;
}

int TerminalColOfLeft(TerminalSize size) {
  return std::max(size.columns - kScreenColumns, 0) / 2;
}

std::optional<int> TerminalRowOf(int row, TerminalSize size) {
  if (!LeavesOutRow22(size) || row < kRowLeftOut) return TerminalRowOfTop(size) + row;
  if (row == kRowLeftOut) return std::nullopt;
  return row - 1;
}

int ScreenRowOf(int row, TerminalSize size) {
  if (LeavesOutRow22(size)) return row >= kRowLeftOut ? row + 1 : row;
  return row - TerminalRowOfTop(size);
}

int ScreenColOf(int col, TerminalSize size) {
  return col - TerminalColOfLeft(size);
}

std::vector<std::string> SmallTerminalNotice(TerminalSize size) {
  const std::string text = "DRK needs a terminal of at least 80 x 24; this one is " +
                           std::to_string(size.columns) + " x " + std::to_string(size.rows) +
                           ". Make it larger, or press Esc to leave.";
  // At least 1, since a width of 0 would keep the loop that cuts long words from ever ending.
  const size_t width = static_cast<size_t>(std::max(size.columns, 1));
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size() && lines.size() < static_cast<size_t>(std::max(size.rows, 1))) {
    const size_t end = std::min(text.find(' ', at), text.size());
    std::string_view word = std::string_view(text).substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    // A word wider than the terminal is cut into pieces of its width.
    while (word.size() > width) {
      if (!line.empty()) lines.push_back(line);
      lines.emplace_back(word.substr(0, width));
      line.clear();
      word.remove_prefix(width);
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(line);
  // One long word can add several lines in a single pass, and the last line is added after the
  // loop, so the count can exceed the terminal's rows until it is trimmed here.
  lines.resize(std::min(lines.size(), static_cast<size_t>(std::max(size.rows, 1))));
  return lines;
}

ScreenFrame FrameFromVideo(std::span<const uint8_t> page, std::span<const PlaneCell> plane,
                           const CursorInfo& cursor) {
  ScreenFrame frame = FrameFromVideo(page, cursor);
  for (size_t i = 0; i < frame.plane.size() && i < plane.size(); ++i) {
    if ((frame.cells[i] & 0xFF) == kPlaneStandIn) frame.plane[i] = plane[i];
  }
  return frame;
}

ScreenFrame FrameFromVideo(std::span<const uint8_t> page, const CursorInfo& cursor) {
  ScreenFrame frame;
  // A page that ends early leaves the remaining cells as the new frame had them, and an odd last
  // byte is ignored.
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

// Bit 7 of the attribute is ignored. Both colours are set each time, so no reset is needed between
// cells: 1Fh gives 97;44 with the ANSI colours, and 255;255;255 on 0;0;170 in truecolor.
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
  // C4h, the single horizontal line, is index 17, which holds 'q'.
  if (code >= 0xB3 && code <= 0xDA) return kFrames[code - 0xB3];
  return std::nullopt;
}

char NearestAscii(uint8_t code) {
  if (code < 0x20) return kAsciiLow[code];
  if (code < 0x7F) return static_cast<char>(code);
  return kAsciiHigh[code - 0x7F];
}

void TerminalRenderer::AppendColours(std::string& out, uint16_t cell) {
  const uint8_t attr = cell >> 8;
  const int colours = attr & 0x7F;
  if (colours != attr_) {
    AppendColourEscape(out, attr, caps_.truecolor);
    attr_ = colours;
  }
}

bool TerminalRenderer::AppendPlaneCell(std::string& out, uint16_t cell, const PlaneCell& entry,
                                       int cells) {
  AppendColours(out, cell);
  if (lineDrawing_) {
    out += "\x1b(B";
    lineDrawing_ = false;
  }
  const char32_t base = entry.base;
  const CellKind kind = base == kPlaneWideTail ? CellKind::kMark : CellKindOf(base);
  // Half of a wide character, its other half written over: a blank.
  if (base == kPlaneWideTail || (kind == CellKind::kWide) != (cells == 2)) {
    out.append(static_cast<size_t>(cells), ' ');
    return true;
  }
  // A terminal that cannot show the character gets one replacement cell for each of its cells.
  if (!caps_.planeCharacters) {
    out.append(static_cast<size_t>(cells), '?');
    return true;
  }
  const bool shows = base >= 0x20 && base != 0x7F && base <= 0x10FFFF &&
                     !(base >= 0xD800 && base <= 0xDFFF) &&
                     (kind == CellKind::kNarrow || kind == CellKind::kWide);
  AppendUtf8(out, shows ? base : kReplacementCharacter);
  for (char32_t mark : entry.marks) {
    if (mark != 0 && CellKindOf(mark) == CellKind::kMark) AppendUtf8(out, mark);
  }
  return false;
}

void TerminalRenderer::AppendCell(std::string& out, uint16_t cell) {
  const uint8_t code = cell & 0xFF;
  AppendColours(out, cell);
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

namespace {

bool HoldsPlaneCharacter(const ScreenFrame& f, int i) {
  return (f.cells[i] & 0xFF) == kPlaneStandIn && f.plane[i].base != 0;
}
bool IsWideTail(const ScreenFrame& f, int i) {
  return HoldsPlaneCharacter(f, i) && f.plane[i].base == kPlaneWideTail;
}
bool IsWideHead(const ScreenFrame& f, int i) {
  return HoldsPlaneCharacter(f, i) && f.plane[i].base != kPlaneWideTail &&
         CellKindOf(f.plane[i].base) == CellKind::kWide;
}

}  // namespace

// The changed cells of one row. A wide character is sent whole, for both of its cells, when
// either changed, and a cell beside one that was or is half of a wide character is sent again,
// since the terminal may have blanked it. After a character of the plane the cursor is placed
// anew, so that a terminal that disagrees on its width damages that cell at most.
void TerminalRenderer::DrawRow(const ScreenFrame& frame, bool full, int row, int onTerminal,
                               std::string& out, int& atRow, int& atCol, bool& drew) {
  const int first = row * kScreenColumns;
  std::array<bool, kScreenColumns> changed{};
  for (int col = 0; col < kScreenColumns; ++col) {
    const int i = first + col;
    changed[col] = full || frame.cells[i] != shown_->cells[i] || frame.plane[i] != shown_->plane[i];
  }
  std::array<bool, kScreenColumns> dirty = changed;
  for (int col = 0; col < kScreenColumns && !full; ++col) {
    if (!changed[col]) continue;
    const int i = first + col;
    if (col + 1 < kScreenColumns && (IsWideHead(frame, i) || IsWideHead(*shown_, i))) {
      dirty[col + 1] = true;
    }
    if (col > 0 && (IsWideTail(frame, i) || IsWideTail(*shown_, i))) dirty[col - 1] = true;
  }
  for (int col = 0; col < kScreenColumns; ++col) {
    const int i = first + col;
    const bool pair = col + 1 < kScreenColumns && IsWideHead(frame, i) && IsWideTail(frame, i + 1);
    const int cells = pair ? 2 : 1;
    if (!dirty[col] && !(pair && dirty[col + 1])) {
      col += cells - 1;
      continue;
    }
    if (atRow != onTerminal || atCol != col) AppendMove(out, onTerminal, left_ + col);
    bool placed = true;
    if (HoldsPlaneCharacter(frame, i)) {
      placed = AppendPlaneCell(out, frame.cells[i], frame.plane[i], cells);
    } else {
      AppendCell(out, frame.cells[i]);
    }
    drew = true;
    atRow = onTerminal;
    col += cells - 1;
    // No wrap at the right edge: the cursor stays put there.
    atCol = placed && col + 1 < kScreenColumns ? col + 1 : -1;
  }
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
  if (!ShowsScreen(size)) {
    if (notice_ && shown_) return;
    notice_ = true;
    shown_ = frame;  // remembered only to mark the notice as shown; repainted after a resize
    out = "\x1b[0m\x1b(B\x1b[?25l\x1b[2J";
    const std::vector<std::string> lines = SmallTerminalNotice(size);
    for (size_t i = 0; i < lines.size(); ++i) {
      AppendMove(out, static_cast<int>(i), 0);
      out += lines[i];
    }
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
  const bool cursorShown = CursorShown(frame, size);
  const bool wasShown = !full && CursorShown(*shown_, size);
  if ((wasShown || full) && !cursorShown) out += "\x1b[?25l";

  left_ = TerminalColOfLeft(size);
  // Where the terminal's cursor is: its terminal row and the screen column; -1 when not known.
  int atRow = -1, atCol = -1;
  bool drew = false;
  for (int row = 0; row < kScreenRows; ++row) {
    const std::optional<int> onTerminal = TerminalRowOf(row, size);
    if (onTerminal) DrawRow(frame, full, row, *onTerminal, out, atRow, atCol, drew);
  }
  if (caps_.cursorShapes && (full || frame.blockCursor != shown_->blockCursor)) {
    out += frame.blockCursor ? "\x1b[2 q" : "\x1b[4 q";
  }
  if (cursorShown) {
    const bool moved =
        full || frame.cursorRow != shown_->cursorRow || frame.cursorCol != shown_->cursorCol;
    if (drew || moved || !wasShown) {
      AppendMove(out, *TerminalRowOf(frame.cursorRow, size), left_ + frame.cursorCol);
    }
    if (!wasShown) out += "\x1b[?25h";
  }
  shown_ = frame;
}

}  // namespace drk
