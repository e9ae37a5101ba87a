// What every dialog draws with: the screen, the keyboard and the mouse, the colours of the run and
// its colour scheme. The shell builds one for the run and hands it to each dialog it opens; a
// dialog reads everything else it needs (the title, the mouse status, the search state) from its
// own arguments.
#pragma once

#include "screen/input.h"
#include "screen/palette.h"
#include "screen/video.h"

namespace drk {

// Fixed attribute of a dialog's drop shadow, in either scheme.
inline constexpr int kShadowAttr = 0x08;

struct DialogContext {
  Screen& screen;
  Input& input;
  const Palette& palette;
  bool mono;  // the colour scheme is "MONO": frames instead of shadows where a dialog says so
};

}  // namespace drk
