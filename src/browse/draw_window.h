// Window drawing: the bytes of the file from the top line on, composed row by row on a
// teletype model and written straight into video memory.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "browse/long_lines.h"
#include "browse/view_cursor.h"
#include "machine/unicode.h"
#include "screen/input.h"
#include "screen/sequence_reader.h"
#include "screen/video.h"

namespace drk {

// One row of the window is composed here; code 0 is a blank cell.
inline constexpr int kRowCells = 80;
using RowBuffer = std::array<uint8_t, kRowCells>;
// Beside it, the character plane's entries of the row's cells (all empty in a PC text file).
using RowPlane = std::array<PlaneCell, kRowCells>;

// The window's height and width from the record; the width is at most the RowBuffer's cells.
int WindowHeight(const BrowseState& state);
int WindowWidth(const BrowseState& state);

// How an LF is drawn. In a PC text file, whose lines end in CR LF, an LF on its own is a
// teletype's line feed: the next line goes on from the cell after the last one written. In a
// Unix text file, whose lines end in LF alone, every LF also returns to the row's first cell,
// as CR LF does; otherwise each line would start further right than the one above it.
enum class LineEnds : uint8_t { kPc, kUnix };

// The line ends of a file, told by the first buffer loaded from it: Unix when that holds at
// least one LF and no CR, PC otherwise. The answer holds for the whole run, whatever follows.
LineEnds LineEndsOf(std::span<const uint8_t> firstBuffer);

// How the bytes of a file are read, told by the same buffer: UTF-8 text when it holds at least
// one well-formed multi-byte sequence and no ill-formed one, or begins with a byte-order mark;
// otherwise (plain ASCII included) a PC file of code page 437 bytes. `full`: the buffer holds a
// whole 32 KiB, so that a sequence cut by its end goes on in the file.
TextEncoding TextEncodingOf(std::span<const uint8_t> firstBuffer, bool full);

// The rules the drawing reads a file by.
struct TextForm {
  LineEnds lineEnds = LineEnds::kPc;
  TextEncoding encoding = TextEncoding::kCp437;
};

// Draws every row of the window from TopPos, each cell once, with the mouse pointer hidden for
// the whole drawing. CR returns to the row's first cell, LF shows the row and goes to the next
// one, a TAB advances to the next tab stop, every other byte is shown as its character.
// Marks the end in LineNo when the end of the data comes into the window. TopPos keeps
// pointing at the top line's first byte, even when the buffer slid under it. The rest of a line
// too long for the buffer is passed over where an earlier drawing found its end in `longLines`,
// and the ends found are kept there.
//
// In UTF-8 text a character takes one cell, two when it is wide, and a combining mark none (it
// joins the cell before it); the scroll, the tab stops and the right edge count cells, and a
// wide character cut by either edge leaves a blank cell. A character that code page 437 has
// goes into video memory as that byte; any other as the plane's stand-in with the character in
// the plane. An ill-formed byte shows as its code page 437 glyph, one cell.
//
// With `marks`, the marks other programs write for a terminal are read as SequenceReader reads
// them, drawn in those colours: SGR sequences take no cell and colour the cells after them to
// the end of their line, an overstruck character takes one cell. The scroll and the tab stops
// count the cells as shown; the lines and their ends stay the file's own.
void DrawWindow(ViewCursor& view, Screen& screen, Input& input, RowBuffer& row, RowPlane& plane,
                const TextForm& form, LongLines& longLines, const MarkupColours* marks);

}  // namespace drk
