/*
 * Walks a rectangle of the scripted screen row by row and builds its glyphs or colours as text.
 */
#include "support/screen_picture.h"

#include "machine/cp437.h"

namespace drk::test {

std::string GlyphPicture(const ScriptedVideo& video, Area area) {
  std::string picture;
  for (int row = area.top; row <= area.bottom; ++row) {
    // Both edges are inclusive, hence the + 1: columns 1 to 80 make 80 cells.
    picture += Cp437ToUtf8(video.Text(row, area.left, area.right - area.left + 1)) + "\n";
  }
  return picture;
}

std::string AttrPicture(const ScriptedVideo& video, Area area, const std::map<int, char>& legend) {
  std::string picture;
  for (int row = area.top; row <= area.bottom; ++row) {
    for (int col = area.left; col <= area.right; ++col) {
      const auto name = legend.find(video.Attr(row, col));
      picture += name == legend.end() ? '?' : name->second;
    }
    picture += "\n";
  }
  return picture;
}

}  // namespace drk::test
