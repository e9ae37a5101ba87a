// Screen pictures: a rectangle of the scripted screen as text, to compare with a literal picture.
#pragma once

#include <map>
#include <string>

#include "machine/scripted/scripted_machine.h"

namespace drk::test {

// A rectangle of page 0, rows and columns 1-based and inclusive.
struct Area {
  int top = 1;
  int left = 1;
  int bottom = 25;
  int right = 80;
};

// The glyphs of the area as UTF-8, one line per row, each ending in a line feed.
std::string GlyphPicture(const ScriptedVideo& video, Area area);

// The attributes of the area, one character per cell as `legend` names them (an attribute it
// does not name shows as '?'), one line per row, each ending in a line feed.
std::string AttrPicture(const ScriptedVideo& video, Area area, const std::map<int, char>& legend);

}  // namespace drk::test
