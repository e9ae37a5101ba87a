// The About screen's logo: the product name "Dorsik" in block letters.
#pragma once

#include "screen/video.h"

namespace drk {

// Writes the letters in `attr` on rows 7 to 13 from column 13. The colour layout (`mono`
// false) then gives them black and white edges; the monochrome layout has the letters alone.
void DrawLogo(Screen& screen, bool mono, int attr);

}  // namespace drk
