// Window drawing: the bytes of the file from the top line on, composed row by row on a
// teletype model and written straight into video memory.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "browse/long_lines.h"
#include "browse/view_cursor.h"
#include "screen/input.h"
#include "screen/video.h"

namespace drk {

// One row of the window is composed here; code 0 is a blank cell.
inline constexpr int kRowCells = 80;
using RowBuffer = std::array<uint8_t, kRowCells>;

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

// Draws every row of the window from TopPos, each cell once, with the mouse pointer hidden for
// the whole drawing. CR returns to the row's first cell, LF shows the row and goes to the next
// one, a TAB advances to the next tab stop, every other byte is shown as its character.
// Marks the end in LineNo when the end of the data comes into the window. TopPos keeps
// pointing at the top line's first byte, even when the buffer slid under it. With `longLines`,
// the rest of a line too long for the buffer is passed over where an earlier drawing found its
// end, and the ends found are kept there.
void DrawWindow(ViewCursor& view, Screen& screen, Input& input, RowBuffer& row, LineEnds lineEnds,
                LongLines* longLines = nullptr);

}  // namespace drk
