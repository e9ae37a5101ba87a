// Window primitives: the rectangles that the main screen and every dialog are built from.
// Rectangles are 1-based and inclusive.
#pragma once

#include "screen/input.h"
#include "screen/video.h"

namespace drk {

// Every cell a blank in `attr`; 255 keeps each cell's attribute.
void ClearWindow(Screen& screen, int topRow, int leftCol, int bottomRow, int rightCol, int attr);
// A one-cell frame in style 1 to 4, or any other value as the frame character.
void DrawBox(Screen& screen, int topRow, int leftCol, int bottomRow, int rightCol, int boxStyle,
             int attr);
// Stores `attr` into every cell of page 0; the characters stay.
void PaintWindow(Screen& screen, int topRow, int leftCol, int bottomRow, int rightCol, int attr);
// As PaintWindow, on the active page, with the mouse pointer hidden meanwhile.
void PaintShadow(Screen& screen, Input& input, int topRow, int leftCol, int bottomRow, int rightCol,
                 int attr);

}  // namespace drk
