// Window drawing: the bytes of the file from the top line on, composed row by row on a
// teletype model and written straight into video memory.
#pragma once

#include <array>
#include <cstdint>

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

// Draws every row of the window from TopPos, each cell once, with the mouse pointer hidden for
// the whole drawing. CR returns to the row's first cell, LF shows the row and goes to the next
// one, a TAB advances to the next tab stop, every other byte is shown as its character.
// Marks the end in LineNo when the end of the data comes into the window. TopPos keeps
// pointing at the top line's first byte, even when the buffer slid under it.
void DrawWindow(ViewCursor& view, Screen& screen, Input& input, RowBuffer& row);

}  // namespace drk
